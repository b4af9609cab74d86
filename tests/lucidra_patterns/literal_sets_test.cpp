// The hand-written literal-set matchers against the patterns they stand for: the case-fold
// fact they rest on, adversarial texts, and every attribute value of the corpus pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "lucidra/patterns/patterns.h"
#include "tests/lucidra_patterns/matcher_test_support.h"
#include "platform/html/parser.h"

namespace lucidra::patterns {
namespace {

// The matchers assume that, read case-insensitively, an ASCII letter matches no code point
// outside ASCII except the long s (for "s") and the Kelvin sign (for "k").
TEST(LiteralSets, OnlyTwoCodePointsOutsideASCIIFoldToLetters) {
  // The class is compiled once with error logging off and then reused for all of the roughly 1.1
  // million code points scanned below.
  re2::RE2::Options o;
  o.set_log_errors(false);
  const re2::RE2 anyLetter("(?i)[a-z]", o);
  std::vector<char32_t> folding;
  // Each code point above ASCII is encoded by utf8 and must fully match the case-insensitive
  // class, so only a single code point that folds to one of a to z is collected.
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values, so they are left out of the search.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (re2::RE2::FullMatch(utf8(c), anyLetter)) folding.push_back(c);
  }
  // The list is in ascending order because the loop counts upward.
  EXPECT_EQ(folding, (std::vector<char32_t>{0x17F, 0x212A}));
  // Each of the two folds to the letter the matchers expect it to stand for.
  EXPECT_TRUE(re2::RE2::FullMatch(utf8(0x212A), re2::RE2("(?i)k")));
  EXPECT_TRUE(re2::RE2::FullMatch(utf8(0x17F), re2::RE2("(?i)s")));
}

// Holds both literal-set matchers to unanchored RE2 matches of the compiled patterns on the same
// text. ASSERT stops at the first disagreement and prints the text in quotes.
void expectSameAnswers(std::string_view s) {
  const Patterns& p = compiled();
  ASSERT_EQ(MentionsVideoHost(s), re2::RE2::PartialMatch(s, p.videoHost)) << '"' << s << '"';
  ASSERT_EQ(HasImageExtension(s), re2::RE2::PartialMatch(s, p.imageExtension)) << '"' << s << '"';
}

// The texts cover empty and bare prefixes, case changes, doubled or missing slashes and dots,
// near-miss hosts, the Kelvin sign's bytes in place of k inside host names, the long s before an
// extension, and a stray byte that is not UTF-8.
TEST(LiteralSets, AgreeWithThePatternsOnChosenTexts) {
  for (std::string_view s : {"", "//", "//www.", "https://www.youtube.com/embed/x", "//WWW.YouTube.COM",
                             "///youtube.com", "//www.www.youtube.com", "//wwwyoutube.com", "//www.youtube.co",
                             "https://youtube-nocookie.com", "//youtube-noco\xE2\x84\xAA" "ie.com",
                             "//upload.wi\xE2\x84\xAA" "imedia.org", "//player.twitch.tv", "//v.qq.com",
                             "//live.bilibili.com", "//archive.org", "// archive.org", "\xFF//archive.org",
                             "photo.JPG", "photo.jpe", "a.jpeg?x", ".webp", "x.pngx", "x.gif", "..png", ".\xFFpng",
                             "\xC5\xBF.png"})
    expectSameAnswers(s);
}

// Each text joins up to eight random fragments of hosts, prefixes and extensions, case variants
// and odd bytes, so whole words can form across fragment boundaries.
TEST(LiteralSets, AgreeWithThePatternsOnRandomTexts) {
  const std::vector<std::string> pieces = {
      "//", "/", "www.", "WwW.", "w", ".", "youtube", "YouTube", "-nocookie", "nocoo", "\xE2\x84\xAA", "ie",
      ".com", ".COM", ".co", "player", ".vimeo", "v.qq", "bilibili", "live.", "archive", ".org", "upload",
      ".wikimedia", ".twitch", ".tv", "dailymotion", "jpg", "JPEG", ".pn", "g", "webp", "p", "\xFF", "\xC5\xBF",
      " ", "x", "//youtube.com", "//www.v.qq.com", "//ARCHIVE.org", "//player.twitch.tv", "youtube-noco\xE2\x84\xAAie.com"};
  // A fixed seed makes any failing text repeat on every run.
  std::mt19937 rng(11);
  // The bounds of uniform_int_distribution are inclusive: a count of 0 gives the empty text, and
  // pick covers every piece.
  std::uniform_int_distribution<size_t> count(0, 8), pick(0, pieces.size() - 1);
  int videos = 0, images = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string s;
    for (size_t n = count(rng); n > 0; --n) s += pieces[pick(rng)];
    expectSameAnswers(s);
    // The bool answers add as 0 or 1, counting the texts each matcher accepts.
    videos += MentionsVideoHost(s);
    images += HasImageExtension(s);
  }
  EXPECT_GT(videos, 500);  // the texts exercise both answers
  EXPECT_GT(images, 500);
}

// The same check for the two separator matchers, with multi-byte pieces given both whole and split
// into their leading and trailing bytes, so truncated sequences are compared too.
TEST(LiteralSets, SeparatorsAgreeWithThePatterns) {
  const Patterns& p = compiled();
  const std::vector<std::string> pieces = {" ", "  ", "|", "-", "\xE2\x80\x93", "\xE2\x80\x94", "\\", "/", ">", "\xC2\xBB",
                                           "a", "\n", "\xE2", "\xE2\x80", "\xC2", "\xBB", "\x80\x93", ":"};
  std::mt19937 rng(13);
  std::uniform_int_distribution<size_t> count(0, 7), pick(0, pieces.size() - 1);
  int titles = 0, hierarchical = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string s;
    for (size_t n = count(rng); n > 0; --n) s += pieces[pick(rng)];
    ASSERT_EQ(HasTitleSeparator(s), re2::RE2::PartialMatch(s, p.titleSeparator)) << '"' << s << '"';
    ASSERT_EQ(HasHierarchicalSeparator(s), re2::RE2::PartialMatch(s, p.hierarchicalSeparator)) << '"' << s << '"';
    titles += HasTitleSeparator(s);
    hierarchical += HasHierarchicalSeparator(s);
  }
  EXPECT_GT(titles, 500);  // the texts exercise both answers
  EXPECT_GT(hierarchical, 500);
}

// The corpus directory must be present before forEachCorpusNode reads it. Every attribute value of
// every node on every page is then compared.
TEST(LiteralSets, AgreeWithThePatternsOnCorpusAttributes) {
  size_t values = 0;
  QAE_REQUIRE_EXTERNAL_DIR(::qae_test::corpusDir());
  forEachCorpusNode([&](const platform::html::Node* n) {
    for (const auto& a : n->attrs()) {
      expectSameAnswers(a.value);
      ++values;
    }
  });
  // A floor on the number of values shows that the corpus was actually walked rather than being
  // empty.
  EXPECT_GT(values, 100000u);
}

}  // namespace
}  // namespace lucidra::patterns
