// The hand-written matchers against the compiled patterns they stand for: chosen edge cases,
// every code point in place of each character of the words, random texts built from pieces
// of the words, and the corpus pages' attribute values and texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "lucidra/patterns/patterns.h"
#include "tests/lucidra_patterns/matcher_test_support.h"
#include "platform/html/parser.h"

namespace lucidra::patterns {
namespace {

// Copies s and lets RE2's GlobalReplace rewrite each non-overlapping match of re in turn, where \1
// in the rewrite stands for the first capture; an empty rewrite deletes the matches.
std::string replaced(std::string_view s, const re2::RE2& re, std::string_view rewrite) {
  std::string out(s);
  re2::RE2::GlobalReplace(&out, re, re2::StringPiece(rewrite.data(), rewrite.size()));
  return out;
}

// Each hand style check must give exactly the answer of an unanchored PartialMatch of its pattern;
// ASSERT stops the test at the first disagreement, with shown(s) streamed into the message.
void expectStyleAgrees(std::string_view s) {
  const Patterns& p = compiled();
  ASSERT_EQ(HasDisplayNone(s), re2::RE2::PartialMatch(s, p.displayNone)) << shown(s);
  ASSERT_EQ(HasVisibilityHidden(s), re2::RE2::PartialMatch(s, p.visibilityHidden)) << shown(s);
}

// The same match: the captures stand at the same places, not merely hold the same digits.
void expectSizeAgrees(std::string_view s) {
  // RE2 fills these with pieces that point into s itself, so their data pointers give the
  // captures' positions and not just their digits.
  re2::StringPiece w, h;
  const bool found = re2::RE2::PartialMatch(s, compiled().squareSize, &w, &h);
  const std::optional<SizePair> hand = FirstSizePair(s);
  ASSERT_EQ(hand.has_value(), found) << shown(s);
  // Without a match the captures carry nothing to compare, so agreeing on absence is all that is
  // checked.
  if (!found) return;
  // In a text like "1x1 1x1" both pairs hold the same digits, so only the pointers tell whether
  // the hand matcher took the first pair as the pattern does.
  ASSERT_EQ(hand->first.data(), w.data()) << shown(s);
  ASSERT_EQ(hand->first.size(), w.size()) << shown(s);
  ASSERT_EQ(hand->second.data(), h.data()) << shown(s);
  ASSERT_EQ(hand->second.size(), h.size()) << shown(s);
}

// Labels are whole texts, so these checks decide acceptance only, with no positions.
void expectLabelsAgree(std::string_view s) {
  const Patterns& p = compiled();
  ASSERT_EQ(IsAdLabel(s), re2::RE2::PartialMatch(s, p.adLabel)) << shown(s);
  ASSERT_EQ(IsLoadingLabel(s), re2::RE2::PartialMatch(s, p.loadingLabel)) << shown(s);
}

void expectTitleRewritesAgree(std::string_view s) {
  const Patterns& p = compiled();
  // The hand rewrite must equal keeping capture one of every match; for "a | b\nc | d" that gives
  // "a \nc ", as each line loses its last separator and what follows it.
  ASSERT_EQ(KeepBeforeLastSeparator(s), replaced(s, p.headBeforeLastSeparator, "\\1")) << shown(s);
  ASSERT_EQ(KeepAfterFirstSeparator(s), replaced(s, p.tailAfterFirstSeparator, "\\1")) << shown(s);
  // Each separator run is deleted but the text around it stays, so the spaces around a separator
  // remain.
  ASSERT_EQ(RemoveSeparators(s), replaced(s, p.separatorRun, "")) << shown(s);
}

// Every key of a meta property, as the extraction loops over the pattern's matches.
std::vector<std::pair<size_t, size_t>> patternPropertyKeys(std::string_view s) {
  // Collects the [begin, end) byte ranges of successive matches, the reference for the hand key
  // scanner.
  const re2::RE2& re = compiled().metaProperty;
  std::vector<std::pair<size_t, size_t>> keys;
  re2::StringPiece text(s.data(), s.size()), match;
  size_t pos = 0;
  // Match searches from pos to the end of s and reports the match as a piece into s, so offsets
  // stay whole-text offsets; pos may equal s.size() so an empty match at the very end is still
  // found.
  while (pos <= s.size() && re.Match(text, pos, s.size(), re2::RE2::UNANCHORED, &match, 1)) {
    const size_t begin = static_cast<size_t>(match.data() - s.data());
    keys.emplace_back(begin, begin + match.size());
    // An empty match would be found again at the same place, so the search steps one byte on;
    // otherwise it resumes at the match's end, so keys never overlap. A match [3, 11) resumes the
    // search at 11.
    pos = match.empty() ? begin + 1 : begin + match.size();
  }
  return keys;
}

std::vector<std::pair<size_t, size_t>> handPropertyKeys(std::string_view s) {
  // The hand scan resumes at each key's end and stops when NextMetaPropertyKey finds no further
  // key; for non-empty keys this mirrors the pattern loop above.
  std::vector<std::pair<size_t, size_t>> keys;
  size_t pos = 0;
  while (const std::optional<TextSpan> key = NextMetaPropertyKey(s, pos)) {
    keys.emplace_back(key->begin, key->end);
    pos = key->end;
  }
  return keys;
}

void expectMetaAgrees(std::string_view s) {
  ASSERT_EQ(IsMetaName(s), re2::RE2::PartialMatch(s, compiled().metaName)) << shown(s);
  // Comparing the two vectors requires the same number of keys, in the same order, at the same
  // byte ranges.
  ASSERT_EQ(handPropertyKeys(s), patternPropertyKeys(s)) << shown(s);
}

// Every family is checked on every text, so a title text also proves the style, size, label and
// meta matchers reject or accept it exactly as their patterns do.
void expectAllAgree(std::string_view s) {
  expectMetaAgrees(s);
  expectStyleAgrees(s);
  expectSizeAgrees(s);
  expectLabelsAgree(s);
  expectTitleRewritesAgree(s);
}

// Characters at the edges of UTF-8's byte shapes (the first and last of each length, the
// last before and first after the surrogates), the replacement character, the two
// characters outside ASCII that fold onto ASCII letters, and two spaces RE2's \s leaves out.
const std::vector<std::string> kEdgeCharacters = {"\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
                                                  "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD",
                                                  "\xC5\xBF", "\xE2\x84\xAA", "\v", "\f"};

// Empty and blank texts, near-misses, doubled words, case mixes and non-ASCII letters and digits,
// grouped by the matcher each group aims at.
TEST(HandMatchers, AgreeWithThePatternsOnChosenTexts) {
  const std::vector<std::string> texts = {
      "", " ", "\n",
      // style declarations
      "display:none", "DISPLAY : None", "display\t\n\f\r :\r\nnone", "display\v:none", "display:\xC2\xA0none",
      "di\xC5\xBFplay:none", "DI\xC5\xBFPLAY:NONE", "vi\xC5\xBFibility:hidden", "visibility:hidde",
      "displaydisplay:none", "display:display:none", "display: block; visibility : HIDDEN", "display::none",
      "displa\xC5\xBF:none", "di\xC5\xBF" "play:n\xC5\xBF" "ne", "display:no\xE2\x84\xAA" "e", "d\xC4\xB1splay:none",
      "d\xC4\xB0splay:none", "display:nonex", "xdisplay:none",
      // sizes
      "16x16", "icon-32x48.png", "x16", "16x", "16xx16", "1X2", "a1x", "12x 3x4", "0000x0", "1x2x3",
      "\xEF\xBC\x91x1", "1x\xD9\xA1", "99999999999999999999999x1", "1\xC3\x97" "1", "1\xE2\x84\xAA" "1",
      // labels
      "ad", "AD", "Ad ", " ad", "ad\n", "ads", "advertising", "ADVERTISEMENT", "adverti\xC5\xBF" "ement",
      "advertisin", "pub", "Publicit\xC3\x89", "PUBLICIT\xC3\xA9", "publicite", "werb", "Werbung", "werbun",
      "\xE5\xB9\xBF\xE5\x91\x8A", "\xD0\xA0\xD0\x95\xD0\x9A\xD0\x9B\xD0\x90\xD0\x9C\xD0\x90", "\xD1\x80\xD0\xB5\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xBC\xD0\xB0",
      "Anuncio", "anuncios", "loading", "Loading\xE2\x80\xA6", "LOADING...", "loading..", "loading....",
      "loading\xE2\x80\xA6\xE2\x80\xA6", "loading\xE2\x80\xA6...", "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0",
      "\xE6\xAD\xA3\xE5\x9C\xA8\xE5\x8A\xA0\xE8\xBD\xBD...", "Chargement\xE2\x80\xA6", "cargando", "Cargando\n",
      "a\xC4\x8F", "\xE2\x84\xAA",
      // meta names and properties
      "og:title", " OG : Title ", "og-title", "og.title", "og title", "dcterm:description", "dcterms:description",
      "dc:title", "dc :title", "dcterm-pub-date", "pub-date", "title", "titles", "weibo:article:title",
      "weibo:webpage.image", "weibo:title", "parsely-pub-date", "PARSELY-PUB-DATE", "twitter:image:src",
      "og:image:width og:image:height", "og:image\xE2\x80\xA6 x", "og:image\xC2\xA0x",
      "blog:title", "og:title twitter:title", "og:titletwitter:title", "dc:dc:title", "og::title", "og:\n\ttitle\r\n",
      "og:de\xC5\xBF" "cription", "og:\xC5\xBFite_name", "og:site-name", "article:published_time  x",
      "article:modified_timeX", "author:title", "og:\vtitle", "  dc  .  creator  ", "twitter : author og:",
      "dcdc:title", "ogog:title", "tw:title", "article:", ":title",
      // titles
      "a | b", "a |b", "a - b - c", "a -b", "a\n- b", "a | b\nc | d", "a | b\nc", "x\n\n| y | z",
      "Site \xC2\xBB Section \xE2\x80\x93 Story - Part 2", "a\xE2\x80\x94 b", "a \xE2\x80\x93" "b \xE2\x80\x94 c",
      "| ", "|", " |", "||  ||", "a/b / c", "a\\ b", "a > b", "a \xC2\xBB",
      "a |\xE2\x80\x93 b", "\xE2\x80\x93\xE2\x80\x93 x",
      "a | b\n", "\na | b", "a |\nb",
  };
  for (const std::string& s : texts) expectAllAgree(s);
  // Every edge character before, inside and after a title with separators.
  for (const std::string& edge : kEdgeCharacters) {
    // Each edge character is spliced into one template per family: around and between title
    // separators, inside the style property, inside the size pair, after the label words, and
    // inside and before meta names.
    for (const std::string& s : {edge + "a | b", "a" + edge + " | b", "a |" + edge + " b", "a | b" + edge + "c | d",
                                 "a" + edge + "\n- b", "- " + edge, edge + "- ", "display" + edge + ":none",
                                 "1" + edge + "x1", "ad" + edge, "loading" + edge, "og:image" + edge + "x og:title",
                                 "og:" + edge + "title", edge + " og:title"})
      expectAllAgree(s);
  }
}

TEST(HandMatchers, GiveTheExpectedAnswers) {
  EXPECT_EQ(KeepBeforeLastSeparator("Site \xC2\xBB Section \xE2\x80\x93 Story - Part 2"),
            "Site \xC2\xBB Section \xE2\x80\x93 Story ");
  // The rewrite works line by line: each line loses its last separator and everything after it.
  EXPECT_EQ(KeepBeforeLastSeparator("a | b\nc | d"), "a \nc ");
  // The text before the first separator and the bar go, but the space after the bar stays, so the
  // result keeps a leading blank.
  EXPECT_EQ(KeepAfterFirstSeparator("Site | Story | Part"), " Story | Part");
  EXPECT_EQ(KeepAfterFirstSeparator("a | b\nc | d"), " b d");  // the second match takes the line feed
  // The dash and the double bar are each one separator run; both go, and the spaces on either side
  // stay, leaving two spaces in each place.
  EXPECT_EQ(RemoveSeparators("a \xE2\x80\x94 b || c"), "a  b  c");
  const std::optional<SizePair> size = FirstSizePair("icon-32x48.png");
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->first, "32");
  EXPECT_EQ(size->second, "48");
  EXPECT_TRUE(HasDisplayNone("di\xC5\xBFplay:none"));  // the long s folds with "s"
  EXPECT_FALSE(HasDisplayNone("display\v:none"));      // the vertical tab is no space here
  EXPECT_TRUE(IsAdLabel("PUBLICIT\xC3\x89"));
  EXPECT_TRUE(IsLoadingLabel("\xD0\x97\xD0\x90\xD0\x93\xD0\xA0\xD0\xA3\xD0\x97\xD0\x9A\xD0\x90..."));
}

// What the single-character pattern `element` accepts among all code points (surrogates
// left out): one scan over a text holding every code point once.
std::set<char32_t> acceptedCodePoints(const std::string& element) {
  // Built on the first call and reused by every later one; the vector gives, for each byte offset,
  // the code point whose encoding covers that byte, so a character taking three bytes fills three
  // entries with the same code point.
  static const auto* all = [] {
    auto* text = new std::pair<std::string, std::vector<char32_t>>();  // the text, the code point at each offset
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const std::string bytes = utf8(c);
      text->first += bytes;
      text->second.insert(text->second.end(), bytes.size(), c);
    }
    return text;
  }();
  re2::RE2::Options o;
  // A malformed element is reported by the EXPECT on re.ok() below rather than by RE2's logging.
  o.set_log_errors(false);
  // With dot_nl off, a dot in an element does not match the line feed, as with RE2's default
  // options.
  o.set_dot_nl(false);
  // The capture group lets FindAndConsume hand back the matched text, whose start pointer locates
  // the code point.
  const re2::RE2 re("(" + element + ")", o);
  EXPECT_TRUE(re.ok()) << element;
  std::set<char32_t> accepted;
  re2::StringPiece rest(all->first), match;
  while (re2::RE2::FindAndConsume(&rest, re, &match)) accepted.insert(all->second[match.data() - all->first.data()]);
  return accepted;
}

