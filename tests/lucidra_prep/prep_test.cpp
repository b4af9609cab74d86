#include <gtest/gtest.h>

#include <string>

#include "lucidra/parser.h"
#include "lucidra/traverse.h"
#include "tests/lucidra_scoring/page_fixture.h"

namespace lucidra {
namespace {

using testing::Page;

// The page after prepDocument, as body markup.
std::string prepared(std::string_view html) {
  Page page(html);
  Parser p = NewParser();
  p.run.doc = page.root();
  p.prepDocument();
  return page.bodyHTML();
}

TEST(ReplaceBrs, TurnsRunsOfBreaksIntoParagraphs) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<div>a<br><br>b<br><br>c</div>", "<div>a<p>b</p><p>c</p></div>"},
      {"<div>a<br>b</div>", "<div>a<br>b</div>"},
      {"<p>x<br><br>y</p>", "<div>x<p>y</p></div>"},
      // whitespace between the breaks stays, as the paragraph's first child
      {"<div>a<br> <br>b</div>", "<div>a<p> b</p></div>"},
      {"<div>a<br><!--c--><br>b</div>", "<div>a<p>b</p></div>"},
      // three breaks are one run
      {"<div>a<br><br><br>b</div>", "<div>a<p>b</p></div>"},
      // the paragraph ends at block content, trailing whitespace and breaks dropped
      {"<div>a<br><br>b <i>c</i><br> <div>d</div></div>", "<div>a<p>b <i>c</i></p><div>d</div></div>"},
      // a single break inside the paragraph stays; the next run starts a new one
      {"<div><br><br>a<br>b<br><br>c</div>", "<div><p>a<br>b</p><p>c</p></div>"},
      {"<pre>a<br><br>b<span><br><br>c</span></pre>", "<pre>a<br><br>b<span><br><br>c</span></pre>"},
      {"<div><span>a<br><br>b</span></div>", "<div><span>a<p>b</p></span></div>"},
      {"<div>a<br><br></div>", "<div>a<p></p></div>"},
  };
  for (const auto& c : cases) EXPECT_EQ(prepared(c.in), c.out) << c.in;
}

TEST(PrepDocument, RemovesCommentsAndStylesAndRenamesFonts) {
  Page page(
      "<!--top--><html><head><!--h--><style>a{}</style><title>t</title></head>"
      "<body><!--b--><style>b{}</style><font color=red face=x>f<!--i--></font></body></html>");
  Parser p = NewParser();
  p.run.doc = page.root();
  p.prepDocument();
  EXPECT_EQ(platform::html::outerHTML(page.root()),
            "<html><head><title>t</title></head><body><span color=\"red\" face=\"x\">f</span></body></html>");
}

TEST(PrepDocument, CopesWithoutBodyAndWithDeepTrees) {
  platform::html::Arena arena;
  Node* doc = platform::html::createDocument(arena);
  Node* html = platform::html::createElement(arena, Tag::Html);
  platform::html::appendChild(doc, html);
  Parser p = NewParser();
  p.run.doc = doc;
  p.prepDocument();  // no body: only the break step is skipped

  Node* body = platform::html::createElement(arena, Tag::Body);
  platform::html::appendChild(html, body);
  Node* deepest = testing::nestedChain(arena, body, Tag::Font, 1'000'000);
  platform::html::appendChild(deepest, platform::html::createComment(arena, "c"));
  platform::html::appendChild(deepest, platform::html::createText(arena, "a"));
  platform::html::appendChild(deepest, platform::html::createElement(arena, Tag::Br));
  platform::html::appendChild(deepest, platform::html::createElement(arena, Tag::Br));
  platform::html::appendChild(deepest, platform::html::createText(arena, "b"));
  p.prepDocument();
  EXPECT_TRUE(deepest->is(Tag::Span));
  ASSERT_EQ(deepest->firstChild->data(), "a");
  ASSERT_TRUE(deepest->lastChild()->is(Tag::P));
  EXPECT_EQ(deepest->lastChild()->firstChild->data(), "b");
}

TEST(RemoveScripts, RemovesEveryScriptAndNoscript) {
  Page page(
      "<head><script type=application/ld+json>{}</script></head>"
      "<body><p>a<script>x()</script></p><noscript><img src=a.jpg></noscript></body>");
  Parser p = NewParser();
  p.removeScripts(page.root());
  EXPECT_EQ(page.bodyHTML(), "<p>a</p>");
  EXPECT_EQ(getElementByTagName(page.root(), Tag::Script), nullptr);
}

// The page after unwrapNoscriptImages, as body markup.
std::string unwrapped(std::string_view html) {
  Page page(html);
  Parser p = NewParser();
  p.unwrapNoscriptImages(page.root());
  return page.bodyHTML();
}

TEST(UnwrapNoscriptImages, DropsImagesWithoutAnySource) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<img alt=x>", ""},
      {"<img data-lazy=photo.JPG>", "<img data-lazy=\"photo.JPG\">"},
      {"<img src=''>", "<img src=\"\">"},
      {"<img data-srcset=a>", "<img data-srcset=\"a\">"},
      {"<img data-original='x.gif'>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(unwrapped(c.in), c.out) << c.in;
}

