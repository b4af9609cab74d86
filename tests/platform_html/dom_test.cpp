#include "platform/html/dom.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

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

// The children of `parent` read forwards and backwards, with every link checked.
std::string childrenBothWays(const Node* parent) {
  std::string forwards, backwards;
  const Node* prev = nullptr;
  for (const Node* c = parent->firstChild; c; prev = c, c = c->nextSibling) {
    if (c->parent != parent || c->prevSibling() != prev) return "broken at " + std::string(c->data());
    forwards += c->data();
  }
  if (parent->lastChild() != prev) return "wrong last child";
  for (const Node* c = parent->lastChild(); c; c = c->prevSibling()) backwards.insert(0, c->data());
  return forwards == backwards ? forwards : forwards + " but backwards " + backwards;
}

// The last child is kept in the first child's previous link: every edit at either end, in
// the middle, and of an only child must leave both directions and the ends right.
TEST(Dom, SiblingLinksStayRightThroughEveryEdit) {
  Arena a;
  Node* p = createElement(a, Tag::P);
  Node* t[5];
  for (int i = 0; i < 5; ++i) t[i] = createText(a, std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(childrenBothWays(p), "");
  EXPECT_EQ(t[0]->prevSibling(), nullptr);  // detached
  appendChild(p, t[0]);
  EXPECT_EQ(childrenBothWays(p), "a");
  detach(t[0]);  // the only child
  EXPECT_EQ(childrenBothWays(p), "");
  EXPECT_EQ(t[0]->prevSibling(), nullptr);
  for (Node* n : t) appendChild(p, n);
  EXPECT_EQ(childrenBothWays(p), "abcde");
  detach(t[4]);  // the last
  EXPECT_EQ(childrenBothWays(p), "abcd");
  detach(t[0]);  // the first
  EXPECT_EQ(childrenBothWays(p), "bcd");
  detach(t[2]);  // one in the middle
  EXPECT_EQ(childrenBothWays(p), "bd");
  insertBefore(p, t[4], p->firstChild);  // a new first
  EXPECT_EQ(childrenBothWays(p), "ebd");
  insertBefore(p, t[2], t[3]);  // before the last
  EXPECT_EQ(childrenBothWays(p), "ebcd");
  insertBefore(p, t[3], t[4]);  // the last child moved to the front
  EXPECT_EQ(childrenBothWays(p), "debc");
  replaceChild(p, t[0], t[2]);  // the last replaced
  EXPECT_EQ(childrenBothWays(p), "deba");
  Node* q = createElement(a, Tag::P);
  moveChildren(p, q);
  EXPECT_EQ(childrenBothWays(p), "");
  EXPECT_EQ(childrenBothWays(q), "deba");
}

// replaceChild at each place, with a new child from elsewhere or from among the siblings.
TEST(Dom, ReplaceChildKeepsTheLinksRight) {
  struct Case {
    int old;       // index of the child replaced
    int with;      // index of a sibling that replaces it, or -1 for a node from another parent
    const char* after;
  };
  const Case cases[] = {
      {0, -1, "xbcd"}, {1, -1, "axcd"}, {3, -1, "abcx"},
      {0, 1, "bcd"}, {0, 3, "dbc"}, {3, 0, "bca"}, {3, 2, "abc"}, {1, 2, "acd"}, {2, 1, "abd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("old ") + std::to_string(c.old) + " with " + std::to_string(c.with));
    Arena a;
    Node* p = createElement(a, Tag::P);
    Node* other = createElement(a, Tag::P);
    Node* x = createText(a, "x");
    appendChild(other, x);
    Node* t[4];
    for (int i = 0; i < 4; ++i) appendChild(p, t[i] = createText(a, std::string(1, static_cast<char>('a' + i))));
    replaceChild(p, c.with < 0 ? x : t[c.with], t[c.old]);
    EXPECT_EQ(childrenBothWays(p), c.after);
    EXPECT_EQ(childrenBothWays(other), c.with < 0 ? "" : "x");
    EXPECT_EQ(t[c.old]->parent, nullptr);
    EXPECT_EQ(t[c.old]->nextSibling, nullptr);
  }
  Arena a;  // an only child
  Node* p = createElement(a, Tag::P);
  Node* only = createText(a, "o");
  Node* x = createText(a, "x");
  appendChild(p, only);
  replaceChild(p, x, only);
  EXPECT_EQ(childrenBothWays(p), "x");
}

// A node finds its arena from its own address, whichever chunk it landed in, also among
// arenas whose chunks interleave and beside attribute lists too large for a normal chunk.
TEST(Dom, EveryNodeFindsItsArena) {
  Arena a, b;
  std::vector<std::pair<Node*, Arena*>> made;
  for (int i = 0; i < 20000; ++i) {  // several slabs of chunks each
    Arena& into = i % 3 ? a : b;
    Node* n = createElement(into, Tag::Div);
    if (i % 1000 == 0)
      for (int k = 0; k < 600; ++k) n->appendAttr("k" + std::to_string(k), "v");
    made.emplace_back(n, &into);
  }
  for (auto [n, owner] : made) ASSERT_EQ(n->arena(), owner);
  EXPECT_EQ(made[0].first->attr("k599"), "v");
  Arena c;
  Node* copy = deepCopy(made[0].first, c);
  EXPECT_EQ(copy->arena(), &c);
  EXPECT_EQ(copy->attrs().size(), 600u);
}

// The chunks of an arena that is gone serve the next ones: a node made in a reused chunk
// finds its new arena, not the one that held the chunk before.
TEST(Dom, ReusedChunksBelongToTheirNewArena) {
  for (int round = 0; round < 3; ++round) {
    auto first = std::make_unique<Arena>();
    for (int i = 0; i < 30000; ++i) createText(*first, "x");
    first.reset();
    Arena next;
    std::vector<Node*> made;
    for (int i = 0; i < 30000; ++i) made.push_back(createText(next, "y"));
    for (Node* n : made) ASSERT_EQ(n->arena(), &next);
  }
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

// The parser's clones hold their source's list: whichever of the two changes its
// attributes, by any edit, the other keeps what it had.
TEST(Dom, SharedAttributeListsCopyBeforeAnyChange) {
  struct Edit {
    const char* name;
    void (*apply)(Node*);
    const char* after;  // the edited element's attributes afterwards, "key=value;" each
  };
  const Edit edits[] = {
      {"setAttr existing", [](Node* n) { n->setAttr("href", "y"); }, "href=y;class=c;"},
      {"setAttr new", [](Node* n) { n->setAttr("id", "i"); }, "href=x;class=c;id=i;"},
      {"appendAttr", [](Node* n) { n->appendAttr("href", "z"); }, "href=x;class=c;href=z;"},
      {"removeAttr", [](Node* n) { n->removeAttr("href"); }, "class=c;"},
      {"removeAllAttrs", [](Node* n) { n->removeAllAttrs("class"); }, "href=x;"},
      {"removeAttrAt", [](Node* n) { n->removeAttrAt(0); }, "class=c;"},
      {"clearAttrs", [](Node* n) { n->clearAttrs(); }, ""},
      {"editAttrs", [](Node* n) { n->editAttrs()[1].value = "d"; }, "href=x;class=d;"},
  };
  auto listed = [](const Node* n) {
    std::string out;
    for (const Attribute& a : n->attrs()) out += std::string(a.key) + "=" + std::string(a.value) + ";";
    return out;
  };
  for (const Edit& e : edits) {
    for (bool editClone : {true, false}) {
      SCOPED_TRACE(std::string(e.name) + (editClone ? " on the clone" : " on the source"));
      Arena arena;
      Node* source = createElement(arena, "a");
      source->appendAttr("href", "x");
      source->appendAttr("class", "c");
      Node* clone = createElement(arena, "a");
      clone->shareAttrsOf(source);
      ASSERT_EQ(listed(clone), "href=x;class=c;");
      e.apply(editClone ? clone : source);
      EXPECT_EQ(listed(editClone ? clone : source), e.after);
      EXPECT_EQ(listed(editClone ? source : clone), "href=x;class=c;");
    }
  }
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

// Links count from one base for the whole process, so a tree stays whole when its nodes
// come from several arenas, each a separate set of mappings, and the arenas that made the
// nodes are only kept alive by the one that adopted them.
TEST(Dom, LinksHoldAcrossArenasAfterAdopt) {
  auto owner = std::make_shared<Arena>();
  Node* root = createElement(*owner, Tag::Div);
  std::vector<std::string> expected;
  for (int a = 0; a < 8; ++a) {
    auto other = std::make_shared<Arena>();
    Node* section = createElement(*other, Tag::Section);
    for (int i = 0; i < 5000; ++i) appendChild(section, createText(*other, "t"));  // several slabs
    Node* big = createElement(*other, Tag::P);
    for (int k = 0; k < 600; ++k) big->appendAttr("k" + std::to_string(k), "v" + std::to_string(a));  // a large chunk
    insertBefore(section, big, section->firstChild);
    appendChild(root, section);
    owner->adopt(std::move(other));
    expected.push_back("v" + std::to_string(a));
  }
  std::vector<std::string> got;
  size_t texts = 0;
  for (Node* s = root->firstChild; s; s = s->nextSibling) {
    ASSERT_EQ(s->parent, root);
    got.emplace_back(s->firstChild->attr("k599"));
    for (Node* c = s->lastChild(); c != s->firstChild; c = c->prevSibling()) {
      ASSERT_EQ(c->parent, s);
      texts += c->isText();
    }
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(texts, 8u * 5000);
  EXPECT_EQ(root->lastChild()->prevSibling()->nextSibling, root->lastChild());
}

// The null link is 0 and no node can encode to it: not one at the very start of a chunk's
// room, nor one in the first chunk mapped after the base was fixed.
TEST(Dom, NullLinkIsNeverANode) {
  Link<Node> none;
  EXPECT_EQ(static_cast<Node*>(none), nullptr);
  EXPECT_FALSE(linkable(nullptr));
  for (int round = 0; round < 3; ++round) {
    Arena a;
    Node* first = createText(a, "x");  // the first allocation of a fresh chunk
    Link<Node> link = first;
    EXPECT_NE(link.raw(), 0u);
    EXPECT_EQ(static_cast<Node*>(link), first);
    EXPECT_TRUE(linkable(first));
    link = nullptr;
    EXPECT_EQ(link.raw(), 0u);
  }
  EXPECT_THROW(mapLinkable(link_space::kReach, 4096), std::bad_alloc);  // refused, never mis-linked
}

// A text's size is held in 32 bits; one of 4 GiB or more keeps its whole view, and a copy
// sharing strings carries it over. (The view is never read: no 4 GiB are allocated.)
TEST(Dom, TextsOfFourGibibytesKeepTheirSize) {
  static const char chars[] = "abc";
  auto source = std::make_shared<Arena>();
  Node* root = createElement(*source, Tag::Div);
  Node* longest = createText(*source, "");
  Node* justBelow = createText(*source, "");
  appendChild(root, longest);
  appendChild(root, justBelow);
  const size_t huge = size_t{1} << 33;
  longest->setDataView(std::string_view(chars, huge));
  justBelow->setDataView(std::string_view(chars, Node::kLongText - 1));
  EXPECT_EQ(longest->data().size(), huge);
  EXPECT_EQ(longest->data().data(), chars);
  EXPECT_EQ(justBelow->data().size(), Node::kLongText - 1);
  longest->setDataView(std::string_view(chars, Node::kLongText));
  EXPECT_EQ(longest->data().size(), size_t{Node::kLongText});
  longest->setDataView(std::string_view(chars, huge));
  Arena into;
  Node* copy = deepCopySharingStrings(root, source, into);
  source.reset();
  EXPECT_EQ(copy->firstChild->data().size(), huge);
  EXPECT_EQ(copy->firstChild->data().data(), chars);
  EXPECT_EQ(copy->lastChild()->data().size(), Node::kLongText - 1);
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