// A text the matcher accepts, and for each of its characters the pattern element that stands
// for it (a case-folded literal, \d or \s).
struct Word {
  // An index from 0 to 6, in the order of the cases of handAccepts and of the pattern array in
  // patternAccepts.
  int matcher;  // which of the matchers below
  std::vector<std::pair<std::string, std::string>> chars;  // (character, element)
};

// Index 6 falls to the default: acceptance means a meta property key is found when searching from
// offset 0.
bool handAccepts(int matcher, std::string_view s) {
  switch (matcher) {
    case 0: return HasDisplayNone(s);
    case 1: return HasVisibilityHidden(s);
    case 2: return FirstSizePair(s).has_value();
    case 3: return IsAdLabel(s);
    case 4: return IsLoadingLabel(s);
    case 5: return IsMetaName(s);
    default: return NextMetaPropertyKey(s, 0).has_value();
  }
}

bool patternAccepts(int matcher, std::string_view s) {
  const Patterns& p = compiled();
  // Same order as the cases of handAccepts, so one index names both a hand matcher and the pattern
  // it stands for.
  const re2::RE2* res[] = {&p.displayNone.get(), &p.visibilityHidden.get(), &p.squareSize.get(), &p.adLabel.get(),
                           &p.loadingLabel.get(), &p.metaName.get(), &p.metaProperty.get()};
  return re2::RE2::PartialMatch(s, *res[matcher]);
}

