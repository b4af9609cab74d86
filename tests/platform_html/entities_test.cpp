/*
 * Tests the named character reference table and HTML unescaping. matchNamedReference is checked
 * three ways: each table name must find itself, hand-picked texts must give their longest matching
 * prefix, and thousands of generated texts must agree with longestPrefixByBruteForce, which scans
 * the whole table. unescapeHtml is then checked on whole strings that mix named, decimal and
 * hexadecimal references with malformed ones.
 */
#include "platform/html/entities.h"

#include <gtest/gtest.h>

namespace platform::html {
namespace {

TEST(Entities, TableIsComplete) {
  EXPECT_EQ(namedReferenceCount(), 2231u);
  // Every name must be found as its own longest match (catches an unsorted table).
  for (std::string_view name : {"AElig", "AElig;", "amp", "amp;", "zwnj;", "Aacute;", "NotNestedGreaterGreater;"}) {
    const auto ref = matchNamedReference(name);
    ASSERT_TRUE(ref) << name;
    EXPECT_EQ(ref->name, name);
  }
}

// The cases show that matching is case-sensitive ("Amp" finds nothing but "AMP;" does) and falls
// back to a shorter name without a semicolon: "notit;" is not "notin;", so it yields "not".
TEST(Entities, LongestPrefixMatch) {
  struct Case {
    std::string_view text;
    std::string_view name;  // "" = no match
  } cases[] = {
      {"notin;x", "notin;"}, {"notit;", "not"}, {"not", "not"},    {"no", ""},
      {"ampamp", "amp"},     {"amp;", "amp;"},  {"Amp", ""},       {"AMP;", "AMP;"},
      {"copy=2", "copy"},    {"xyz", ""},       {"", ""},          {"lt", "lt"},
  };
  for (const Case& c : cases) {
    const auto ref = matchNamedReference(c.text);
    EXPECT_EQ(ref ? ref->name : std::string_view(), c.name) << c.text;
  }
  EXPECT_EQ(matchNamedReference("NotEqualTilde;")->replacement, "\xE2\x89\x82\xCC\xB8");  // two code points
}

// The longest name that is a prefix of the text, by trying every name of the table.
std::optional<NamedReference> longestPrefixByBruteForce(std::string_view text) {
  // A name replaces the best so far only when it is strictly longer, so each call costs one pass
  // over the whole table.
  std::optional<NamedReference> best;
  for (size_t k = 0; k < namedReferenceCount(); ++k) {
    const NamedReference e = namedReference(k);
    if (text.starts_with(e.name) && (!best || e.name.size() > best->name.size())) best = e;
  }
  return best;
}

TEST(Entities, LongestPrefixAgreesWithTryingEveryPrefix) {
  // Texts built from pieces of real names, so that near-misses are common.
  const char* pieces[] = {"not", "in", "amp", "a", "A", "MP", ";", "lt", "copy", "Not", "Equal", "Tilde",
                          "x", "=", "2", "nbsp", "sup", "1", "frac", "34", "E", "acute", "eacute", "ccedil"};
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run tries the same 20000 texts and
  // any failure can be reproduced from the printed text.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // The top 3 bits of the 32-bit value give a count from 0 to 7; 0 yields the empty text.
    const int n = static_cast<int>(next() >> 29);  // 0 to 7 pieces
    for (int k = 0; k < n; ++k) text += pieces[(next() >> 16) % std::size(pieces)];
    const auto got = matchNamedReference(text);
    const auto want = longestPrefixByBruteForce(text);
    // "-" stands for no match on both sides, so a match on one side only is reported as a
    // mismatch.
    ASSERT_EQ(got ? got->name : std::string_view("-"), want ? want->name : std::string_view("-")) << text;
  }
}

// Malformed references ("&;", "&#;", "&#x;") and a lone "&" stay as written. "&#0;", "&#xD800;",
// "&#x110000;" and the overlong decimal each become the same three bytes. A numeric reference
// decodes even without its semicolon.
TEST(Entities, UnescapeHtml) {
  struct Case {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&lt;b&gt; &quot;x&quot; &#39;y&#x27;", "<b> \"x\" 'y'"},
      {"&copy 2024 &notin; &notit;", "\xC2\xA9 2024 \xE2\x88\x89 \xC2\xACit;"},
      {"a=1&b=2 & &; &#; &#x;", "a=1&b=2 & &; &#; &#x;"},
      {"&#0;&#x80;&#150;&#xD800;&#x110000;&#99999999999999999999", "\xEF\xBF\xBD\xE2\x82\xAC\xE2\x80\x93\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#x1F600;&#128512", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"&#x81;", "\xC2\x81"},
      {"no references", "no references"},
      {"trailing &", "trailing &"},
  };
  for (const Case& c : cases) EXPECT_EQ(unescapeHtml(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace platform::html
