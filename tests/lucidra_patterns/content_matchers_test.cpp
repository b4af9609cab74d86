// The hand-written matchers of content cleaning, sibling selection and JSON-LD against the
// compiled patterns they stand for: chosen edge cases with edge characters around them, code points
// in place of each character of the words, random texts built from pieces, corpus values.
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

// kMatchers counts the real matchers and bounds every loop over them. kCDATA is the default branch
// of both answer functions.
enum Matcher { kSentenceEnd, kShare, kSrcsetHint, kSrcHint, kDataURI, kSchemaContext, kArticleType, kCDATA, kMatchers };

// The hand matcher's answer and the pattern's, each written as a string so that one
// comparison covers yes/no answers, captures (with their place) and rewrites.
std::string handAnswer(Matcher m, std::string_view s) {
  switch (m) {
    case kSentenceEnd: return HasSentenceEnd(s) ? "y" : "n";
    case kShare: return NamesSharing(s) ? "y" : "n";
    case kSrcsetHint: return HasSrcsetHint(s) ? "y" : "n";
    case kSrcHint: return IsSrcHint(s) ? "y" : "n";
    case kDataURI: {
      const std::optional<std::string_view> type = DataURIMediaType(s);
      // The offset of the returned view inside s is written too, so the capture must come from the
      // same place and not just have equal text.
      return type ? std::to_string(type->data() - s.data()) + ":" + std::string(*type) : "n";
    }
    case kSchemaContext: return IsSchemaContext(s) ? "y" : "n";
    case kArticleType: return HasArticleType(s) ? "y" : "n";
    default: {
      std::string out(s);
      // Strips the wrapper in place; the answer is the rewritten text.
      StripCDATAWrapper(out);
      return out;
    }
  }
}

std::string patternAnswer(Matcher m, std::string_view s) {
  const Patterns& p = compiled();
  const auto yes = [](bool b) { return b ? "y" : "n"; };
  switch (m) {
    case kSentenceEnd: return yes(re2::RE2::PartialMatch(s, p.sentenceEnd));
    case kShare: return yes(re2::RE2::PartialMatch(s, p.share));
    case kSrcsetHint: return yes(re2::RE2::PartialMatch(s, p.srcsetHint));
    case kSrcHint: return yes(re2::RE2::PartialMatch(s, p.srcHint));
    case kDataURI: {
      re2::StringPiece type;
      if (!re2::RE2::PartialMatch(s, p.dataURI, &type)) return "n";
      return std::to_string(type.data() - s.data()) + ":" + std::string(type);
    }
    // schemaContext is the only one tested as a full match; the others are partial matches.
    case kSchemaContext: return yes(re2::RE2::FullMatch(s, p.schemaContext));
    case kArticleType: return yes(re2::RE2::PartialMatch(s, p.articleType));
    default: {
      std::string out(s);
      // GlobalReplace removes every match of the wrapper pattern, which the hand stripper must
      // reproduce.
      re2::RE2::GlobalReplace(&out, p.cdataWrapper, "");
      return out;
    }
  }
}

bool handYes(Matcher m, std::string_view s) {
  const std::string a = handAnswer(m, s);
  // For CDATA, "yes" means the strip changed the text; for the others, any answer other than "n".
  return m == kCDATA ? a != s : a != "n";
}

void expectAgrees(Matcher m, std::string_view s) {
  // ASSERT makes the first disagreement fatal, so the loops in the callers can stop early.
  ASSERT_EQ(handAnswer(m, s), patternAnswer(m, s)) << "matcher " << m << " on " << shown(s);
}

void expectAllAgree(std::string_view s) {
  for (int m = 0; m < kMatchers; ++m) expectAgrees(static_cast<Matcher>(m), s);
}

// Characters at the edges of UTF-8's byte shapes (the first and last of each length, the
// last before and first after the surrogates), the replacement character, the two
// characters outside ASCII that fold onto ASCII letters, and two spaces RE2's \s leaves out.
const std::vector<std::string> kEdgeCharacters = {"\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
                                                  "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD",
                                                  "\xC5\xBF", "\xE2\x84\xAA", "\v", "\f"};