// Characters of a UTF-8 text, each with the case-folded literal element for it.
std::vector<std::pair<std::string, std::string>> literalChars(std::string_view s) {
  std::vector<std::pair<std::string, std::string>> out;
  // A character is its lead byte plus the continuation bytes (those of the form 10xxxxxx) that
  // follow it, so a two-byte character becomes one entry of length 2.
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    while (i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
    const std::string c(s.substr(i, len));
    // QuoteMeta escapes the bytes so the character is matched literally, and (?i) makes its
    // accepted set include its case-fold partners.
    out.emplace_back(c, "(?i)" + re2::RE2::QuoteMeta(c));
    i += len;
  }
  return out;
}

Word literalWord(int matcher, std::string_view s) { return {matcher, literalChars(s)}; }

// A word from pieces: text in braces is a class element standing for one character, the
// rest literal (" " stands for \s).
Word builtWord(int matcher, std::initializer_list<std::pair<std::string_view, std::string_view>> pieces) {
  Word w{matcher, {}};
  // A piece with an empty element is literal text and is split into characters; a piece with an
  // element is one character standing for that element.
  for (auto [text, element] : pieces) {
    if (!element.empty()) {
      w.chars.emplace_back(std::string(text), std::string(element));
    } else {
      for (auto& c : literalChars(text)) w.chars.push_back(c);
    }
  }
  return w;
}

