#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "lucidra/class_names.h"
#include "lucidra/parser.h"
#include "lucidra/text_measures.h"
#include "tests/lucidra_scoring/page_fixture.h"

namespace lucidra {
namespace {

using platform::html::appendChild;
using platform::html::createElement;
using platform::html::createText;
using testing::Page;

// A div holding the given text nodes side by side (the parser would merge them).
struct TextNodes {
  platform::html::Arena arena;
  Node* div = createElement(arena, Tag::Div);
  explicit TextNodes(std::initializer_list<std::string_view> texts) {
    for (auto t : texts) appendChild(div, createText(arena, t));
  }
};

TEST(CountCharsAndCommas, CountsAcrossTextNodes) {
  struct {
    std::initializer_list<std::string_view> texts;
    int64_t chars, commas;
  } cases[] = {
      {{"  a  b  "}, 3, 0},
      {{"a\n\n\tb"}, 3, 0},
      {{"a", "b"}, 2, 0},
      {{"a ", " b"}, 3, 0},
      {{"a", " ", "b"}, 3, 0},
      {{" \t\n\u3000"}, 0, 0},
      {{"\u00e9"}, 1, 0},
      {{"x,\uff0c\u060c"}, 4, 3},
      {{"a\u3001b"}, 3, 0},
      {{"\xff\xfe"}, 2, 0},  // each stray byte is one character
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    TextNodes t(c.texts);
    CharsAndCommas got = countCharsAndCommas(t.div);
    EXPECT_EQ(got.chars, c.chars);
    EXPECT_EQ(got.commas, c.commas);
  }
}

// The sixteen-byte path of measureText against feeding code points one at a time: texts
// built from pieces that sit on and across the block edges and in the overlapping last
// block (whitespace runs, commas, a code point split between two blocks, truncated
// sequences, overlong forms, surrogates, stray bytes), each also continued after a prefix.
TEST(MeasureText, MatchesACounterFedCodePointByCodePoint) {
  const std::string_view pieces[] = {"a", " ", "\t\n", ",", "word", "\u00a0", "\u3000", "\uff0c",
                                     "\u00e9", "\xff", "                ", "abcdefghijklmnop",
                                     "\U0001F600", "\xe2\x80", "\x80",
                                     // two- and three-byte forms: spaces, a comma, invalid ones
                                     "\u0085", "\u2009", "\u060c", "\xe0\x80\x80", "\xed\xa0\x80", "\xc1\xbf"};
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = static_cast<int>(next() % 24);
    for (int k = 0; k < count; ++k) text += pieces[next() % std::size(pieces)];
    CharCounter expected;
    int64_t expectedCommas = 0;
    bool expectedLead = false;
    for (size_t i = 0; i < text.size();) {
      char32_t c = readRune(text, i, Invalid::kEachByte);
      if (!expected.seenNonSpace && isUnicodeSpace(c)) expectedLead = true;
      if (isComma(c)) ++expectedCommas;
      expected.Count(c);
    }
    int64_t commas = 0;
    const TextSeg seg = measureText(text, commas);
    SCOPED_TRACE(text);
    EXPECT_EQ(seg.total, expected.Total);
    EXPECT_EQ(seg.seen, expected.seenNonSpace);
    EXPECT_EQ(seg.lead, expectedLead);
    EXPECT_EQ(seg.trail, expected.lastCharWasSpace);
    EXPECT_EQ(commas, expectedCommas);
    // After a prefix that left the counter in each state, the segment continues it as the
    // code points would.
    for (std::string_view prefix : {"", " ", "x", "x "}) {
      CharCounter byRune, bySeg;
      for (char c : prefix) {
        byRune.Count(static_cast<unsigned char>(c));
        bySeg.Count(static_cast<unsigned char>(c));
      }
      for (size_t i = 0; i < text.size();) byRune.Count(readRune(text, i, Invalid::kEachByte));
      bySeg.add(seg);
      EXPECT_EQ(bySeg.Total, byRune.Total);
      EXPECT_EQ(bySeg.lastCharWasSpace, byRune.lastCharWasSpace);
      EXPECT_EQ(bySeg.seenNonSpace, byRune.seenNonSpace);
    }
  }
}

TEST(CountCharsAndCommas, IgnoresCommentsAndCountsScriptText) {
  Page page("<div id=t>ab<!-- ,,,, --><span>c,d</span><script>x,y</script></div>");
  CharsAndCommas got = countCharsAndCommas(page.byId("t"));
  EXPECT_EQ(got.chars, 8);
  EXPECT_EQ(got.commas, 2);
}

TEST(Whitespace, TrimAndNormalize) {
  EXPECT_EQ(trimUnicodeSpace("\u00a0 a b\u3000\n"), "a b");
  EXPECT_EQ(trimUnicodeSpace("\u2029"), "");
  EXPECT_EQ(trimUnicodeSpace("a\x85"), "a\x85");  // a stray byte is not U+0085
  EXPECT_EQ(trimUnicodeSpace("\u200ba\u200b"), "\u200ba\u200b");  // zero width space is no space
  EXPECT_EQ(normalizeWhitespace("  a \t b\u00a0\u00a0c\n"), "a b\u00a0\u00a0c");
  EXPECT_TRUE(hasContent(" x "));
  EXPECT_FALSE(hasContent(" \u00a0\u2003 "));
  // Long indentation runs, with the content (or a non-ASCII space) at every offset.
  for (size_t at = 0; at < 40; ++at) {
    const std::string run(at, ' ');
    const std::string tail = std::string(7, '\t') + "\n\r\v\f";
    EXPECT_TRUE(hasContent(run + "x" + tail)) << at;
    EXPECT_TRUE(hasContent(run + "\x7f" + tail)) << at;
    EXPECT_TRUE(hasContent(run + "\u200b" + tail)) << at;  // zero width space is content
    EXPECT_FALSE(hasContent(run + "\u00a0" + tail)) << at;
    EXPECT_FALSE(hasContent(run + tail)) << at;
  }
}

// The sixteen-byte test for an already collapsed class list against its definition:
// printable ASCII words with single spaces between them, on texts of every length around
// the block edges.
TEST(Whitespace, CollapsedASCIIMatchesItsDefinition) {
  const char alphabet[] = {'a', 'a', 'a', ' ', ' ', '\t', '\x7f', '\x80', '\n'};
  uint32_t seed = 99;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int round = 0; round < 20000; ++round) {
    std::string text(next() % 60, 'a');
    const int changes = static_cast<int>(next() % 4);
    for (int k = 0; k < changes && !text.empty(); ++k) text[next() % text.size()] = alphabet[next() % 9];
    std::string collapsed;
    appendCollapsed(text, collapsed);
    const bool plainASCII = std::all_of(text.begin(), text.end(), [](char c) {
      return static_cast<unsigned char>(c) >= ' ' && static_cast<unsigned char>(c) < 0x80;
    });
    EXPECT_EQ(isCollapsedASCII(text), plainASCII && collapsed == text) << '"' << text << '"';
  }
}

