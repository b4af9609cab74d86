// Several threads over the corpus give what one thread gives, page for page.
#include <gtest/gtest.h>
#include <lucidra/lucidra.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Page {
  std::string name, bytes, url;
};

std::vector<Page> corpusPages(const std::filesystem::path& dir) {
  std::vector<Page> pages;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string name = entry.path().filename().string();
    std::string site = name.substr(0, name.find("--"));
    if (site.size() > 5 && site.ends_with(".html")) site.resize(site.size() - 5);
    pages.push_back({name, bytes.str(), "https://" + site + "/"});
  }
  return pages;
}

// Everything a caller sees, in one string, so that a difference names its field.
std::string outcome(const lucidra::Extracted& a) {
  const lucidra::Metadata& m = a.metadata;
  std::string s = std::to_string(static_cast<int>(a.error.kind)) + "|" + a.error.message;
  for (const std::string* f : {&m.Title, &m.Byline, &m.Excerpt, &m.SiteName, &m.Image, &m.Favicon, &m.Language,
                               &m.PublishedTime, &m.ModifiedTime, &a.url})
    s += "\n" + *f;
  return s + "\n--html--\n" + a.html + "\n--text--\n" + a.text;
}

TEST(Threads, CorpusInParallelMatchesOneThread) {
  const std::filesystem::path dir = QAE_CORPUS_DIR;
  if (!std::filesystem::is_directory(dir)) {
    const char* skip = std::getenv("QAE_SKIP_EXTERNAL_DATA");
    if (skip && std::string(skip) == "1") GTEST_SKIP() << "no corpus at " << dir;
    FAIL() << "no corpus at " << dir << " (set QAE_SKIP_EXTERNAL_DATA=1 to skip)";
  }
  const std::vector<Page> pages = corpusPages(dir);
  ASSERT_GT(pages.size(), 0u);

  std::vector<std::string> serial;
  for (const Page& p : pages) serial.push_back(outcome(lucidra::extract(p.bytes, p.url)));

  // Each thread takes the next page from a shared counter, so neighbouring pages (and the
  // engine's start-up tables) are in use by several threads at once.
  std::vector<std::string> parallel(pages.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (size_t i; (i = next.fetch_add(1)) < pages.size();)
        parallel[i] = outcome(lucidra::extract(pages[i].bytes, pages[i].url));
    });
  }
  for (std::thread& t : threads) t.join();

  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(parallel[i], serial[i]) << pages[i].name;
}

}  // namespace
