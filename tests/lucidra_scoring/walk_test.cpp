/*
 * Tests for the Parser's document-order walk. getNextNode steps from an element to the next
 * element, either into its children or, when asked to skip them, past its whole subtree.
 * removeAndGetNext detaches a subtree and returns the element that followed it. Interleaving the
 * two must visit each surviving element exactly once, and the walk must reach the end of a chain a
 * million levels deep.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lucidra/parser.h"
#include "tests/lucidra_scoring/page_fixture.h"

namespace lucidra {
namespace {

using testing::Page;

// Gives "(none)" for null so a missing result compares as a string; elements without an id fall
// back to their tag name.
std::string idOrTag(const Node* n) {
  if (!n) return "(none)";
  std::string_view id = n->attr("id");
  return std::string(id.empty() ? n->name() : id);
}

TEST(DocumentOrderWalk, LeavesSubtreesAndStopsAtTheTop) {
  Page page(
      "<section id=s><p id=a>x<b id=b></b></p><!--c-->text</section><div id=after></div>");
  Parser p = NewParser();
  // b has no children, so the walk climbs out of p and section; the comment and the text are
  // skipped because only elements are returned.
  EXPECT_EQ(idOrTag(p.getNextNode(page.byId("b"), false)), "after");
  // The text "x" comes before b but is not an element, so b is a's next.
  EXPECT_EQ(idOrTag(p.getNextNode(page.byId("a"), false)), "b");
  // With children skipped, the walk leaves a's subtree whole and lands on the next element after
  // section.
  EXPECT_EQ(idOrTag(p.getNextNode(page.byId("a"), true)), "after");
  // The last element gives null rather than wrapping around to the start.
  EXPECT_EQ(idOrTag(p.getNextNode(page.byId("after"), false)), "(none)");
}

TEST(DocumentOrderWalk, RemoveAndGetNextSkipsTheRemovedSubtree) {
  Page page("<div id=r><p id=c1></p></div><p id=n></p>");
  Parser p = NewParser();
  Node* r = page.byId("r");
  // The answer is worked out as if r were still in place, so c1 inside it is never returned.
  EXPECT_EQ(idOrTag(p.removeAndGetNext(r)), "n");
  EXPECT_EQ(r->parent, nullptr);
  EXPECT_EQ(page.byId("c1"), nullptr);
  // A detached node: nothing to detach, its own next element is still found.
  EXPECT_EQ(idOrTag(p.removeAndGetNext(r->firstChild)), "(none)");
}

TEST(DocumentOrderWalk, DeletingWhileWalkingVisitsEverySurvivorOnce) {
  Page page(
      "<div id=a><div id=x1><p id=gone1></p></div><p id=b></p></div>"
      "<div id=x2></div><p id=c><span id=x3><i id=gone2></i></span><em id=d></em></p>");
  Parser p = NewParser();
  std::vector<std::string> visited;
  for (Node* n = page.byId("a"); n;) {
    std::string id = idOrTag(n);
    visited.push_back(id);
    // Elements whose id starts with 'x' are deleted together with their subtrees, so gone1 and
    // gone2 must never appear among the visited ids.
    n = id[0] == 'x' ? p.removeAndGetNext(n) : p.getNextNode(n, false);
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "x1", "b", "x2", "c", "x3", "d"}));
  EXPECT_EQ(page.bodyHTML(), "<div id=\"a\"><p id=\"b\"></p></div><p id=\"c\"><em id=\"d\"></em></p>");
}

TEST(DocumentOrderWalk, RunsThroughAMillionLevels) {
  platform::html::Arena arena;
  Node* top = platform::html::createElement(arena, Tag::Div);
  // The chain's depth is far beyond what a walk recursing once per level could take on the stack.
  Node* deepest = testing::nestedChain(arena, top, Tag::Div, 1'000'000);
  Node* after = platform::html::createElement(arena, Tag::P);
  platform::html::appendChild(top, after);
  Parser p = NewParser();
  // From the innermost div the walk climbs all one million ancestors to reach top's second child.
  EXPECT_EQ(p.getNextNode(deepest, false), after);
  size_t count = 0;
  for (Node* n = top; n; n = p.getNextNode(n, false)) ++count;
  // top, the 1,000,000 chained divs and after.
  EXPECT_EQ(count, 1'000'002u);
}

}  // namespace
}  // namespace lucidra