TEST(InnerText, TrimsOrNormalizes) {
  Parser p = NewParser();
  Page page("<div id=t>\n  Hello <b>big</b>\n\n world  </div>");
  EXPECT_EQ(p.getInnerText(page.byId("t"), false), "Hello big\n\n world");
  EXPECT_EQ(p.getInnerText(page.byId("t"), true), "Hello big world");
}

TEST(LinkDensity, WeighsLinksByTheirOwnCounters) {
  struct {
    const char* markup;
    double density;
  } cases[] = {
      {"<p id=t><a href='#top'>abcd</a></p>", 0.3},
      {"<p id=t><a href='  #top '>abcd</a></p>", 0.3},
      {"<p id=t><a href='#'>abcd</a></p>", 1},
      {"<p id=t><a>abcd</a></p>", 1},
      {"<p id=t></p>", 0},
      {"<p id=t><a href=x></a></p>", 0},
      {"<p id=t>abcd <a href=x>efghi</a></p>", 0.5},  // 10 characters, 5 in the link
      {"<a id=t href=x>link text</a>", 1},
      {"<a id=t href='#x'>link text</a>", 0.3},
      // the link collapses its own leading space: "x " + "y" is 3 of 3
      {"<p id=t>x <a href=u> y</a></p>", 1.0 / 3},
      // an anchor deeper down still counts for the element
      {"<div id=t>ab<span><a href=u>cd</a></span>ef</div>", 2.0 / 6},
  };
  Parser p = NewParser();
  for (const auto& c : cases) {
    Page page(c.markup);
    EXPECT_NEAR(p.getLinkDensity(page.byId("t")), c.density, 1e-12) << c.markup;
  }
}

TEST(LinkDensity, NestedAnchorsCountTheirTextOnceInTheInnermost) {
  // The HTML parser never nests anchors, so build it by hand: a(b a#(cd) e)
  platform::html::Arena arena;
  Node* p = createElement(arena, Tag::P);
  Node* outer = createElement(arena, Tag::A);
  outer->setAttr("href", "x");
  Node* inner = createElement(arena, Tag::A);
  inner->setAttr("href", "#in");
  appendChild(p, createText(arena, "1234"));
  appendChild(p, outer);
  appendChild(outer, createText(arena, "b"));
  appendChild(outer, inner);
  appendChild(inner, createText(arena, "cd"));
  appendChild(outer, createText(arena, "e"));
  Parser parser = NewParser();
  // total 8; outer counts "b" and "e" (2) at 1, inner "cd" (2) at 0.3
  EXPECT_NEAR(parser.getLinkDensity(p), (2 + 2 * 0.3) / 8, 1e-12);
}

