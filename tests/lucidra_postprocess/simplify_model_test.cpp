// The wrapper collapse against a literal step-by-step model: every collapse carries the
// outer attributes onto the only child, one level at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lucidra/parser.h"
#include "platform/html/serializer.h"
#include "platform/text/space.h"

namespace lucidra {

using platform::text::trimUnicodeSpace;

namespace {

using platform::html::Arena;
using platform::html::Node;

// Reference model walked in document order. A div or section that has a parent and an id not
// starting with lucidra after trimming is removed if empty. If its only element is one div or
// section, its attributes are carried onto that child and the child takes its place. Carrying
// overwrites an existing key in place and appends a new key at the end. The child is then examined
// again, so chains fold one level at a time.
void stepwiseSimplify(Parser& p, Node* root) {
  Node* node = root;
  while (node != nullptr) {
    bool candidate = node->parent != nullptr && (node->is(Tag::Div) || node->is(Tag::Section)) &&
                     !trimUnicodeSpace(node->attr("id")).starts_with("lucidra");
    if (candidate && p.isElementWithoutContent(node)) {
      node = p.removeAndGetNext(node);
      continue;
    }
    if (candidate && (p.hasSingleTagInsideElement(node, Tag::Div) || p.hasSingleTagInsideElement(node, Tag::Section))) {
      Node* c = node->firstElementChild();
      // The wrapper's attributes are carried in its own order. For a chain k0 > k1 > k2, the
      // result on the innermost div is k2 k1 k0, as DeepChainOfDistinctAttributes checks.
      for (const auto& a : node->attrs()) {
        if (c->hasAttr(a.key)) {
          c->setAttr(a.key, a.value);
        } else {
          c->appendAttr(a.key, a.value);
        }
      }
      // c takes node's place under the parent, and the loop continues from c so the next level can
      // fold.
      platform::html::replaceChild(node->parent, c, node);
      node = c;
      continue;
    }
    node = p.getNextNode(node, false);
  }
}

// Random nests of wrappers with few keys (duplicates and engine ids included), some empty,
// some with text beside their child.
void grow(Arena& arena, Node* parent, std::mt19937& rng, int depth) {
  // With only four keys, duplicates are common. The values lucidra-page-1 and " lucidra" start
  // with lucidra once trimmed, so under the id key they exempt a wrapper.
  static const char* kKeys[] = {"a", "b", "id", "class"};
  static const char* kValues[] = {"1", "2", "lucidra-page-1", " lucidra", "x"};
  // Up to two children down to depth 6 and none below. One time in three the count is forced to 1,
  // at any depth, so chains form and keep growing with falling odds.
  int children = depth > 6 ? 0 : static_cast<int>(rng() % 3);
  if (rng() % 3 == 0) children = 1;
  for (int i = 0; i < children; ++i) {
    // Out of ten: 4 div, 2 section, 1 br, 1 text (a space or a word), 2 p.
    unsigned kind = rng() % 10;
    Node* child;
    if (kind < 4) {
      child = platform::html::createElement(arena, Tag::Div);
    } else if (kind < 6) {
      child = platform::html::createElement(arena, Tag::Section);
    } else if (kind < 7) {
      child = platform::html::createElement(arena, Tag::Br);
    } else if (kind < 8) {
      child = platform::html::createText(arena, rng() % 2 ? " " : "text");
    } else {
      child = platform::html::createElement(arena, Tag::P);
    }
    if (child->isElement()) {
      int attrs = static_cast<int>(rng() % 4);
      // appendAttr can give one element the same key twice, which tests the carry on duplicate
      // keys.
      for (int j = 0; j < attrs; ++j) child->appendAttr(kKeys[rng() % 4], kValues[rng() % 5]);
    }
    platform::html::appendChild(parent, child);
    // Only element children other than br get children of their own.
    if (child->isElement() && !child->is(Tag::Br)) grow(arena, child, rng, depth + 1);
  }
}

TEST(SimplifyNestedElements, MatchesStepwiseCarry) {
  // A fixed seed makes any failing tree repeat.
  std::mt19937 rng(20240601);
  for (int round = 0; round < 3000; ++round) {
    Arena arena;
    Node* root = platform::html::createElement(arena, Tag::Div);
    grow(arena, root, rng, 0);
    // Copied before either pass runs, so both sides start from identical trees. before keeps the
    // markup for the failure message.
    Node* copy = platform::html::deepCopy(root, arena);
    std::string before = platform::html::outerHTML(root);

    Parser fast, model;
    fast.simplifyNestedElements(root);
    stepwiseSimplify(model, copy);
    ASSERT_EQ(platform::html::outerHTML(root), platform::html::outerHTML(copy)) << before;
  }
}

// 20000 nested divs, each with its own key, around one text node. They fold into a single div
// under the root that carries every key.
TEST(SimplifyNestedElements, DeepChainOfDistinctAttributes) {
  Arena arena;
  Node* root = platform::html::createElement(arena, Tag::Div);
  Node* cur = root;
  const int depth = 20000;
  for (int i = 0; i < depth; ++i) {
    Node* d = platform::html::createElement(arena, Tag::Div);
    d->appendAttr("data-k" + std::to_string(i), "v");
    platform::html::appendChild(cur, d);
    cur = d;
  }
  platform::html::appendChild(cur, platform::html::createText(arena, "t"));
  Parser p;
  p.simplifyNestedElements(root);
  Node* only = root->firstElementChild();
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->firstChild->data(), "t");
  ASSERT_EQ(only->attrs().size(), static_cast<size_t>(depth));
  // The innermost member's own attribute first, then the carried ones from the inside out.
  EXPECT_EQ(only->attrs()[0].key, "data-k19999");
  EXPECT_EQ(only->attrs()[1].key, "data-k19998");
  EXPECT_EQ(only->attrs()[depth - 1].key, "data-k0");
}

}  // namespace
}  // namespace lucidra