TEST(HandMatchers, AcceptEachCharacterExactlyWhereThePatternsDo) {
  std::vector<Word> words;
  // Each style word is the property, a space, a colon, a space and the value, each space standing
  // for \s, so every position of "display : none" is swept.
  for (auto [matcher, property, value] : {std::tuple{0, "display", "none"}, std::tuple{1, "visibility", "hidden"}}) {
    Word w = literalWord(matcher, property);
    w.chars.emplace_back(" ", "\\s");
    w.chars.emplace_back(":", "(?i):");
    w.chars.emplace_back(" ", "\\s");
    for (auto& c : literalChars(value)) w.chars.push_back(c);
    words.push_back(w);
  }
  // The size word is "7x7", with each digit standing for \d.
  words.push_back({2, {{"7", "\\d"}, {"x", "(?i)x"}, {"7", "\\d"}}});
  for (const char* s : {"ad", "advertising", "advertisement", "pub", "publicit\xC3\xA9", "werb", "werbung",
                        "\xE5\xB9\xBF\xE5\x91\x8A", "\xD0\xA0\xD0\xB5\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xBC\xD0\xB0", "Anuncio"})
    words.push_back(literalWord(3, s));
  for (const char* s : {"loading", "\xE6\xAD\xA3\xE5\x9C\xA8\xE5\x8A\xA0\xE8\xBD\xBD",
                        "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0", "chargement",
                        "cargando", "loading\xE2\x80\xA6", "cargando..."})
    words.push_back(literalWord(4, s));

  // The spaces stand for \s around meta names, and the name separator is one character of the
  // class of dash, dot and colon.
  const std::pair<std::string_view, std::string_view> space{" ", "\\s"}, nameSeparator{":", "[-\\.:]"};
  for (std::string_view field : {"author", "creator", "pub-date", "description", "title", "site_name",
                                 "published_time", "modified_time", "image"}) {
    // A field name between spaces, such as " title ", which the meta name pattern accepts.
    words.push_back(builtWord(5, {space, {field, ""}, space}));
  }
  for (std::string_view vocabulary : {"dc", "dcterm", "article", "og", "twitter", "parsely", "weibo:article",
                                      "weibo:webpage"}) {
    // A vocabulary, spaces and a separator before "title", as in " og : title".
    words.push_back(builtWord(5, {space, {vocabulary, ""}, space, nameSeparator, space, {"title", ""}}));
  }
  for (std::string_view key : {"dcterm:description", "og:title", "article:published_time", "twitter:site_name",
                               "dc:modified_time", "og:creator", "og:author", "og:image"}) {
    words.push_back(literalWord(6, key));
  }
  // A property key with spaces around the colon, so the sweep also replaces those spaces.
  words.push_back(builtWord(6, {{"og", ""}, space, {":", ""}, space, {"title", ""}}));

  // Code points near the case-fold partners of the words' letters, tried at every position.
  std::vector<char32_t> near;
  for (char32_t c = 0; c < 0x530; ++c) near.push_back(c);
  for (char32_t c = 0x1C80; c < 0x1C90; ++c) near.push_back(c);
  for (char32_t c = 0x1E00; c < 0x2200; ++c) near.push_back(c);
  for (char32_t c = 0xA640; c < 0xA6A0; ++c) near.push_back(c);
  for (char32_t c = 0xFF00; c < 0xFF60; ++c) near.push_back(c);

  // Caches each element's accepted set, since every call of acceptedCodePoints scans all code
  // points.
  std::map<std::string, std::set<char32_t>> acceptedBy;  // per element
  // The bool splits label matchers from the others, so "(?i)a" in "ad" and in "advertising" (both
  // matcher 3) is swept over all code points only once.
  std::set<std::pair<bool, std::string>> sweptAll;  // (labels or not, element) tried with every code point
  size_t variants = 0;
  for (const Word& w : words) {
    std::string whole;
    for (const auto& [c, element] : w.chars) whole += c;
    // Both sides must accept the untouched word first, so any later rejection comes from the
    // substituted character alone.
    ASSERT_TRUE(handAccepts(w.matcher, whole)) << shown(whole);
    ASSERT_TRUE(patternAccepts(w.matcher, whole)) << shown(whole);
    size_t offset = 0;
    for (const auto& [c, element] : w.chars) {
      if (!acceptedBy.count(element)) acceptedBy[element] = acceptedCodePoints(element);
      const std::set<char32_t>& accepted = acceptedBy[element];
      // Swaps the c.size() bytes of the current character for the encoding of cp, keeping the rest
      // of the word.
      const auto variant = [&](char32_t cp) { return whole.substr(0, offset) + utf8(cp) + whole.substr(offset + c.size()); };
      // Every code point once per matcher and element, against the pattern's own answer for
      // the single character.
      if (sweptAll.insert({w.matcher == 3 || w.matcher == 4, element}).second) {
        for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
          if (cp >= 0xD800 && cp <= 0xDFFF) continue;
          // The whole word's answer must follow the element's single-character answer: the variant
          // is accepted exactly when the element accepts cp on its own.
          ASSERT_EQ(handAccepts(w.matcher, variant(cp)), accepted.count(cp) != 0)
              << shown(whole) << " with U+" << std::hex << static_cast<uint32_t>(cp) << " for " << shown(c);
        }
      }
      // At every position, every accepted code point and the ones near them against the whole pattern.
      std::set<char32_t> tried(accepted.begin(), accepted.end());
      tried.insert(near.begin(), near.end());
      for (char32_t cp : tried) {
        const std::string v = variant(cp);
        ASSERT_EQ(handAccepts(w.matcher, v), patternAccepts(w.matcher, v))
            << shown(whole) << " with U+" << std::hex << static_cast<uint32_t>(cp) << " for " << shown(c);
        ++variants;
      }
      // Advances by the character's byte length, so the next substitution starts at the next
      // character.
      offset += c.size();
    }
  }
  // Keeps the sweep from shrinking unnoticed if words are removed.
  EXPECT_GT(variants, 100000u);
  // The fold facts the matchers rest on, as the patterns see them.
  EXPECT_EQ(acceptedBy["(?i)s"], (std::set<char32_t>{'S', 's', 0x17F}));
  EXPECT_EQ(acceptedBy["(?i)\xC3\xA9"], (std::set<char32_t>{0xC9, 0xE9}));
  EXPECT_EQ(acceptedBy["\\s"], (std::set<char32_t>{'\t', '\n', '\f', '\r', ' '}));
}

