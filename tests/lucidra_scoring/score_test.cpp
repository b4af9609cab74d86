#include <gtest/gtest.h>

#include "lucidra/parser.h"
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

TEST(ClassWeight, IsZeroWhenClassesAreNotWeighted) {
  Parser p = NewParser();
  p.flagWeightClasses = false;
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
