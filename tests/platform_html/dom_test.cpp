#include "platform/html/dom.h"

#include <gtest/gtest.h>

using namespace platform::html;

namespace {

TEST(Dom, BuildMoveAndDetach) {
  auto arena = std::make_shared<Arena>();
  Node* doc = createDocument(*arena);
  Node* div = createElement(*arena, "div");
  Node* p = createElement(*arena, "p");
  appendChild(doc, div);
  appendChild(div, createText(*arena, "a"));
  appendChild(div, p);
  appendChild(p, createText(*arena, "b"));
  EXPECT_EQ(div->tag, Tag::Div);
  EXPECT_EQ(textContent(doc), "ab");
  EXPECT_EQ(getElementsByTag(div, Tag::Div).size(), 0u);  // never the node itself
  EXPECT_EQ(getElementsByTag(doc, Tag::Div).size(), 1u);

  Node* span = createElement(*arena, "span");
  replaceChild(div, span, p);
  EXPECT_EQ(p->parent, nullptr);
  EXPECT_EQ(div->lastChild(), span);
  EXPECT_EQ(textContent(p), "b");  // detached subtree stays intact
  insertBefore(div, p, div->firstChild);
  EXPECT_EQ(div->firstChild, p);
  EXPECT_EQ(textContent(div), "ba");

  p->rename("x-custom");
  EXPECT_EQ(p->tag, Tag::Other);
  EXPECT_EQ(p->name(), "x-custom");
}

TEST(Dom, AttributesFirstWins) {
  Arena arena;
  Node* e = createElement(arena, "img");
  e->appendAttr("src", "a");
  e->appendAttr("src", "b");
  EXPECT_EQ(e->attr("src"), "a");
  e->setAttr("src", "c");
  EXPECT_EQ(e->attrs()[0].value, "c");
  EXPECT_EQ(e->attrs()[1].value, "b");
  e->setAttr("alt", "x");
  EXPECT_EQ(e->attrs().size(), 3u);
  EXPECT_TRUE(e->removeAttr("src"));
  EXPECT_EQ(e->attr("src"), "b");
  e->removeAllAttrs("src");
  EXPECT_FALSE(e->hasAttr("src"));
  EXPECT_EQ(e->attr("missing"), "");
  for (int i = 0; i < 100; ++i) e->appendAttr("k" + std::to_string(i), "v");
  EXPECT_EQ(e->attr("k99"), "v");
}

TEST(Dom, DeepCopySharesNothingAndDropsForeignNamespace) {
  Arena a, b;
  Node* root = createElement(a, "div");
  Node* svg = createElement(a, "svg", Namespace::SVG);
  appendChild(root, svg);
  appendChild(svg, createText(a, "t"));
  root->appendAttr("class", "c");
  Node* copy = deepCopy(root, b);
  EXPECT_EQ(copy->arena(), &b);
  EXPECT_EQ(copy->firstChild->ns, Namespace::HTML);
  EXPECT_EQ(copy->attr("class"), "c");
  EXPECT_EQ(textContent(copy), "t");
  root->setAttr("class", "changed");
  EXPECT_EQ(copy->attr("class"), "c");
}

// A pass copy shares the page's strings: it must keep their arena alive and stay free to
// change its own structure and attributes without touching the source.
TEST(Dom, CopySharingStringsOutlivesSourceAndChangesAlone) {
  auto source = std::make_shared<Arena>();
  Node* root = createElement(*source, "x-box");
  root->appendAttr("class", "kept");
  appendChild(root, createText(*source, "text of the page"));
  Arena into;
  Node* copy = deepCopySharingStrings(root, source, into);
  EXPECT_EQ(copy->firstChild->data().data(), root->firstChild->data().data());  // shared, not copied
  copy->setAttr("class", "changed");
  appendChild(copy, createText(into, "!"));
  EXPECT_EQ(root->attr("class"), "kept");
  EXPECT_EQ(textContent(root), "text of the page");
  source.reset();  // the copy's arena holds the strings now (ASan would see a dangling read)
  EXPECT_EQ(copy->name(), "x-box");
  EXPECT_EQ(textContent(copy), "text of the page!");
}

TEST(Dom, MillionLevelsDeep) {
  auto arena = std::make_shared<Arena>();
  Node* root = createElement(*arena, "div");
  Node* cur = root;
  for (int i = 0; i < 1000000; ++i) {
    Node* c = createElement(*arena, "div");
    appendChild(cur, c);
    cur = c;
  }
  appendChild(cur, createText(*arena, "deep"));
  EXPECT_EQ(textContent(root), "deep");
  EXPECT_EQ(countElements(root), 1000001u);
  Arena other;
  Node* copy = deepCopy(root, other);
  EXPECT_EQ(countElements(copy), 1000001u);
}

}  // namespace