TEST(Visibility, StyleHiddenAndAriaHidden) {
  struct {
    const char* markup;
    bool visible;
  } cases[] = {
      {"<div id=t style='DISPLAY : None'></div>", false},
      {"<div id=t style='color:red;display:\nnone'></div>", false},
      {"<div id=t style='display:block'></div>", true},
      {"<div id=t style='visibility: hidden'></div>", false},
      {"<div id=t style='visibility: collapse'></div>", true},
      {"<div id=t hidden></div>", false},
      {"<div id=t aria-hidden=true></div>", false},
      {"<div id=t aria-hidden=true class='x fallback-image'></div>", true},
      {"<div id=t aria-hidden=True></div>", true},
      {"<div id=t aria-hidden=' true'></div>", true},
      {"<div id=t></div>", true},
  };
  Parser p = NewParser();
  for (const auto& c : cases) {
    Page page(c.markup);
    EXPECT_EQ(p.isProbablyVisible(page.byId("t")), c.visible) << c.markup;
  }
  // The hiding words at every offset of short and long styles, in mixed case, and words
  // that only start like them.
  for (size_t at = 0; at < 40; ++at) {
    const std::string pad(at, 'n');
    for (const char* tail : {"", ";", "; color: red; margin: 0 auto; padding: 1px 2px"}) {
      EXPECT_FALSE(p.isProbablyVisible(pad + ";display:nOnE" + tail, false, "", "")) << at << tail;
      EXPECT_FALSE(p.isProbablyVisible(pad + ";Visibility: HIDDEN" + tail, false, "", "")) << at << tail;
      EXPECT_TRUE(p.isProbablyVisible(pad + ";display:non" + tail, false, "", "")) << at << tail;
      EXPECT_TRUE(p.isProbablyVisible(pad + ";visibility:hidde" + tail, false, "", "")) << at << tail;
    }
  }
}

TEST(Structure, PhrasingContent) {
  struct {
    const char* markup;
    bool deep, phrasing;
  } cases[] = {
      {"<a id=t href=x><div>x</div></a>", false, true},
      {"<a id=t href=x><div>x</div></a>", true, false},
      {"<span id=t><b>x</b><!--c--> y</span>", true, true},
      {"<span id=t><svg><foreignObject><div></div></foreignObject></svg></span>", true, true},
      {"<span id=t><math><mi>x</mi></math></span>", true, true},
      {"<picture id=t></picture>", false, false},
      {"<video id=t></video>", false, false},
      {"<section id=t></section>", false, false},
  };
  Parser p = NewParser();
  for (const auto& c : cases) {
    Page page(c.markup);
    EXPECT_EQ(p.isPhrasingContent(page.byId("t"), c.deep), c.phrasing) << c.markup << " deep=" << c.deep;
  }
  Page page("<div id=t>text<!--c--></div>");
  EXPECT_TRUE(p.isPhrasingContent(page.byId("t")->firstChild, true));
  EXPECT_TRUE(p.isPhrasingContent(page.byId("t")->lastChild(), false));
}

TEST(Structure, WrappersEmptyElementsAndBlocks) {
  struct {
    const char* markup;
    bool singleP, withoutContent, childBlock;
  } cases[] = {
      {"<div id=t> <!--c--><p>x</p> </div>", true, false, true},
      {"<div id=t>x<p>y</p></div>", false, false, true},
      {"<div id=t><p></p><p></p></div>", false, false, true},
      {"<div id=t></div>", false, true, false},
      {"<div id=t> <br><hr><!--c--> </div>", false, true, false},
      {"<div id=t><span></span></div>", false, false, false},
      {"<div id=t><span><p>x</p></span></div>", false, false, true},
      {"<div id=t><span>a</span><a href=x>b</a></div>", false, false, false},
      {"<div id=t><span><img></span></div>", false, false, true},
  };
  Parser p = NewParser();
  for (const auto& c : cases) {
    Page page(c.markup);
    Node* t = page.byId("t");
    EXPECT_EQ(p.hasSingleTagInsideElement(t, Tag::P), c.singleP) << c.markup;
    EXPECT_EQ(p.isElementWithoutContent(t), c.withoutContent) << c.markup;
    EXPECT_EQ(p.hasChildBlockElement(t), c.childBlock) << c.markup;
  }
  Page page("<div id=t>x</div>");
  EXPECT_FALSE(p.isElementWithoutContent(page.byId("t")->firstChild));  // a text node
  EXPECT_TRUE(p.isWhitespace(platform::html::createText(*page.doc.arena, " \u00a0")));
  EXPECT_TRUE(p.isWhitespace(platform::html::createElement(*page.doc.arena, Tag::Br)));
  EXPECT_FALSE(p.isWhitespace(platform::html::createElement(*page.doc.arena, Tag::Hr)));
}

TEST(Measures, HandleAMillionLevelsWithoutRecursion) {
  platform::html::Arena arena;
  Node* top = createElement(arena, Tag::Div);
  Node* deepest = testing::nestedChain(arena, top, Tag::Span, 1'000'000);
  Node* link = createElement(arena, Tag::A);
  appendChild(deepest, link);
  appendChild(link, createText(arena, "a, b"));
  Parser p = NewParser();
  EXPECT_EQ(countCharsAndCommas(top).chars, 4);
  EXPECT_DOUBLE_EQ(p.getLinkDensity(top), 1);
  EXPECT_TRUE(hasTextContent(top));
  EXPECT_FALSE(p.hasChildBlockElement(top));
  EXPECT_TRUE(p.isPhrasingContent(top->firstChild, true));
  EXPECT_EQ(p.getInnerText(top, true), "a, b");
}

}  // namespace
}  // namespace lucidra
