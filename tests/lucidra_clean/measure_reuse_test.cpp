// Reusing the measures of kept inner candidates gives the same content as walking every
// candidate's subtree afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../lucidra_select/fixture.h"
#include "tests/support/external_data.h"

namespace lucidra::testing {
namespace {

// Each call parses the page afresh, so the runs with and without reuse never share a tree. It sets
// reuseKeptCandidateMeasures before grabArticle and serialises the chosen article with outer.
std::string extract(const std::string& html, bool reuse) {
  Page page(html);
  page.parser.options.reuseKeptCandidateMeasures = reuse;
  return outer(page.parser.grabArticle());
}

void expectSame(const std::string& html, const std::string& label) {
  // The serialised article must be identical either way. The label names the page on failure.
  EXPECT_EQ(extract(html, true), extract(html, false)) << label;
}

TEST(MeasureReuse, NestedCandidatesInEveryContext) {
  // Inner divs kept and removed, inside lists, headings, links, tables and figures, with
  // whitespace at their edges and text between them.
  std::string inner = "<div> Some words, in a paragraph. <a href=/x>link</a></div>";
  std::string html = "<html><body><div class=article>";
  for (int i = 0; i < 40; ++i) {
    html += "<div> lead " + std::to_string(i) + " <p>" + words(60) + "</p>" + inner;
    if (i % 3 == 0) html += "<ul><li>" + inner + "</li><li><div>x</div></li></ul>";
    if (i % 4 == 0) html += "<h3>" + inner + "</h3>";
    if (i % 5 == 0) html += "<a href=/y>" + inner + "</a><figure><div><img src=a.jpg><img src=b.jpg></div></figure>";
    if (i % 6 == 0) html += "<table><tr><td>" + inner + "</td><td><div> </div></td></tr></table>";
  }
  // Closes the 40 nested divs, leaving "tail, " text between each closing tag and the next.
  for (int i = 0; i < 40; ++i) html += "</div>tail, ";
  html += "</div></body></html>";
  expectSame(html, "nested");
}

TEST(MeasureReuse, DeepChains) {
  std::string html = "<html><body>";
  // 300 nested divs, every seventh of which also opens a list with whitespace around it. 700 words
  // sit at the bottom of the chain.
  for (int i = 0; i < 300; ++i) html += i % 7 == 0 ? "<div> <ul><li>" : "<div>";
  html += words(700);
  for (int i = 299; i >= 0; --i) html += i % 7 == 0 ? "</li></ul> </div>" : "</div>";
  expectSame(html + "</body></html>", "chain");
}

TEST(MeasureReuse, SameOnCorpusPages) {
  const std::filesystem::path dir = ::qae_test::corpusDir();
  QAE_REQUIRE_EXTERNAL_DIR(dir);
  int pages = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Files over 400 KiB are skipped without being counted. Once 40 pages have been compared,
    // every further entry is skipped too.
    if (e.file_size() > 400 * 1024 || pages++ >= 40) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    expectSame(s.str(), e.path().filename().string());
  }
}

}  // namespace
}  // namespace lucidra::testing