// Draws from 0 to maxCount pieces uniformly, so a text can be empty; a piece listed twice is drawn
// twice as often.
std::string randomPieces(std::mt19937& rng, const std::vector<std::string>& pieces, size_t maxCount) {
  std::uniform_int_distribution<size_t> count(0, maxCount), pick(0, pieces.size() - 1);
  std::string s;
  for (size_t n = count(rng); n > 0; --n) s += pieces[pick(rng)];
  return s;
}

std::vector<std::string> withEdgeCharacters(std::vector<std::string> pieces) {
  // Adds the edge characters as pieces, so they fall between and inside the word pieces of random
  // texts.
  pieces.insert(pieces.end(), kEdgeCharacters.begin(), kEdgeCharacters.end());
  return pieces;
}

TEST(HandMatchers, AgreeWithThePatternsOnRandomTexts) {
  const std::vector<std::string> style = withEdgeCharacters(
      {"display:none", "display : NONE", "Visibility:\thidden", "display", "DISPLAY", "display", "display:", "disp", "lay", "di\xC5\xBF", "visibility", "VISI", "bility", "vi\xC5\xBF", "none",
       "NONE", "no", "ne", "hidden", "HIDDEN", "hid", "den", "visibility", ":", ":", ": ", " ", " ", "\t", "\n", "\v", "\r", "\f", ";", "x"});
  const std::vector<std::string> sizes =
      withEdgeCharacters({"1", "2", "16", "32", "0", "16x16", "1x", "x", "X", "x", "xx", "-", ".png", " ", "\xEF\xBC\x91", "\xC3\x97", "a"});
  const std::vector<std::string> labels = withEdgeCharacters(
      {"ad", "AD", "vert", "ising", "isement", "ADVERT", "pub", "licit\xC3\xA9", "LICIT\xC3\x89", "werb", "ung",
       "\xE5\xB9\xBF\xE5\x91\x8A", "\xE5\xB9\xBF", "\xD0\xA0\xD0\xB5\xD0\xBA", "\xD0\xBB\xD0\xB0\xD0\xBC\xD0\xB0",
       "\xD0\x9B\xD0\x90\xD0\x9C\xD0\x90", "anuncio", "Anun", "cio", "loading", "Load", "ing", "\xE6\xAD\xA3\xE5\x9C\xA8",
       "\xE5\x8A\xA0\xE8\xBD\xBD", "\xD0\x97\xD0\xB0\xD0\xB3", "\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0",
       "chargement", "CHARGE", "ment", "cargando", "carg", "ando", "\xE2\x80\xA6", "...", ".", "..", " ", "\n",
       "\xC5\xBF", "s", "\xE2\x84\xAA"});
  const std::vector<std::string> titles = withEdgeCharacters(
      {" ", "  ", "|", "-", "\xE2\x80\x93", "\xE2\x80\x94", "\\", "/", ">", "\xC2\xBB", "a", "Word", "\n", " | ",
       " - ", " \xE2\x80\x94 ", "\xC3\xA9", "\xE5\xB9\xBF", "\xF0\x9F\x98\x80"});
  const std::vector<std::string> metas = withEdgeCharacters(
      {"og", "OG", "dc", "dcterm", "DCTERMS", "article", "twitter", "parsely", "weibo", "weibo:", "webpage", "b",
       ":", ":", "-", ".", " ", " ", "\t", "\n", "\v", "title", "TITLE", "image", "image:", "width", "x",
       "site_name", "\xC5\xBF" "ite_name", "description", "de\xC5\xBF" "cription", "pub-date", "pub", "author",
       "creator", "published_time", "modified_time", "_time", "og:title", "og:image:", "twitter:image"});
  // A fixed seed makes every run draw the same texts, so a failure can be reproduced.
  std::mt19937 rng(17);
  int metaHits = 0, styleHits = 0, sizeHits = 0, labelHits = 0, titleChanges = 0;
  // Each round draws one text per family from the same generator, so the draws follow each other
  // in a fixed order.
  for (int i = 0; i < 300000; ++i) {
    const std::string s = randomPieces(rng, style, 8);
    expectStyleAgrees(s);
    styleHits += HasDisplayNone(s) || HasVisibilityHidden(s);
    const std::string z = randomPieces(rng, sizes, 8);
    expectSizeAgrees(z);
    sizeHits += FirstSizePair(z).has_value();
    // Labels are whole texts: few pieces, so that whole words come up often.
    const std::string l = randomPieces(rng, labels, i % 3 + 1);
    expectLabelsAgree(l);
    labelHits += IsAdLabel(l) || IsLoadingLabel(l);
    const std::string t = randomPieces(rng, titles, 10);
    expectTitleRewritesAgree(t);
    // Counts texts the rewrite actually changes, so the bound below shows separators were present
    // and acted on.
    titleChanges += KeepBeforeLastSeparator(t) != t;
    // Alternates short and long meta texts: short ones often form a whole name, long ones give
    // several keys to scan.
    const std::string m = randomPieces(rng, metas, i % 2 ? 4 : 9);
    expectMetaAgrees(m);
    // Both answers are counted as 0 or 1, so one text can add 2.
    metaHits += IsMetaName(m) + NextMetaPropertyKey(m, 0).has_value();
  }
  EXPECT_GT(metaHits, 1000);
  EXPECT_GT(styleHits, 1000);  // the texts exercise both answers
  EXPECT_GT(sizeHits, 1000);
  EXPECT_GT(labelHits, 1000);
  EXPECT_GT(titleChanges, 1000);
}

TEST(HandMatchers, AgreeWithThePatternsOnCorpusTexts) {
  size_t values = 0;
  QAE_REQUIRE_EXTERNAL_DIR(::qae_test::corpusDir());
  // Text nodes feed the label and title checks; every attribute value of every node feeds the
  // meta, style, size and title checks.
  forEachCorpusNode([&](const platform::html::Node* n) {
    if (n->isText()) {
      expectLabelsAgree(n->data());
      expectTitleRewritesAgree(n->data());
      ++values;
    }
    for (const auto& a : n->attrs()) {
      expectMetaAgrees(a.value);
      expectStyleAgrees(a.value);
      expectSizeAgrees(a.value);
      expectTitleRewritesAgree(a.value);
      ++values;
    }
  });
  // Keeps a corpus that is missing most of its pages from passing with few checks.
  EXPECT_GT(values, 100000u);
}

}  // namespace
}  // namespace lucidra::patterns
