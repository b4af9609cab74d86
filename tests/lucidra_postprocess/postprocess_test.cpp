/*
 * Tests the post-processing passes on an extracted content root: making link and media URLs
 * absolute, unwrapping javascript: links, collapsing nested div and section wrappers, pruning
 * classes, and postProcessContent, which runs them together. Each test builds a Content fixture
 * and runs a pass on its root. The fixture parses markup inside a body, finds the div with id
 * root, detaches it and points the parser at the document and page URL. Results are compared as
 * serialized HTML. The srcset rewrite is also checked against an RE2 reference model on random
 * lists.
 */
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <vector>

#include "lucidra/parser.h"
#include "platform/html/parser.h"
#include "platform/html/serializer.h"

namespace lucidra {
namespace {

using platform::html::Node;

// A content root as extraction hands it over: a detached container parsed from markup.
struct Content {
  // The default page URL lies two directories deep and has a query, so relative references
  // exercise dot-segment removal and query replacement.
  explicit Content(std::string_view inner, std::string_view pageURL = "http://example.com/blog/post/index.html?x=1")
      : doc(platform::html::parseDocument("<body><div id=\"root\">" + std::string(inner) + "</div></body>")) {
    // The parser is pointed at the parsed document and its arena before any pass runs.
    parser.run.doc = doc.root;
    parser.run.docArena = doc.arena;
    // An empty pageURL leaves documentURL unset, which the WithoutPageURLNothingChanges test
    // relies on.
    if (!pageURL.empty()) parser.run.documentURL = platform::url::parse(pageURL).value();
    // Walks the whole tree in document order. If several elements had id root the last would win,
    // but the markup places only one.
    for (Node* n = doc.root; n; n = platform::html::nextInTree(n, doc.root)) {
      if (n->isElement() && n->attr("id") == "root") root = n;
    }
    // After detaching, the root has no parent. A wrapper must have a parent to be collapsed or
    // removed, so this keeps the root in place.
    platform::html::detach(root);
  }
  // Inner HTML leaves the root's own tag out of the comparison.
  std::string html() const { return platform::html::innerHTML(root); }