// Each chosen text is tried against every matcher. Then each edge character is placed before,
// inside and after the key words.
TEST(ContentMatchers, AgreeWithThePatternsOnChosenTexts) {
  const std::vector<std::string> texts = {
      "", " ", ".", "\n", ". ", "a.", "a. b", "a.\n", "a .", "a.b", "...", ".\xC2\xA0",
      // share
      "share", "SHARE", "Sharedaddy", "share-buttons", "share_buttons", "post_share", "x_share_y", "sharer",
      "shared", "shareDaddy", "sharedaddyx", "sharedadd", "sharedaddy_", "_sharedaddy_", "reshare", "re-share",
      "\xC5\xBFhare", "x\xC5\xBFhare", "-\xC5\xBFhare", "_\xC5\xBFhare", "share\xC3\xA9", "\xC3\xA9share",
      "1share", "share1", "sh are", "s\xC5\xBFhare", "sharesharedaddy", "share__", "__share", "shar",
      // srcset hints
      "a.jpg 1x", "a.JPEG\t2x", "a.png  300w", "a.webp\v1x", "a.jpg1x", "a.jpg x", "a.gif 1x", ".jpg 1",
      "a.jpg \xEF\xBC\x91", "a.jpg\n\r 9", "a.jp g 1", "a.jpg.png 1", "a.jpe 1", "a.png ,b.jpg 2x",
      // src hints
      "a.jpg", " a.jpg ", ".jpg", "a .jpg", "a.jpg b", "http://x/a.JPG?w=1", "\xC3\xA9.png", "a.png\xC3\xA9",
      "a.png\n", "\ta.webp\f", "a.png\v", "\va.png", "a.jpgjpg", "a..jpg",
      "a.jp", "x.png.x", "  ", "a.png \xC2\xA0",
      // data URIs
      "data:image/png;base64,xx", "DATA:image/svg+xml;BASE64,", "data: image/png ; base64 ,", "data:;base64,",
      "data:image/png;base64", "data:image/png,base64,", "data:a b;base64,", "data:\xC3\xA9;base64,",
      "data:a;ba\xC5\xBF" "e64,", "data:a;;base64,",
      "data:a\v;base64,", " data:a;base64,", "data:a;base64x,", "data:\n\ta\r;\fbase64\n,",
      // JSON-LD
      "http://schema.org", "https://schema.org/", "HTTPS://SCHEMA.ORG", "http://schema.org//", "https://schema.org/ ",
      "http\xC5\xBF://\xC5\xBF" "chema.org", "httpss://schema.org", "http://schema.orgx", "http://schemaXorg",
      "ftp://schema.org", "Article", "article", "NewsArticle", "MyArticle", "ArticleX", "APIReference",
      "APIReferenceX", "xAPIReference", "Report", "Reportage", "BackgroundNewsArticle", "Bac\xE2\x84\xAAgroundNewsArticle",
      "New\xC5\xBF" "Article", "Ne\xC5\xBF" "sArticle", "BlogPost", "TechArticle", "WebPage", "Thing", "ScholarlyArtic",
      "<![CDATA[{}]]>", "  <![CDATA[ {} ]]>  ", "{}", "<![CDATA[", "]]>", "]]> ]]> ", "]]>]]>", "x]]>y", "\n<![CDATA[x",
      "<![cdata[x]]>", "<![CDATA[<![CDATA[x]]>]]>", "]]>\v", "<![CDATA[]]>", " ]]>", "\v<![CDATA[",
  };
  for (const std::string& s : texts) expectAllAgree(s);
  for (const std::string& edge : kEdgeCharacters) {
    for (const std::string& s :
         {edge + "share", "x" + edge + "share", "share" + edge, "a." + edge, "a" + edge + ". ", "a.jpg" + edge + "1",
          "a.jpg " + edge, edge + "a.jpg", "a" + edge + ".jpg", "a.jpg" + edge, "a.jpg" + edge + " ", " " + edge + ".png",
          "data:" + edge + ";base64,", "data:a" + edge + ";base64,", "data:" + edge + "a;base64,", "data:a;" + edge + "base64,",
          "https://" + edge + "schema.org", "http://schema.org" + edge, edge + "Article", "News" + edge + "Article",
          "APIReference" + edge, edge + "<![CDATA[x]]>", "<![CDATA[x]]>" + edge, "]]>" + edge + " "})
      expectAllAgree(s);
  }
}

