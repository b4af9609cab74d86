// Batch throughput: every corpus page through lucidra::FromReader in one process, the way
// a long-running service would use the engine (no process start-up, libraries warm).
//
// Usage: batch_bench [--corpus DIR] [--runs N] [--subset N] [--threads T] [--heap keep|release]
//   pages are taken in name order (--subset N: the first N), read once, then extracted
//   N times over (default 3) by T threads (default 1) taking them from one shared counter;
//   reports pages per second of wall time and of CPU time.
//   --heap keep (the default) sets the heap up as the program does: freed memory stays in
//   the process for the next page. --heap release leaves the C library's defaults, under
//   which the large blocks of every page are mapped afresh and given back after it, so each
//   page faults its memory in again (on the VM measured, 11-16 µs per 4 KiB page).
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/working_memory.h"
#include "lucidra/parser.h"
#include "platform/url/url.h"

namespace {

struct Page {
  std::string name;
  std::string bytes;
  platform::url::URL url;
};

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = QAE_CORPUS_DIR;
  int runs = 3;
  size_t subset = 0;
  int threads = 1;
  bool keepFreed = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--corpus")) dir = argv[i + 1];
    else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--subset")) subset = std::strtoul(argv[i + 1], nullptr, 10);
    else if (!std::strcmp(argv[i], "--threads")) threads = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--heap")) keepFreed = std::strcmp(argv[i + 1], "release") != 0;
  }
  if (keepFreed) net::keepFreedMemoryForReuse();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".html") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  if (subset && subset < names.size()) names.resize(subset);

  std::vector<Page> pages;
  size_t bytes = 0;
  for (const auto& name : names) {
    // Read straight into the page's string (a stream copy would add its own instructions
    // to a profile of this program).
    std::ifstream f(dir + "/" + name, std::ios::binary | std::ios::ate);
    std::string text(static_cast<size_t>(std::max<std::streamoff>(f.tellg(), 0)), '\0');
    f.seekg(0);
    if (!f.read(text.data(), static_cast<std::streamsize>(text.size()))) continue;
    std::string site = name.substr(0, name.size() - 5);
    site = site.substr(0, site.find("--"));
    auto u = platform::url::parse("https://" + site + "/");
    if (!u.ok()) continue;
    pages.push_back({name, std::move(text), std::move(u).value()});
    bytes += pages.back().bytes.size();
  }

  const size_t total = pages.size() * static_cast<size_t>(runs);
  std::atomic<size_t> next{0}, articles{0}, failed{0};
  auto worker = [&] {
    for (size_t k; (k = next.fetch_add(1)) < total;) {
      const Page& p = pages[k % pages.size()];
      auto a = lucidra::FromReader(p.bytes, &p.url);
      ++(a.ok() ? articles : failed);
    }
  };
  auto start = std::chrono::steady_clock::now();
  double cpuStart = cpuSeconds();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double cpu = cpuSeconds() - cpuStart;
  std::printf("batch: %zu pages (%.1f MB) x %d runs on %d threads, heap %s: %zu extractions, %zu errors\n",
              pages.size(), bytes / 1e6, runs, threads, keepFreed ? "keeps freed memory" : "as the C library sets it",
              articles.load(), failed.load());
  std::printf("wall %.2f s: %.1f pages/s; CPU %.2f s: %.1f pages/s\n", wall, total / wall, cpu, total / cpu);
  return 0;
}
