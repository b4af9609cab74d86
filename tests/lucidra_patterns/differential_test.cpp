// The scanners against plain reference formulations, on many random texts drawn from the
// letters that matter (so that partial matches, overlaps and case mixes are frequent).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {
namespace {

std::string randomText(std::mt19937& rng, std::string_view alphabet, size_t maxLen) {
  std::uniform_int_distribution<size_t> len(0, maxLen), pick(0, alphabet.size() - 1);
  std::string s(len(rng), ' ');
  for (char& c : s) c = alphabet[pick(rng)];
  return s;
}

// A text of up to maxCount pieces: whole words, their beginnings and ends, separators.
std::string randomPieces(std::mt19937& rng, const std::vector<std::string>& pieces, size_t maxCount) {
  std::uniform_int_distribution<size_t> count(0, maxCount), pick(0, pieces.size() - 1);
  std::string s;
  for (size_t n = count(rng); n > 0; --n) s += pieces[pick(rng)];
  return s;
}

bool containsAnyFolded(std::string text, const std::vector<std::string>& words) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; });
  for (const auto& w : words)
    if (text.find(w) != std::string::npos) return true;
  return false;
}

TEST(ScannerDifferential, ContainedWordsMatchAPlainSearch) {
  const std::vector<std::string> unlikely = {
      "-ad-",  "ad-break", "agegate", "ai2html", "banner", "breadcrumbs", "combx", "comment",
      "community", "cover-wrap", "disqus", "extra", "footer", "gdpr", "header", "legends", "menu",
      "pager", "pagination", "popup", "related", "remark", "replies", "rss", "shoutbox", "sidebar",
      "skyscraper", "social", "sponsor", "supplemental", "yom-remote"};
  std::mt19937 rng(7);
  int accepted = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string s = i % 2 ? randomText(rng, "adpgeAGRrsmn-oxbci", 14)
                          : randomPieces(rng, {"pag", "PAGER", "ination", "-a", "d-", "ad-bre", "com", "ment",
                                               "munity", "x", "-", "side", "bar", "yom-", "remote", "rss"},
                                         5);
    bool expected = containsAnyFolded(s, unlikely);
    ASSERT_EQ(IsUnlikelyCandidates(s), expected) << '"' << s << '"';
    accepted += expected;
  }
  EXPECT_GT(accepted, 1000);  // the texts exercise both answers
}

// Long texts too, so that words fall on and across the sixteen-byte blocks of the quick
// pair filter in front of the byline automaton.
TEST(ScannerDifferential, BylineWordsMatchAPlainSearch) {
  const std::vector<std::string> byline = {"byline", "author", "dateline", "writtenby", "p-author"};
  std::mt19937 rng(5);
  int accepted = 0;
  for (int i = 0; i < 100000; ++i) {
    std::string s = i % 2 ? randomText(rng, "bylinEAUTHORdatwrtp- x", 60)
                          : randomPieces(rng, {"by", "LINE", "line", "au", "thor", "date", "writ", "ten", "By",
                                               "p-", "AUTHOR", "x-y ", "  ", "l", "i", "t", "ut", "module"},
                                         14);
    bool expected = containsAnyFolded(s, byline);
    ASSERT_EQ(IsByline(s), expected) << '"' << s << '"';
    accepted += expected;
  }
  EXPECT_GT(accepted, 1000);
}

// The hidden-token rule as a regular-expression scan: a word with an optional non-line-feed
// character on each side, leftmost first, resuming after each occurrence.
bool hiddenTokenReference(std::string_view text) {
  static const re2::RE2 occurrence(R"((?i)([^\n]?)(hidden|hid|d-none)([^\n]?))");
  re2::StringPiece rest(text.data(), text.size());
  re2::StringPiece lead, word, trail;
  while (true) {
    re2::StringPiece before = rest;
    if (!re2::RE2::FindAndConsume(&rest, occurrence, &lead, &word, &trail)) return false;
    size_t start = static_cast<size_t>(lead.data() - text.data());
    size_t end = static_cast<size_t>(trail.data() + trail.size() - text.data());
    bool leadOk = lead == " " || (lead.empty() && start == 0);
    bool trailOk = trail == " " || (trail.empty() && end == text.size());
    if (leadOk && trailOk) return true;
    if (rest.size() == before.size()) return false;
  }
}

TEST(ScannerDifferential, HiddenTokensMatchARegularExpressionScan) {
  std::mt19937 rng(11);
  int accepted = 0;
  for (int i = 0; i < 200000; ++i) {
    // letters that form no negative word, so only the hidden-token rule can answer true
    std::string s = i % 2 ? randomText(rng, "hidenHIDEN-o \n\tx", 14)
                          : randomPieces(rng, {"hid", "hidden", "HIDDEN", "Hidde", "d-none", "D-NONE", "d-non",
                                               "x", " ", " ", "\n", "\t", "-", "h"},
                                         6);
    bool expected = hiddenTokenReference(s);
    ASSERT_EQ(IsNegativeClass(s), expected) << '"' << s << '"';
    accepted += expected;
  }
  EXPECT_GT(accepted, 1000);  // the texts exercise both answers
}

}  // namespace
}  // namespace lucidra::patterns