TEST(ContentMatchers, GiveTheExpectedAnswers) {
  EXPECT_TRUE(NamesSharing("post_share-buttons"));
  EXPECT_FALSE(NamesSharing("shared-content"));
  EXPECT_TRUE(NamesSharing("x\xC5\xBFhare"));    // the long s's lead byte makes a boundary after a letter
  EXPECT_FALSE(NamesSharing("\xC5\xBFhare"));    // but none at the start
  EXPECT_TRUE(HasSrcsetHint("a.jpg 1x, b.jpg 2x"));
  EXPECT_FALSE(HasSrcsetHint("a.jpg\v1x"));     // the vertical tab is no space here
  EXPECT_TRUE(IsSrcHint(" a\xF0\x9F\x98\x80.png "));
  EXPECT_EQ(DataURIMediaType("data: image/png ;base64,AAAA"), "image/png");
  EXPECT_TRUE(HasArticleType("NewsArticlePage"));
  EXPECT_FALSE(HasArticleType("MyAPIReferencePage"));
  std::string wrapped = " <![CDATA[{\"a\":1}]]>\n";
  StripCDATAWrapper(wrapped);
  EXPECT_EQ(wrapped, "{\"a\":1}");
}

// A text the matcher accepts; each of its characters in turn is replaced by code points.
struct Word {
  Matcher matcher;
  std::string text;
  std::vector<size_t> everyCodePointAt;  // offsets tried with every code point, not only the near ones
};

TEST(ContentMatchers, AgreeWithThePatternsForEachCodePointInPlaceOfEachCharacter) {
  const std::vector<Word> words = {
      {kSentenceEnd, "ab. c", {}},
      {kSentenceEnd, "ab.", {}},
      {kShare, "x_share_y", {}},
      {kShare, "a share b", {2}},
      {kShare, "a-sharedaddy-b", {1}},
      {kSrcsetHint, "a.jpg 1x", {}},
      {kSrcsetHint, "b.webp\t2w", {}},
      {kSrcHint, " ab.jpeg?x ", {1, 10}},
      {kSrcHint, "a.png", {}},
      {kDataURI, "data: ab ; base64 ,", {6}},
      {kSchemaContext, "https://schema.org/", {4}},
      {kArticleType, "Article", {}},
      {kArticleType, "BackgroundNewsArticle", {}},
      {kArticleType, "SocialMediaPosting", {}},
      {kArticleType, "xAPIReference", {}},
      {kCDATA, " <![CDATA[x]]> ", {}},
  };
  // All code points below 0x800, the range 0x1E00 to 0x21FF, and a few single points, tried at
  // offsets not listed in everyCodePointAt.
  std::vector<char32_t> near;
  for (char32_t c = 0; c < 0x800; ++c) near.push_back(c);
  for (char32_t c = 0x1E00; c < 0x2200; ++c) near.push_back(c);
  for (char32_t c : {0xD7FFu, 0xE000u, 0xFEFFu, 0xFF10u, 0xFF21u, 0xFF41u, 0xFFFDu, 0x10000u, 0x10FFFFu}) near.push_back(c);
  size_t variants = 0;
  for (const Word& w : words) {
    // Every word must be accepted unchanged, so a variant that flips the answer exercises the
    // boundary.
    ASSERT_TRUE(handYes(w.matcher, w.text)) << shown(w.text);
    expectAgrees(w.matcher, w.text);
    for (size_t at = 0; at < w.text.size(); ++at) {
      // The words are ASCII, so replacing one byte replaces exactly one character.
      const auto variant = [&](char32_t cp) { return w.text.substr(0, at) + utf8(cp) + w.text.substr(at + 1); };
      const bool all = std::find(w.everyCodePointAt.begin(), w.everyCodePointAt.end(), at) != w.everyCodePointAt.end();
      if (all) {
        for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
          // Surrogates are not scalar values and have no UTF-8 form.
          if (cp >= 0xD800 && cp <= 0xDFFF) continue;
          expectAgrees(w.matcher, variant(cp));
          ++variants;
        }
      } else {
        for (char32_t cp : near) expectAgrees(w.matcher, variant(cp));
        variants += near.size();
      }
      // Stops the whole test at the first fatal disagreement instead of repeating it for every
      // remaining code point.
      if (HasFatalFailure()) return;
    }
  }
  // One full sweep adds 1,114,112 - 2,048 = 1,112,064 variants, so passing this bound shows at
  // least one offset took every code point.
  EXPECT_GT(variants, 1000000u);
}

std::string randomPieces(std::mt19937& rng, const std::vector<std::string>& pieces, size_t maxCount) {
  // The count is drawn from 0 to maxCount inclusive, so an empty string is possible.
  std::uniform_int_distribution<size_t> count(0, maxCount), pick(0, pieces.size() - 1);
  std::string s;
  for (size_t n = count(rng); n > 0; --n) s += pieces[pick(rng)];
  return s;
}

