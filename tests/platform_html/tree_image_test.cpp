#include "platform/html/tree_image.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/html/parser.h"

using namespace platform::html;

namespace {

// Every field a pass can read, node by node in document order, with the links checked
// against the walk.
std::string fields(const Node* root) {
  std::string out;
  for (const Node* n = root; n; n = nextInTree(n, root)) {
    out += std::to_string(static_cast<int>(n->kind)) + '/' + std::to_string(static_cast<int>(n->ns)) + '/' +
           std::to_string(static_cast<int>(n->tag)) + '/' + std::string(n->data()) + '/' +
           std::to_string(n->attrCapacity());
    for (const Attribute& a : n->attrs())
      out += ' ' + std::to_string(static_cast<int>(a.ns)) + ':' + std::string(a.key) + '=' + std::string(a.value);
    const bool linked = (n->parent ? (n->prevSibling() ? n->prevSibling()->nextSibling == n : n->parent->firstChild == n) &&
                                         (n->nextSibling ? n->nextSibling->prevSibling() == n : n->parent->lastChild() == n)
                                   : n == root && !n->prevSibling() && !n->nextSibling);
    out += linked ? "\n" : " BROKEN LINKS\n";
  }
  return out;
}

// Nesting that climbs several levels at once, texts, comments, a doctype, foreign content
// with names that are not interned, many attributes (more than the record's head counts)
// and an element named like no tag, texts the parser decoded into its arena between texts
// that stay in the page, and empty ones.
constexpr const char* kPage =
    "<!DOCTYPE html><html><head><title>t</title></head><body><!--c-->"
    "<div id=a class='x y'><p>one<b>two<i>three</i></b></p><x-widget data-a=1 data-b=2 data-c=3 data-d=4 "
    "data-e=5>w</x-widget></div><svg viewBox='0 0 1 1'><foreignObject><p>in</p></foreignObject></svg>"
    "<math><mi>x</mi></math><table><tr><td>c</td></tr></table>tail"
    "<p a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8 title=''>fish &amp; chips<!----></p>end</body></html>";

TEST(TreeImage, BuildsWhatTheSharingCopyBuilds) {
  Document doc = parseDocument(kPage);
  const TreeImage image = TreeImage::of(doc.root);
  Arena viaCopy, viaImage;
  const std::string expected = fields(deepCopySharingStrings(doc.root, doc.arena, viaCopy));
  Node* built = image.build(doc.arena, viaImage);
  EXPECT_EQ(fields(built), expected);
  EXPECT_EQ(built->arena(), &viaImage);
  size_t nodes = 0;
  for (const Node* n = doc.root; n; n = nextInTree(n, doc.root)) ++nodes;
  EXPECT_EQ(image.nodeCount(), nodes);
  // A second build is as good as the first: the image is read, never used up.
  Arena again;
  EXPECT_EQ(fields(image.build(doc.arena, again)), expected);
}

// The adoption agency's clones share their original's attribute strings, and the image
// stores such a list once: clones after a different list, after an element with as many
// attributes but other values, and with seven or more attributes, must each get their own.
TEST(TreeImage, ClonesRepeatTheListStoredLast) {
  Document doc = parseDocument(
      "<a href=x title=t><div>one<div>two</div></div></a><p id=q class=c>p"
      "<b a=1 b=2 c=3 d=4 e=5 f=6 g=7><div>three<div>four</div></div></b>"
      "<a href=y title=t><div>five</div><span href=x title=t>s</span><div>six</div></a>");
  const TreeImage image = TreeImage::of(doc.root);
  Arena viaCopy, viaImage;
  Node* built = image.build(doc.arena, viaImage);
  EXPECT_EQ(fields(built), fields(deepCopySharingStrings(doc.root, doc.arena, viaCopy)));
}

// The adoption agency's clones of a link hold one list between them, in the built tree as in
// the parsed one: a change to one stays its own.
TEST(TreeImage, BuiltClonesChangeAlone) {
  Document doc = parseDocument("<a href=x><div>1<a href=x><div>2<a href=x><div>3");
  const TreeImage image = TreeImage::of(doc.root);
  Arena viaImage;
  Node* built = image.build(doc.arena, viaImage);
  const std::vector<Node*> links = getElementsByTag(built, Tag::A);
  ASSERT_GE(links.size(), 3u);
  links[1]->setAttr("href", "changed");
  EXPECT_EQ(links[0]->attr("href"), "x");
  EXPECT_EQ(links[1]->attr("href"), "changed");
  EXPECT_EQ(links[2]->attr("href"), "x");
}

// Attributes enough to fill several of the image's blocks, with namespaced keys, keys that
// are not interned, empty and long values, and values the parser decoded into its arena.
TEST(TreeImage, ManyAttributesAcrossBlocks) {
  std::string page = "<!DOCTYPE html><body>";
  for (int i = 0; i < 6000; ++i)
    page += "<a href=/" + std::to_string(i) + " class='' data-k" + std::to_string(i % 7) + "=&amp;" +
            std::string(static_cast<size_t>(i % 300), 'v') + "><svg><use xlink:href='#s' xml:lang=en></use></svg></a>";
  Document doc = parseDocument(page);
  const TreeImage image = TreeImage::of(doc.root);
  Arena viaCopy, viaImage;
  EXPECT_EQ(fields(image.build(doc.arena, viaImage)), fields(deepCopySharingStrings(doc.root, doc.arena, viaCopy)));
}

// The first pass changes the document after the image was taken; later builds must not see it.
TEST(TreeImage, LaterChangesToTheTreeStayOutOfTheImage) {
  Document doc = parseDocument(kPage);
  Arena before;
  const std::string expected = fields(deepCopySharingStrings(doc.root, doc.arena, before));
  const TreeImage image = TreeImage::of(doc.root);
  Node* div = firstElementByTag(doc.root, Tag::Div);
  div->setAttr("id", "changed");
  div->appendAttr("data-lucidra-score", "5.0000");
  div->rename(Tag::P);
  detach(firstElementByTag(doc.root, Tag::Table));
  appendChild(firstElementByTag(doc.root, Tag::Body), createText(*doc.arena, "added"));
  Arena after;
  EXPECT_EQ(fields(image.build(doc.arena, after)), expected);
}

// The built tree keeps the strings' arena alive on its own.
TEST(TreeImage, BuiltTreeOutlivesTheSource) {
  Arena into;
  Node* built;
  {
    Document doc = parseDocument("<p class=k>text of the page</p>");
    built = TreeImage::of(doc.root).build(doc.arena, into);
  }
  EXPECT_EQ(textContent(built), "text of the page");
  EXPECT_EQ(firstElementByTag(built, Tag::P)->attr("class"), "k");
}

TEST(TreeImage, MillionLevelsDeep) {
  std::string page;
  for (int i = 0; i < 1000000; ++i) page += "<div>";
  Document doc = parseDocument(page + "deep");
  Arena into;
  Node* built = TreeImage::of(doc.root).build(doc.arena, into);
  EXPECT_EQ(countElements(built), countElements(doc.root));
  EXPECT_EQ(textContent(built), "deep");
}

}  // namespace
