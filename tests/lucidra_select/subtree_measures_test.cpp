// The one-walk subtree measures agree with measuring each subtree on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>

#include "fixture.h"
#include "lucidra/subtree_measures.h"
#include "lucidra/utils.h"

namespace lucidra::testing {
namespace {

// Every element of the document against countCharsAndCommas and getLinkDensity.
void expectAgreement(const std::string& html, const std::string& label) {
  Page page(html);
  std::unordered_set<const Node*> all;
  for (Node* n = page.doc.root; n; n = platform::html::nextInTree(n, page.doc.root))
    if (n->isElement()) all.insert(n);
  auto measured = measureSubtrees(page.doc.root, all);
  ASSERT_EQ(measured.size(), all.size()) << label;
  int mismatches = 0;
  for (const Node* n : all) {
    const auto& m = measured.at(n);
    charsAndCommas cc = countCharsAndCommas(n);
    double density = page.parser.getLinkDensity(const_cast<Node*>(n));
    if (m.chars != cc.chars || m.commas != cc.commas || std::abs(m.linkDensity - density) > 1e-12) {
      if (++mismatches <= 3)
        ADD_FAILURE() << label << ": " << outer(n).substr(0, 200) << "\n chars " << m.chars << " vs " << cc.chars
                      << ", commas " << m.commas << " vs " << cc.commas << ", link density " << m.linkDensity
                      << " vs " << density;
    }
  }
  EXPECT_EQ(mismatches, 0) << label;
}

TEST(SubtreeMeasures, AgreeOnTrickyText) {
  expectAgreement(
      "<html><body><div> a <span> b</span><span>c </span> <p>d,e</p></div>"
      "<div><a href=\"#x\"> in <b>page</b> </a> out <a href=/y>one<a href=/z>two</a></a></div>"
      "<p>\t\n</p><p></p><section><a href=\"#\">  </a>x\u3000y\u00a0, z\uff0c</section>"
      "<div><a href=/o>outer <span><a href=/i> inner </a></span> tail</a> after</div></body></html>",
      "tricky");
}

TEST(SubtreeMeasures, AgreeOnCorpusPages) {
  const std::filesystem::path dir = QAE_CORPUS_DIR;
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus";
  int pages = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.file_size() > 300 * 1024 || pages >= 12) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    expectAgreement(s.str(), e.path().filename().string());
    ++pages;
  }
}

}  // namespace
}  // namespace lucidra::testing