TEST(ContentMatchers, AgreeWithThePatternsOnRandomTexts) {
  const std::vector<std::string> common = {" ", " ", "\t", "\n", "\v", "\f", "\r", "a", "Z", "0", "7", "_", "-",
                                           ".", ".", ";", ",", ":", "/", "\xC3\xA9", "\xE5\xB9\xBF", "\xF0\x9F\x98\x80"};
  std::vector<std::vector<std::string>> pieces(kMatchers);
  pieces[kSentenceEnd] = {". ", ".", "word", "\xC2\xA0"};
  pieces[kShare] = {"share", "SHARE", "sh", "are", "daddy", "DADDY", "sharedaddy", "\xC5\xBF", "\xC5\xBFhare", "s",
                    "__", "x"};
  pieces[kSrcsetHint] = {".jpg", ".JPEG", ".png", ".webp", ".jp", "g", "1x", "2w", "\xEF\xBC\x91", "img", ".jpg 1x",
                          " 2", " ", "\t"};
  pieces[kSrcHint] = {".jpg", ".PNG", ".jpeg", ".webp", "a", "http://x/", "?w=1", "\xC3\xA9"};
  pieces[kDataURI] = {"data:", "DATA:", "data:", "image/png", "svg+xml", "base64", "BASE", "64", "ba\xC5\xBF" "e64",
                      ";base64,", "; base64 ,", "data:a;base64,", " ", ";"};
  pieces[kSchemaContext] = {"http", "https", "://", "schema", ".org", "/", "S", "\xC5\xBF", "://schema.org", "x", "http://schema.org",
                            "https://schema.org/", "://\xC5\xBF" "chema.org"};
  pieces[kArticleType] = {"Article", "News", "Report", "age", "Blog", "Posting", "Tech", "APIReference", "API",
                          "Reference", "Scholarly", "Medical", "Social", "Media", "\xC5\xBF", "\xE2\x84\xAA", "s", "k"};
  pieces[kCDATA] = {"<![CDATA[", "]]>", "]]>", "]", ">", "<!", "[CDATA[", "{}", "\"a\""};
  // The fixed seed makes every run produce the same texts, so a failure can be reproduced.
  std::mt19937 rng(23);
  std::vector<int> hits(kMatchers);
  for (int m = 0; m < kMatchers; ++m) {
    std::vector<std::string> all = pieces[m];
    all.insert(all.end(), common.begin(), common.end());
    all.insert(all.end(), kEdgeCharacters.begin(), kEdgeCharacters.end());
    // The anchored patterns match short texts of the words, so those often come up.
    for (int i = 0; i < 100000; ++i) {
      // Odd i draws at most 3 of the matcher's own pieces. Even i draws up to 10 from those pieces
      // mixed with the common and edge characters.
      std::string s = i % 2 ? randomPieces(rng, pieces[m], 3) : randomPieces(rng, all, 10);
      // When i % 4 == 1, the short text gets up to two extra bits on each side. This tests the
      // anchored patterns against nearly matching surroundings.
      if (i % 4 == 1) s = randomPieces(rng, {" ", "\n", "\xC3\xA9", "\xEF\xBF\xBD", "x"}, 2) + s + randomPieces(rng, {" ", "\n", "\xC3\xA9", "\xEF\xBF\xBD", "x"}, 2);
      expectAgrees(static_cast<Matcher>(m), s);
      if (HasFatalFailure()) return;
      hits[m] += handYes(static_cast<Matcher>(m), s);
    }
  }
  // More than 1000 yes answers per matcher shows the random texts reach both outcomes.
  for (int m = 0; m < kMatchers; ++m) EXPECT_GT(hits[m], 1000) << "matcher " << m;  // both answers exercised
}

TEST(ContentMatchers, AgreeWithThePatternsOnCorpusValues) {
  size_t values = 0;
  QAE_REQUIRE_EXTERNAL_DIR(::qae_test::corpusDir());
  forEachCorpusNode([&](const platform::html::Node* n) {
    if (n->isText()) {
      // Text node contents go to the text matchers, and attribute values below go to the attribute
      // matchers. HasArticleType sees both.
      for (Matcher m : {kSentenceEnd, kCDATA, kArticleType}) expectAgrees(m, n->data());
      ++values;
    }
    for (const auto& a : n->attrs()) {
      for (Matcher m : {kShare, kSrcsetHint, kSrcHint, kDataURI, kSchemaContext, kArticleType}) expectAgrees(m, a.value);
      ++values;
    }
  });
  // The bound confirms the walk actually read a corpus of real pages.
  EXPECT_GT(values, 100000u);
}

}  // namespace
}  // namespace lucidra::patterns
