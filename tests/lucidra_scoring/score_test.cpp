#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/fixed_point.h"
#include "lucidra/parser.h"
#include "lucidra/text_memo.h"
#include "tests/lucidra_scoring/page_fixture.h"

namespace lucidra {
namespace {

using testing::Page;

TEST(ContentScore, IsWrittenWithFourDecimalsRoundedHalfToEven) {
  struct {
    double value;
    const char* text;
  } cases[] = {
      {5, "5.0000"},           {1.0 / 3, "0.3333"},       {-2.5, "-2.5000"},
      {2.0 / 3, "0.6667"},     {0.03125, "0.0312"},       // exact half, even digit kept
      {0.09375, "0.0938"},     // exact half, odd digit rounded up
      {25.0 / 6, "4.1667"},    {1e20, "100000000000000000000.0000"}, {0, "0.0000"},
  };
  Parser p = NewParser();
  Page page("<div id=t></div>");
  Node* t = page.byId("t");
  for (const auto& c : cases) {
    p.setContentScore(t, c.value);
    EXPECT_EQ(t->attr("data-lucidra-score"), c.text) << c.value;
    EXPECT_EQ(p.getContentScore(t), std::stod(c.text)) << c.value;
  }
}

// The score text is written and read without the library's general conversions; both must
// agree with std::to_chars / std::from_chars bit for bit: values near ties, negative
// values that round to zero, tiny and subnormal values, and magnitudes up to where the
// direct path hands over to the library.
TEST(ContentScore, DirectConversionsAgreeWithTheLibrary) {
  std::vector<double> values = {0.0, -0.0, 0.00005, -0.00005, 0.00004999, 1e-300, -4.9e-324, 0.5, 1.00005,
                                123456789.00015, 9999999999.99995, -9999999999.99995, 1e10, 99999999999999.99, 1e14, -1e14, 1e15 + 0.3};
  uint64_t seed = 7;
  const auto next = [&seed] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull; };
  for (int i = 0; i < 20000; ++i) {
    const double scale = std::ldexp(1.0, static_cast<int>(next() >> 58) - 16);  // 2^-16 .. 2^47
    double v = static_cast<double>(next() >> 11) / 9007199254740992.0 * scale;
    if (i % 3 == 0) v = std::round(v * 20000) / 20000;  // on or next to a tie of the fifth decimal
    if (i % 5 == 0) v = std::round(v * 10000) / 10000;  // on or next to four decimals
    values.push_back(i % 2 ? -v : v);
  }
  for (double v : values) {
    char mine[kFixed4Room], lib[kFixed4Room];
    const std::string_view got(mine, formatFixed4(v, mine));
    const std::string_view want(lib, std::to_chars(lib, lib + sizeof lib, v, std::chars_format::fixed, 4).ptr - lib);
    ASSERT_EQ(got, want) << v;
    double parsed = 0, expected = 0;
    std::from_chars(want.data(), want.data() + want.size(), expected);
    // The score read back after storing v, as computed without the text.
    const double stored = Parser::storedScore(v);
    ASSERT_EQ(std::signbit(stored), std::signbit(expected)) << want;
    ASSERT_EQ(stored, expected) << want;
    if (parseFixed4(want, parsed)) {
      ASSERT_EQ(std::signbit(parsed), std::signbit(expected)) << want;
      ASSERT_EQ(parsed, expected) << want;
    } else {
      ASSERT_GT(want.size(), 16u) << want;  // only long texts take the library's path
    }
  }
  for (std::string_view other : {"", "-", ".0000", "1.000", "1.00000", "1,0000", "+1.0000", " 1.0000", "1.0000 ",
                                 "1234567890123.0000", "1.00a0"}) {
    double x = 42;
    EXPECT_FALSE(parseFixed4(other, x)) << other;
    EXPECT_EQ(x, 42);
  }
}

TEST(ContentScore, ReplacesTheFirstAttributeOrAppendsOne) {
  Parser p = NewParser();
  Page page("<div id=t class=x></div>");
  Node* t = page.byId("t");
  EXPECT_FALSE(p.hasContentScore(t));
  p.setContentScore(t, 1);
  p.setContentScore(t, 2);
  ASSERT_EQ(t->attrs().size(), 3u);
  EXPECT_EQ(t->attrs()[2].key, "data-lucidra-score");
  EXPECT_EQ(t->attrs()[2].value, "2.0000");
}

TEST(ContentScore, ReadsTheStoredText) {
  struct {
    const char* markup;  // attribute as the page writes it
    double score;
    bool has;
  } cases[] = {
      {"", 0, false},
      {" data-lucidra-score=abc", 0, true},
      {" data-lucidra-score", 0, true},
      {" data-lucidra-score=' 7.5 '", 7.5, true},
      {" data-lucidra-score='+3'", 3, true},
      {" data-lucidra-score='-0.25'", -0.25, true},
      {" data-lucidra-score='1e400'", 0, true},
      {" data-lucidra-score='5x'", 0, true},
  };
  Parser p = NewParser();
  for (const auto& c : cases) {
    Page page(std::string("<div id=t") + c.markup + "></div>");
    Node* t = page.byId("t");
    EXPECT_EQ(p.getContentScore(t), c.score) << c.markup;
    EXPECT_EQ(p.hasContentScore(t), c.has) << c.markup;
  }
}

TEST(ClassWeight, AddsAndSubtractsPerClassAndId) {
  struct {
    const char* markup;
    int weight;
  } cases[] = {
      {"<div id=t class=plain></div>", 0},
      {"<div id=t class=sidebar></div>", -25},
      {"<div id=t class=content></div>", 25},
      {"<div id=t class=comment-content></div>", 0},   // both patterns: they cancel
      {"<div class=sidebar id=main></div>", 0},        // negative class, positive id
      {"<div class='article story' id=t></div>", 25},  // the id "t" weighs nothing
      {"<div id=t class='a\thidden'></div>", -25},     // class name: inner runs become one space
      {"<div id=t class='  hidden  '></div>", -25},    // and it is trimmed
  };
  Parser p = NewParser();
  for (const auto& c : cases) {
    Page page(c.markup);
    Node* t = page.byId("t") ? page.byId("t") : page.byId("main");
    EXPECT_EQ(p.getClassWeight(t), c.weight) << c.markup;
  }
}

// Weights are remembered by the raw values: many distinct names, asked twice in turn on one
// parser, each keep their own weight.
TEST(ClassWeight, RemembersEveryNameApart) {
  Parser p = NewParser();
  const char* kinds[][2] = {{"sidebar", "-25"}, {"content", "25"}, {"plain", "0"}, {"comment-content", "0"}};
  std::string markup;
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    markup += "<div id=c" + n + " class='" + kinds[i % 4][0] + "-" + n + "'></div>";
    markup += "<div id='" + std::string(kinds[(i + 1) % 4][0]) + "-" + n + "' class=x></div>";
  }
  Page page(markup);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 300; ++i) {
      const std::string n = std::to_string(i);
      EXPECT_EQ(p.getClassWeight(page.byId("c" + n)), std::stoi(kinds[i % 4][1])) << i;
      EXPECT_EQ(p.getClassWeight(page.byId(std::string(kinds[(i + 1) % 4][0]) + "-" + n)),
                std::stoi(kinds[(i + 1) % 4][1]))
          << i;
    }
  }
}