TEST(UnwrapNoscriptImages, BringsImagesBackFromNoscript) {
  // (A noscript keeps its markup as text, and the serializer writes that text as it is.)
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      // a placeholder followed by its noscript: the real image takes its place
      {"<img src=blank.gif><noscript><img src=real.jpg></noscript>",
       "<img src=\"real.jpg\" data-old-src=\"blank.gif\"><noscript><img src=real.jpg></noscript>"},
      // same value: nothing carried over; other image-like values keep their keys
      {"<img src=real.jpg data-x=a.png alt=x><noscript><img src=real.jpg></noscript>",
       "<img src=\"real.jpg\" data-x=\"a.png\"><noscript><img src=real.jpg></noscript>"},
      // the placeholder wrapped in an element, text and comments in between
      {"<span><img src=blank.gif></span> x <!--c--><noscript><img srcset=r.jpg></noscript>",
       "<img srcset=\"r.jpg\" src=\"blank.gif\"> x <!--c--><noscript><img srcset=r.jpg></noscript>"},
      // the new body's element replaces the placeholder whole
      {"<img src=b.gif><noscript><a href=x><img src=r.jpg></a></noscript>",
       "<a href=\"x\"><img src=\"r.jpg\" data-old-src=\"b.gif\"></a><noscript><a href=x><img src=r.jpg></a></noscript>"},
      // a lone noscript becomes its image
      {"<p>a</p><noscript><img src=r.jpg></noscript>", "<p>a</p><img src=\"r.jpg\">"},
      {"<body><noscript><picture><img src=r.jpg></picture></noscript>", "<img src=\"r.jpg\">"},
      // the previous element is no single image
      {"<p><img src=a.jpg>x</p><noscript><img src=r.jpg></noscript>",
       "<p><img src=\"a.jpg\">x</p><img src=\"r.jpg\">"},
      // a tracking pixel, or an image with text, stays hidden in its noscript
      {"<body><noscript><img src=t.gif width=1 height=1></noscript>",
       "<noscript><img src=t.gif width=1 height=1></noscript>"},
      {"<body><noscript><img src=t.gif width=1 height=2></noscript>", "<img src=\"t.gif\" width=\"1\" height=\"2\">"},
      {"<body><noscript><img src=r.jpg> caption</noscript>", "<noscript><img src=r.jpg> caption</noscript>"},
      {"<body><noscript><p>no image</p></noscript>", "<noscript><p>no image</p></noscript>"},
      // the image tag in any case, and "image", which the parser reads as "img"
      {"<body><noscript><IMG SRC=r.jpg></noscript>", "<img src=\"r.jpg\">"},
      {"<body><noscript><iMaGe src=r.jpg></noscript>", "<img src=\"r.jpg\">"},
      {"<body><noscript>&lt;img src=r.jpg></noscript>", "<noscript>&lt;img src=r.jpg></noscript>"},
  };
  for (const auto& c : cases) EXPECT_EQ(unwrapped(c.in), c.out) << c.in;
}

TEST(TreeHelpers, FindRemoveAndRename) {
  Page page("<div id=a><p id=b><span id=c></span></p><span id=d></span></div><p id=e></p>");
  Node* a = page.byId("a");
  std::vector<Node*> all = getAllNodesWithTag(a, {Tag::Span, Tag::P});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->attr("id"), "c");
  EXPECT_EQ(all[1]->attr("id"), "d");
  EXPECT_EQ(all[2]->attr("id"), "b");
  // A tag named twice fills each of its lists; a non-interned name is Tag::Other.
  std::vector<Node*> twice = getAllNodesWithTag(a, {Tag::P, Tag::Span, Tag::P});
  ASSERT_EQ(twice.size(), 4u);
  EXPECT_EQ(twice[0], twice[3]);
  EXPECT_EQ(twice[1]->attr("id"), "c");
  Page custom("<div id=r><x-a id=s></x-a><p id=t></p><x-b id=u></x-b></div>");
  std::vector<Node*> other = getAllNodesWithTag(custom.byId("r"), {Tag::Other, Tag::P});
  ASSERT_EQ(other.size(), 3u);
  EXPECT_EQ(other[0]->attr("id"), "s");
  EXPECT_EQ(other[1]->attr("id"), "u");
  EXPECT_EQ(other[2]->attr("id"), "t");
  EXPECT_EQ(getElementByTagName(page.byId("b"), Tag::P), nullptr);  // never the node itself
  EXPECT_EQ(getElementByTagName(page.root(), Tag::P), page.byId("b"));

  // Last to first: the span inside b is judged while b is still in place.
  std::vector<std::string> judged;
  removeNodes(all, [&](Node* n) {
    judged.emplace_back(n->attr("id"));
    return n->attr("id") != "d";
  });
  EXPECT_EQ(judged, (std::vector<std::string>{"b", "d", "c"}));
  EXPECT_EQ(page.bodyHTML(), "<div id=\"a\"><span id=\"d\"></span></div><p id=\"e\"></p>");

  replaceNodeTags({page.byId("d"), page.byId("e")}, Tag::Em);
  EXPECT_EQ(page.bodyHTML(), "<div id=\"a\"><em id=\"d\"></em></div><em id=\"e\"></em>");
}

TEST(TreeHelpers, NextNodeAndSingleImage) {
  Page page(
      "<div id=t> <!--c-->\n<b id=b></b></div><div id=u> </div>"
      "<div id=i1><a><img></a></div><div id=i2><a><img></a> x</div><div id=i3><img><img></div>");
  EXPECT_EQ(nextNode(page.byId("t")->firstChild), page.byId("b"));
  EXPECT_EQ(nextNode(page.byId("u")->firstChild), nullptr);
  EXPECT_EQ(nextNode(nullptr), nullptr);
  EXPECT_TRUE(isSingleImage(page.byId("i1")));
  EXPECT_FALSE(isSingleImage(page.byId("i2")));
  EXPECT_FALSE(isSingleImage(page.byId("i3")));
}

}  // namespace
}  // namespace lucidra
