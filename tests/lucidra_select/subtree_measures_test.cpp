// The one-walk subtree measures agree with measuring each subtree on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "lucidra/subtree_measures.h"
#include "lucidra/text_measures.h"
#include "tests/support/external_data.h"

namespace lucidra::testing {
namespace {

// Every element of the document (or every third: the others, anchors among them, are then
// walked through without a measure of their own) against countCharsAndCommas and
// getLinkDensity.
void expectAgreement(const std::string& html, const std::string& label, int stride) {
  Page page(html);
  NodeIndex all;
  int seen = 0;
  for (Node* n = page.doc.root; n; n = platform::html::nextInTree(n, page.doc.root))
    if (n->isElement() && seen++ % stride == 0) all.add(n);
  auto measured = measureSubtrees(page.doc.root, all);
  ASSERT_EQ(measured.size(), all.size()) << label;
  int mismatches = 0;
  for (const Node* n : all.nodes()) {
    const auto& m = measured[all.find(n)];
    EXPECT_TRUE(m.measured());
    CharsAndCommas cc = countCharsAndCommas(n);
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
  for (int stride : {1, 2, 3})
    expectAgreement(
        "<html><body><div> a <span> b</span><span>c </span> <p>d,e</p></div>"
        "<div><a href=\"#x\"> in <b>page</b> </a> out <a href=/y>one<a href=/z>two</a></a></div>"
        "<p>\t\n</p><p></p><section><a href=\"#\">  </a>x\u3000y\u00a0, z\uff0c</section>"
        "<div><a href=/o>outer <span><a href=/i> inner </a></span> tail</a> after</div></body></html>",
        "tricky, stride " + std::to_string(stride), stride);
}

TEST(SubtreeMeasures, LeavesElementsOutsideTheRootUnmeasured) {
  Page page("<html><body><div id=a><p>one, two</p></div><div id=b>three</div></body></html>");
  NodeIndex wanted;
  const uint32_t a = wanted.add(page.byId("a")), b = wanted.add(page.byId("b"));
  auto measured = measureSubtrees(page.byId("a"), wanted);
  EXPECT_TRUE(measured[a].measured());
  EXPECT_EQ(measured[a].chars, 8);
  EXPECT_EQ(measured[a].commas, 1);
  EXPECT_FALSE(measured[b].measured());
}

// Numbers are dense in the order of first addition and survive the table's growth; nodes
// never added are not found, whatever their address.
TEST(NodeIndex, NumbersNodesOnceAcrossGrowth) {
  platform::html::Arena arena;
  std::vector<Node*> nodes;
  for (int i = 0; i < 3000; ++i) nodes.push_back(platform::html::createElement(arena, Tag::Div));
  NodeIndex index;
  for (size_t i = 0; i < nodes.size(); i += 2) EXPECT_EQ(index.add(nodes[i]), i / 2);
  for (size_t i = 0; i < nodes.size(); i += 2) EXPECT_EQ(index.add(nodes[i]), i / 2);  // again: same number
  EXPECT_EQ(index.size(), nodes.size() / 2);
  for (size_t i = 0; i < nodes.size(); ++i)
    EXPECT_EQ(index.find(nodes[i]), i % 2 == 0 ? static_cast<uint32_t>(i / 2) : NodeIndex::npos);
  EXPECT_EQ(index.nodes()[7], nodes[14]);
}

TEST(SubtreeMeasures, AgreeOnCorpusPages) {
  const std::filesystem::path dir = ::qae_test::corpusDir();
  QAE_REQUIRE_EXTERNAL_DIR(dir);
  int pages = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.file_size() > 300 * 1024 || pages >= 12) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    expectAgreement(s.str(), e.path().filename().string(), pages % 2 == 0 ? 1 : 3);
    ++pages;
  }
}

}  // namespace
}  // namespace lucidra::testing