// Texts built to share every byte the hash samples (length, start, middle, end) still get
// their own answers; an answer is computed once until the table is cleared.
TEST(TextMemo, TellsCollidingTextsApart) {
  TextMemo memo;
  // Unsigned arithmetic: the sum wraps on purpose (a signed one would overflow).
  const auto checksum = [](std::string_view t) {
    uint32_t sum = 0;
    for (char c : t) sum = sum * 31 + static_cast<unsigned char>(c);
    return static_cast<int>(sum & 0x7FFFFFFF);
  };
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) {
    std::string t(40, 'a');
    const std::string n = std::to_string(i);
    t.replace(9, n.size(), n);  // between the first and the middle sample
    texts.push_back(t);
  }
  for (int round = 0; round < 2; ++round)
    for (const std::string& t : texts) EXPECT_EQ(memo.valueOf(t, checksum), checksum(t)) << t;
  int asked = 0;
  const auto counting = [&](std::string_view t) {
    ++asked;
    return static_cast<int>(t.size());
  };
  EXPECT_EQ(memo.valueOf("main content", counting), 12);
  EXPECT_EQ(memo.valueOf("main content", counting), 12);
  EXPECT_EQ(asked, 1);  // remembered
  memo.clear();
  EXPECT_EQ(memo.valueOf("main content", counting), 12);
  EXPECT_EQ(asked, 2);
}

TEST(ClassWeight, IsZeroWhenClassesAreNotWeighted) {
  Parser p = NewParser();
  p.run.flagWeightClasses = false;
  Page page("<div id=t class=sidebar></div>");
  EXPECT_EQ(p.getClassWeight(page.byId("t")), 0);
}

TEST(InitializeNode, AddsTheTagBaseScore) {
  struct {
    const char* markup;
    double score;
  } cases[] = {
      {"<div id=t class=sidebar></div>", -20},
      {"<table><tr><th id=t class=x></th><th id=main></th></tr></table>", -5},
      {"<table><tr><th id=article></th></tr></table>", 20},
      {"<pre id=t></pre>", 3},
      {"<ul><li id=t></li></ul>", -3},
      {"<section id=t></section>", 0},
  };
  Parser p = NewParser();
  for (const auto& c : cases) {
    Page page(c.markup);
    Node* t = page.byId("t") ? page.byId("t") : page.byId("article");
    ASSERT_NE(t, nullptr) << c.markup;
    p.initializeNode(t);
    EXPECT_EQ(p.getContentScore(t), c.score) << c.markup;
  }
}

}  // namespace
}  // namespace lucidra