  platform::html::Document doc;
  Parser parser;
  Node* root = nullptr;
};

// Empty, fragment-only and data: references come back as given. Protocol-relative ones take the
// base's scheme. Absolute references in any scheme are returned unchanged, even with dot segments,
// spaces or upper-case schemes. Malformed references and a null base also leave the reference as
// it is.
TEST(ToAbsoluteURI, Rule) {
  auto base = platform::url::parse("http://example.com/blog/post/index.html?x=1").value();
  auto secure = platform::url::parse("https://example.com/a/b").value();
  struct Case {
    std::string ref;
    const platform::url::URL* base;
    std::string want;
  };
  // Relative paths resolve against the base directory with dot segments removed. For example,
  // ../img/a.png against /blog/post/index.html drops the file name and one directory, giving
  // /blog/img/a.png. Extra .. segments stop at the root, and spaces and non-ASCII bytes in a
  // resolved path are percent-encoded.
  const std::vector<Case> cases = {
      {"", &base, ""},
      {"#top", &base, "#top"},
      {"data:image/png;base64,AAAA", &base, "data:image/png;base64,AAAA"},
      {"//cdn.example.org/a b.png", &base, "http://cdn.example.org/a b.png"},
      {"//cdn.example.org/x", &secure, "https://cdn.example.org/x"},
      {"http://other.com/x/../y z", &base, "http://other.com/x/../y z"},
      {"HTTPS://other.com/x/../y", &base, "HTTPS://other.com/x/../y"},
      {"img/a.png", &base, "http://example.com/blog/post/img/a.png"},
      {"../img/a.png", &base, "http://example.com/blog/img/a.png"},
      {"./../../../../a.png", &base, "http://example.com/a.png"},
      {"/a/./b/../c", &base, "http://example.com/a/c"},
      {"?page=2", &base, "http://example.com/blog/post/index.html?page=2"},
      {"a b/\xC3\xA9.png", &base, "http://example.com/blog/post/a%20b/%C3%A9.png"},
      {"mailto:someone@example.com", &base, "mailto:someone@example.com"},
      {"ftp://files.example.com/f", &base, "ftp://files.example.com/f"},
      {"%zz", &base, "%zz"},
      {"a\x01.png", &base, "a\x01.png"},
      {"img/a.png", nullptr, "img/a.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toAbsoluteURI(c.ref, c.base), c.want) << c.ref;
  }
}

// Only the relative href changes. The fragment, the empty value, the absolute URL and a scheme
// that merely starts with javascript stay byte for byte.
TEST(FixRelativeURIs, Links) {
  Content c(R"(<a id="rel" href="../other.html">x</a>)"
            R"(<a id="frag" href="#sec">x</a>)"
            R"(<a id="empty" href="">x</a>)"
            R"(<a id="abs" href="https://elsewhere.org/p">x</a>)"
            R"(<a id="notscript" href="javascriptx:1">x</a>)");
  c.parser.fixRelativeURIs(c.root);
  EXPECT_EQ(c.html(),
            R"(<a id="rel" href="http://example.com/blog/other.html">x</a>)"
            R"(<a id="frag" href="#sec">x</a>)"
            R"(<a id="empty" href="">x</a>)"
            R"(<a id="abs" href="https://elsewhere.org/p">x</a>)"
            R"(<a id="notscript" href="javascriptx:1">x</a>)");
}

// A javascript: scheme in any case, after leading spaces or control bytes or with a tab or newline
// inside it, gets the link unwrapped. A space inside the word, text before it, or a missing colon
// keep the link.
TEST(FixRelativeURIs, ScriptLinksAreUnwrapped) {
  struct Case {
    std::string href;
    bool unwrapped;
  };
  const std::vector<Case> cases = {
      {"javascript:void(0)", true},
      {"JavaScript:alert(1)", true},
      {"JAVASCRIPT:alert(1)", true},
      {"   javascript:alert(1)", true},
      {"\x01\x1f javascript:alert(1)", true},
      {"\tjava\nscript:alert(1)", true},
      {"javascript", false},
      {"java script:alert(1)", false},
      {"x javascript:alert(1)", false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.href);
    // A fresh fixture for each case, because unwrapping changes the tree.
    Content c(R"(<p>before <a class="k">label</a> after</p>)");
    Node* link = platform::html::firstElementByTag(c.root, platform::html::Tag::A);
    // Set after parsing so the href bytes, control characters included, reach the pass exactly as
    // written.
    link->setAttr("href", tc.href);
    c.parser.fixRelativeURIs(c.root);
    if (tc.unwrapped) {
      EXPECT_EQ(c.html(), "<p>before label after</p>");
    } else {
      // Only the part up to href= is checked, because the kept value may have been resolved
      // against the page URL.
      EXPECT_NE(c.html().find("<a class=\"k\" href="), std::string::npos) << c.html();
    }
  }

  // Unlike the text-only label above, a link holding an image and text, and an empty link, each
  // become a bare span without the link's attributes. The image inside is still resolved.
  Content nested(R"x(<a href="javascript:go()" class="c"><img src="i.png">text</a><a href="javascript:x"></a>)x");
  nested.parser.fixRelativeURIs(nested.root);
  EXPECT_EQ(nested.html(), R"(<span><img src="http://example.com/blog/post/i.png">text</span><span></span>)");
}

// Covers src on img, source, figure and audio, the video poster, and srcset on img and source.
// Each srcset candidate URL is resolved on its own, and its descriptor and surrounding white space
// are kept.
TEST(FixRelativeURIs, Media) {
  Content c(R"(<img src="//cdn.example.org/a.png">)"
            R"(<img src="data:image/gif;base64,R0lG">)"
            R"(<img src="http://example.com/./x.png">)"
            R"(<img src="a/b.png" srcset="a.jpg 1x, b/c.jpg 2.5x">)"
            R"(<img srcset="a.jpg,b.jpg 2x">)"
            R"(<img srcset=" s.jpg 100w ,  t.jpg  ">)"
            R"(<video poster="poster.jpg"><source src="../v.mp4"></video>)"
            R"(<picture><source srcset="/p.webp"></picture>)"
            R"(<figure src="f.png"></figure><audio src="s.mp3"></audio>)");
  c.parser.fixRelativeURIs(c.root);
  // In a.jpg,b.jpg 2x there is no space after the comma, so the whole a.jpg,b.jpg is one non-space
  // run and only its front gains the prefix.
  const std::string p = "http://example.com/blog/post/";
  EXPECT_EQ(c.html(),
            R"(<img src="http://cdn.example.org/a.png">)"
            R"(<img src="data:image/gif;base64,R0lG">)"
            R"(<img src="http://example.com/./x.png">)"
            "<img src=\"" + p + "a/b.png\" srcset=\"" + p + "a.jpg 1x, " + p + "b/c.jpg 2.5x\">"
            "<img srcset=\"" + p + "a.jpg,b.jpg 2x\">"
            "<img srcset=\" " + p + "s.jpg 100w ,  " + p + "t.jpg  \">"
            "<video poster=\"" + p + "poster.jpg\"><source src=\"http://example.com/blog/v.mp4\"></video>"
            "<picture><source srcset=\"http://example.com/p.webp\"></picture>"
            "<figure src=\"" + p + "f.png\"></figure><audio src=\"" + p + "s.mp3\"></audio>");
}

// The srcset lists are rewritten without the pattern engine for valid UTF-8: the result must
// be what the srcset-candidate pattern gives, on random lists built from the characters the
// pattern cares about (white space, digits, dots, descriptor letters, commas, a multi-byte
// letter and, for the fallback, bytes that are not UTF-8).
TEST(FixRelativeURIs, SrcsetAgreesWithThePattern) {
  // Group 1 is the URL, group 2 the optional descriptor (x or w in either case, thanks to (?i)),
  // and group 3 the white space plus the comma or end that closes the candidate.
  const re2::RE2 candidate(R"re((?i)(\S+)(\s+[\d.]+[xw])?(\s*(?:,|$)))re");
  const auto base = platform::url::parse("http://example.com/blog/post/index.html?x=1").value();
  // Rebuilds the list as the pattern would. Text between matches is copied, each match is emitted
  // as its absolute group 1 followed by groups 2 and 3, and whatever follows the last match is
  // copied.
  const auto reference = [&](std::string_view s) {
    std::string out;
    size_t pos = 0;
    re2::StringPiece text(s.data(), s.size()), g[4];
    // \S+ needs at least one byte, so every match consumes input and pos always advances.
    while (pos < s.size() && candidate.Match(text, pos, s.size(), re2::RE2::UNANCHORED, g, 4)) {
      // The match start is taken as an offset into s from the data pointer of group 0.
      const size_t start = static_cast<size_t>(g[0].data() - s.data());
      out.append(s.substr(pos, start - pos));
      out.append(toAbsoluteURI(std::string_view(g[1].data(), g[1].size()), &base));
      out.append(g[2].data(), g[2].size());
      out.append(g[3].data(), g[3].size());
      pos = start + g[0].size();
    }
    out.append(s.substr(pos));
    return out;
  };
  const std::vector<std::string> pieces = {"a", "b/c.jpg", " ", "  ", "\t", "\n", "\f", "\r", "\v", ",", ", ",
                                           "1", "2.5", ".", "x", "W", "w", "X", "y", "\xC3\xA9", "/p", "#f"};
  // In one list out of ten, one of these bytes is inserted at a random offset, which can fall
  // inside a multi-byte piece.
  const std::vector<std::string> invalid = {"\xFF", "\xC3", "\x80"};
  // A single img is reused. Each round overwrites its srcset, and since it has no src, nothing
  // else changes.
  Content c(R"(<img>)");
  Node* img = platform::html::firstElementByTag(c.root, platform::html::Tag::Img);
  uint32_t seed = 12345;
  // A linear congruential step that wraps modulo 2^32. The low 8 bits, which cycle with short
  // periods in such a generator, are dropped before taking the modulo.
  const auto rnd = [&seed](size_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<size_t>((seed >> 8) % n);
  };
  for (int round = 0; round < 20000; ++round) {
    std::string srcset;
    // Each list has between 1 and 12 pieces.
    const size_t len = 1 + rnd(12);
    for (size_t i = 0; i < len; ++i) srcset += pieces[rnd(pieces.size())];
    if (round % 10 == 0) srcset.insert(rnd(srcset.size() + 1), invalid[rnd(invalid.size())]);
    img->setAttr("srcset", srcset);
    c.parser.fixRelativeURIs(c.root);
    ASSERT_EQ(img->attr("srcset"), reference(srcset)) << "srcset: '" << srcset << "'";
  }
}

// Without a page URL even the protocol-relative src stays as written.
TEST(FixRelativeURIs, WithoutPageURLNothingChanges) {
  const std::string markup = R"(<a href="a.html">a</a><img src="//cdn/x.png" srcset="y.png 2x">)";
  Content c(markup, "");
  c.parser.fixRelativeURIs(c.root);
  EXPECT_EQ(c.html(), markup);
}

// A div or section whose only content, white space aside, is one div or section is replaced by
// that child, which takes over the wrapper's attributes. Empty wrappers are removed. Text beside
// the child, or a non-wrapper child, keeps the wrapper. An id that starts with lucidra after
// trimming protects the element even when it is empty.
TEST(SimplifyNestedElements, Wrappers) {
  struct Case {
    std::string name, in, want;
  };
  // Trace of the chain case: a=1 is carried onto the section, giving b=2 a=1. Then b=2 is appended
  // to the inner div and a=1 overwrites a=3 in place, giving a=1 c=4 b=2. A br, an hr and white
  // space count as empty, but a span does not.
  const std::vector<Case> cases = {
      {"single div wrapper, outer class wins", R"(<div class="outer" data-x="1"><div class="inner"><p>t</p></div></div>)",
       R"(<div class="outer" data-x="1"><p>t</p></div>)"},
      {"section with id wrapping a div", R"(<section id="s"><div><p>t</p></div></section>)",
       R"(<div id="s"><p>t</p></div>)"},
      {"chain collapses into the innermost", R"(<div a="1"><section b="2"><div a="3" c="4"><p>t</p></div></section></div>)",
       R"(<div a="1" c="4" b="2"><p>t</p></div>)"},
      {"whitespace around the only child", "<div>\n  <div><p>t</p></div>\n</div>", "<div><p>t</p></div>"},
      {"text beside the child keeps the wrapper", R"(<div>x<div><p>t</p></div></div>)",
       R"(<div>x<div><p>t</p></div></div>)"},
      {"only a paragraph inside", R"(<div><p>t</p></div>)", R"(<div><p>t</p></div>)"},
      {"empty wrappers go", "<p>t</p><div> <br> <hr> </div><section></section><div><br><span></span></div>",
       "<p>t</p><div><br><span></span></div>"},
      {"page wrapper is kept", R"(<div id="lucidra-page-1" class="page"><div><p>t</p></div></div><div id=" lucidra-x"></div>)",
       R"(<div id="lucidra-page-1" class="page"><div><p>t</p></div></div><div id=" lucidra-x"></div>)"},
      {"empty page wrapper is kept", R"(<div id="lucidra-page-1"></div>)", R"(<div id="lucidra-page-1"></div>)"},
      {"emptied after collapse", R"(<div><div> </div></div><p>t</p>)", "<p>t</p>"},
  };
  // Each case parses its own fixture.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Content c(tc.in);
    c.parser.simplifyNestedElements(c.root);
    EXPECT_EQ(c.html(), tc.want);
  }
}

// Having no parent, the root is never a candidate. It keeps its single div child, and it stays
// when it is empty.
TEST(SimplifyNestedElements, RootIsNeverReplacedOrRemoved) {
  Content single(R"(<div><p>t</p></div>)");
  Node* root = single.root;
  single.parser.simplifyNestedElements(root);
  EXPECT_EQ(platform::html::outerHTML(root), R"(<div id="root"><div><p>t</p></div></div>)");

  Content empty("");
  empty.parser.simplifyNestedElements(empty.root);
  EXPECT_EQ(platform::html::outerHTML(empty.root), R"(<div id="root"></div>)");
}

// 50000 nested divs around one paragraph must fold into one div under the root. A recursive walk
// could exhaust the stack at this depth.
TEST(SimplifyNestedElements, DeepChainWithoutRecursion) {
  Content c("");
  platform::html::Arena& arena = *c.root->arena();
  Node* cur = c.root;
  for (int i = 0; i < 50000; ++i) {
    Node* d = platform::html::createElement(arena, platform::html::Tag::Div);
    platform::html::appendChild(cur, d);
    cur = d;
  }
  Node* p = platform::html::createElement(arena, platform::html::Tag::P);
  platform::html::appendChild(p, platform::html::createText(arena, "t"));
  platform::html::appendChild(cur, p);
  c.parser.simplifyNestedElements(c.root);
  EXPECT_EQ(c.html(), "<div><p>t</p></div>");
}

// Class lists are split on spaces, tabs and newlines. By default only page survives, compared
// case-sensitively and keeping duplicates. An attribute left empty is removed, and descendants are
// cleaned too.
TEST(CleanClasses, PreservedOnly) {
  struct Case {
    std::string in, want;
  };
  const std::vector<Case> cases = {
      {R"(<p class="page other">t</p>)", R"(<p class="page">t</p>)"},
      {R"(<p class="a b">t</p>)", "<p>t</p>"},
      {"<p class=\" x\tpage\n page y \">t</p>", R"(<p class="page page">t</p>)"},
      {R"(<p class="Page">t</p>)", "<p>t</p>"},
      {R"(<p class="">t</p>)", "<p>t</p>"},
      {R"(<div class="x"><span class="page y"><b class="z">t</b></span></div>)",
       R"(<div><span class="page"><b>t</b></span></div>)"},
  };
  for (const auto& tc : cases) {
    Content c(tc.in);
    c.parser.cleanClasses(c.root);
    EXPECT_EQ(c.html(), tc.want) << tc.in;
  }

  // Setting PreservedClasses replaces the default set, so page is dropped, and the root's own
  // class list is cleaned as well.
  Content custom(R"(<p class="keep page drop">t</p>)");
  custom.parser.options.PreservedClasses = {"keep", "drop"};
  custom.root->setAttr("class", "drop root");
  custom.parser.cleanClasses(custom.root);
  EXPECT_EQ(platform::html::outerHTML(custom.root), R"(<div id="root" class="drop"><p class="keep drop">t</p></div>)");
}

// The combined run resolves the link, collapses the wrap/inner chain into a bare div, prunes
// classes, and strips the data-lucidra-score and data-lucidra-table marks, the root's included.
// The lucidra-page-1 wrapper is kept, and the tbody comes from parsing the table markup.
TEST(PostProcessContent, AllPasses) {
  Content c(R"(<div id="lucidra-page-1" class="page" data-lucidra-score="1.0000">)"
            R"(<div class="wrap" data-lucidra-score="2.5000"><div class="inner">)"
            R"(<p class="page lead"><a href="/x">x</a></p><table data-lucidra-table="true"><tr><td>1</td></tr></table>)"
            R"(</div></div></div>)");
  c.root->setAttr("data-lucidra-score", "3.0000");
  c.parser.postProcessContent(c.root);
  EXPECT_EQ(platform::html::outerHTML(c.root),
            R"(<div id="root"><div id="lucidra-page-1" class="page"><div>)"
            R"(<p class="page"><a href="http://example.com/x">x</a></p><table><tbody><tr><td>1</td></tr></tbody></table>)"
            R"(</div></div></div>)");
}

// KeepAllClasses skips class pruning, while the score mark is still stripped.
TEST(PostProcessContent, KeepAllClasses) {
  Content c(R"(<p class="lead x" data-lucidra-score="1.0000">t</p>)");
  c.parser.options.KeepAllClasses = true;
  c.parser.postProcessContent(c.root);
  EXPECT_EQ(c.html(), R"(<p class="lead x">t</p>)");
}

}  // namespace
}  // namespace lucidra
