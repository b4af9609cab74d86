// The one-walk subtree measures agree with measuring each subtree on its own.
#include <gtest/gtest.h>

#include <deque>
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

// A share that carries the counts it was made from (nonzero, so every ancestor in reach
// receives one).
double countsAsShare(const CharsAndCommas& cc) { return static_cast<double>(cc.chars * 65536 + cc.commas + 1); }

bool hasElementParent(const Node* n) { return n->parent && n->parent->isElement(); }

// The shares by entry, 0 where the walk gave none.
std::vector<double> sharesOf(const ScoredMeasures& m, size_t entries) {
  std::vector<double> out(entries, 0);
  for (const ScoredMeasures::Share& s : m.shares) out.at(s.entry) = s.share;
  return out;
}

// Every element of the document (or every third: the others, anchors among them, are then
// walked through without an entry of their own; or those with one tag) against
// countCharsAndCommas, and every element that receives a share against getLinkDensity; the
// receivers are exactly the element parents within reach.
void expectAgreement(const std::string& html, const std::string& label, int stride, Tag only = Tag::Other) {
  Page page(html);
  std::deque<Node*> scored;
  int seen = 0;
  for (Node* n = page.doc.root; n; n = platform::html::nextInTree(n, page.doc.root))
    if (n->isElement() && (only == Tag::Other ? seen++ % stride == 0 : n->is(only))) scored.push_back(n);
  constexpr int kLevels = 3;
  ScoredMeasures m = measureScored(page.doc.root, scored, countsAsShare, kLevels);
  ASSERT_EQ(m.met, scored.size()) << label;
  const std::vector<double> shares = sharesOf(m, scored.size());
  int mismatches = 0;
  NodeIndex expectedReceivers;
  for (size_t i = 0; i < scored.size(); ++i) {
    const Node* n = scored[i];
    if (!hasElementParent(n)) {
      EXPECT_EQ(shares[i], 0) << label;
      continue;
    }
    const Node* a = n->parent;
    for (int level = 0; a && level < kLevels; ++level, a = a->parent)
      if (a->isElement() && hasElementParent(a)) expectedReceivers.add(a);
    if (shares[i] != countsAsShare(countCharsAndCommas(n)) && ++mismatches <= 3)
      ADD_FAILURE() << label << ": " << outer(n).substr(0, 200) << "\n share " << shares[i];
  }
  EXPECT_EQ(m.receivers.size(), expectedReceivers.size()) << label;
  ASSERT_EQ(m.linkDensities.size(), m.receivers.size()) << label;
  for (const Node* n : expectedReceivers.nodes()) {
    const uint32_t k = m.receivers.find(n);
    ASSERT_NE(k, NodeIndex::npos) << label << ": " << outer(n).substr(0, 200);
    double density = page.parser.getLinkDensity(const_cast<Node*>(n));
    if (std::abs(m.linkDensities[k] - density) > 1e-12 && ++mismatches <= 3)
      ADD_FAILURE() << label << ": " << outer(n).substr(0, 200) << "\n link density " << m.linkDensities[k]
                    << " vs " << density;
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

// A container whose first paragraph lies deeper than the walk looks ahead from it, and whose
// later paragraphs are its children: it receives their shares all the same (measured by a
// second walk), as do containers nested in it the same way.
TEST(SubtreeMeasures, ReceiverAboveADeepFirstEntry) {
  std::string deep;
  for (int i = 0; i < 20; ++i) deep += "<b>";
  deep += "<p>deep, <a href=/d>first</a> paragraph</p>";
  for (int i = 0; i < 20; ++i) deep += "</b>";
  const std::string near = "<p>a <a href=/n>near</a> paragraph</p>";
  expectAgreement("<html><body><div id=outer>" + deep + near + "<section>" + deep + near + "</section>" + near +
                      "</div></body></html>",
                  "deep first entry", 1, Tag::P);
}

double lengthShare(const CharsAndCommas& cc) { return cc.chars >= 5 ? static_cast<double>(cc.chars) : 0; }

// Only the ancestors of an element with a share receive one (and are measured); a repeated
// entry takes its element's share each time; an entry out of document order stops the walk's
// matching there, and everything from it on is left to be measured apart.
TEST(SubtreeMeasures, ReceiversAndListOrder) {
  Page page(
      "<html><body><div id=a><section id=s><p id=long>long enough</p></section></div>"
      "<div id=b><p id=short>tiny</p></div><p id=last>one more</p></body></html>");
  Node *longP = page.byId("long"), *shortP = page.byId("short"), *last = page.byId("last");

  ScoredMeasures inOrder = measureScored(page.doc.root, {longP, longP, shortP, last}, lengthShare, 2);
  EXPECT_EQ(inOrder.met, 4u);
  EXPECT_EQ(sharesOf(inOrder, 4), (std::vector<double>{11, 11, 0, 8}));
  // The section and the div above the long paragraph; the body above the last one (its
  // parent, the html element, has no element parent). Not the div above the short one.
  EXPECT_EQ(inOrder.receivers.size(), 3u);
  for (const char* id : {"s", "a"}) EXPECT_NE(inOrder.receivers.find(page.byId(id)), NodeIndex::npos) << id;
  EXPECT_EQ(inOrder.receivers.find(page.byId("b")), NodeIndex::npos);

  ScoredMeasures outOfOrder = measureScored(page.doc.root, {longP, last, shortP}, lengthShare, 2);
  EXPECT_EQ(outOfOrder.met, 2u);
  EXPECT_EQ(sharesOf(outOfOrder, 3), (std::vector<double>{11, 8, 0}));

  ScoredMeasures stalled = measureScored(page.doc.root, {last, longP}, lengthShare, 2);
  EXPECT_EQ(stalled.met, 1u);
  EXPECT_EQ(sharesOf(stalled, 2), (std::vector<double>{8, 0}));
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

// Deep nesting where every level gathers the same (or nothing), so that the open levels
// share their sums: each level's text, a closing child and a share's mark must still reach
// only the level they belong to.
TEST(SubtreeMeasures, AgreeOnDeeplyNestedRepeats) {
  const struct {
    const char* unit;
    int repeats;
  } shapes[] = {
      {"x<div>", 300},
      {"<table><tr><td>", 120},
      {"<a href=x><div>", 200},
      {"<div><p>word, word</p><div>", 150},
      {"<section> <a href=/l>link</a>, text <div>", 150},
      {"<div>x<div><div>", 100},
  };
  for (const auto& shape : shapes) {
    std::string html = "<html><body>";
    for (int i = 0; i < shape.repeats; ++i) html += shape.unit;
    html += "tail, end</body></html>";
    for (int stride : {1, 2, 5})
      expectAgreement(html, std::string(shape.unit) + ", stride " + std::to_string(stride), stride);
    expectAgreement(html, std::string(shape.unit) + ", paragraphs", 1, Tag::P);
  }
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
