// The automaton built by the compiler: its size from the word list, and the failure links
// that let one word be found inside the partial match of another.
#include <gtest/gtest.h>

#include <string_view>

#include "lucidra/patterns/word_automaton.h"

namespace lucidra::patterns {
namespace {

constexpr std::string_view kWords[] = {"he", "She", "his", "hers"};
// Prefixes h, he, s, sh, she, hi, his, her, hers and the root; bytes h, e, s, i, r and the rest.
static_assert(shapeOf(kWords).states == 10);
static_assert(shapeOf(kWords).classes == 6);
constexpr WordAutomaton<shapeOf(kWords)> kAutomaton(kWords);

TEST(WordAutomaton, FindsWordsThroughFailureLinks) {
  struct {
    std::string_view text;
    bool expected;
  } cases[] = {
      {"", false},        {"h", false},         {"ushers", true},  {"USHE", true},   {"shi", false},
      {"hi", false},      {"xhisx", true},   {"xhixs", false},      {"hehe", true},    {"s-h-e", false}, {"ssshhh", false},
      {"rshers", true},   {"\xC5\xBFhe", true},  // "he" after a byte outside ASCII
      {"\xC5\xBFh", false}};
  for (const auto& c : cases) EXPECT_EQ(kAutomaton.containsWord(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace lucidra::patterns
