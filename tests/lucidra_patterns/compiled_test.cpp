/*
 * Checks that compiled() returns one shared Patterns object, and that each of its 24 LazyPattern
 * members compiles on first get() and then returns the same RE2. Further cases check what each
 * pattern matches, captures or rewrites. found uses PartialMatch, so only a pattern's own anchors
 * tie it to the ends of the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {
namespace {

bool found(const re2::RE2& re, std::string_view text) { return re2::RE2::PartialMatch(text, re); }

TEST(CompiledPatterns, AreBuiltOnceAndShared) {
  // Two calls giving the same address shows the Patterns are built once and shared.
  EXPECT_EQ(&compiled(), &compiled());
  // Each compiles on first use; every one of the 24 must compile, and only once.
  const Patterns& p = compiled();
  for (const LazyPattern* lazy :
       {&p.videoHost, &p.nonWordRun, &p.metaProperty, &p.metaName, &p.titleSeparator,
        &p.hierarchicalSeparator, &p.headBeforeLastSeparator, &p.tailAfterFirstSeparator,
        &p.separatorRun, &p.displayNone, &p.visibilityHidden, &p.sentenceEnd, &p.share, &p.squareSize,
        &p.srcsetHint, &p.srcHint, &p.imageExtension, &p.srcsetCandidate, &p.dataURI, &p.articleType,
        &p.cdataWrapper, &p.schemaContext, &p.adLabel, &p.loadingLabel}) {
    // The first get() compiles the pattern, and the second must hand back the same object rather
    // than compile again.
    const re2::RE2& first = lazy->get();
    EXPECT_TRUE(first.ok()) << first.pattern();
    EXPECT_EQ(&first, &lazy->get());
  }
}

// Each entry tests one pattern on one text, for either a match anywhere in the text or none.
TEST(CompiledPatterns, MatchWhatTheirRolesNeed) {
  const Patterns& p = compiled();
  struct {
    const re2::RE2& re;
    std::string text;
    bool expected;
  } cases[] = {
      {p.articleType, "ArticleX", true},
      {p.articleType, "WeeklyReport", true},
      {p.articleType, "WebPage", false},
      {p.articleType, "xArticle", false},  // "^" binds the first alternative only
      {p.articleType, "myAPIReference", true},
      {p.articleType, "APIReferenceX", false},
      {p.schemaContext, "https://schema.org", true},
      {p.schemaContext, "HTTP://Schema.org/", true},
      {p.schemaContext, "https://schema.org/x", false},
      {p.schemaContext, "ftp://schema.org", false},
      {p.schemaContext, " https://schema.org", false},
      {p.videoHost, "https://www.youtube.com/embed/x", true},
      {p.videoHost, "//player.vimeo.com/video/1", true},
      {p.videoHost, "https://upload.wikimedia.org/a.webm", true},
      {p.videoHost, "https://player.twitch.tv/?channel=x", true},
      {p.videoHost, "https://example.com/youtube", false},
      {p.displayNone, "DISPLAY : None", true},
      {p.displayNone, "display:block", false},
      {p.visibilityHidden, "visibility:\thidden", true},
      {p.visibilityHidden, "visibility: collapse", false},
      {p.displayNone, "display\v:none", false},  // \s is not the vertical tab
      {p.share, "share-bar", true},
      {p.share, "sharing", false},
      {p.share, "post_sharedaddy_x", true},
      {p.imageExtension, "photo.JPG", true},
      {p.imageExtension, "photo.gif", false},
      {p.srcHint, " /a/b.png?x=1 ", true},
      {p.srcHint, "a b.png", false},
      {p.srcsetHint, "a.webp 2x", true},
      {p.dataURI, "data: image/png ; base64 ,AAA", true},
      {p.dataURI, "data:image/png,AAA", false},
      {p.cdataWrapper, "  <![CDATA[", true},
      {p.cdataWrapper, "<![cdata[", false},
      {p.adLabel, "Advertisement", true},
      {p.adLabel, "Publicité", true},
      {p.adLabel, "реклама", true},  // Unicode case folding
      {p.adLabel, "Ads", false},
      {p.loadingLabel, "Loading…", true},
      {p.loadingLabel, "chargement...", true},
      {p.loadingLabel, "loading..", false},
      {p.metaName, " og : title ", true},
      {p.metaName, "weibo:article:title", true},
      {p.metaName, "og:titles", false},
      {p.sentenceEnd, "end.", true},
      {p.sentenceEnd, "3.5", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(found(c.re, c.text), c.expected) << c.re.pattern() << " on \"" << c.text << '"';
}

TEST(CompiledPatterns, SeparatorPatternsRewriteTitles) {
  const Patterns& p = compiled();
  std::string head = "Site » Section – Story - Part 2";
  // Replacing with \1 keeps everything before the last separator, including the space before it.
  re2::RE2::GlobalReplace(&head, p.headBeforeLastSeparator, "\\1");
  EXPECT_EQ(head, "Site » Section – Story ");
  std::string tail = "Site | Story | Part";
  // Here \1 keeps what follows the first separator, with its leading space.
  re2::RE2::GlobalReplace(&tail, p.tailAfterFirstSeparator, "\\1");
  EXPECT_EQ(tail, " Story | Part");
  EXPECT_TRUE(found(p.titleSeparator, "a — b"));
  // A separator counts only with a space on each side.
  EXPECT_FALSE(found(p.titleSeparator, "a—b"));
  EXPECT_TRUE(found(p.hierarchicalSeparator, "a » b"));
  EXPECT_FALSE(found(p.hierarchicalSeparator, "a | b"));
}

// The field capture runs to the end of the name, so og:image:width gives "image:width". The
// metadata test expects that field to fill no image.
TEST(CompiledPatterns, MetaPropertyImageSwallowsItsSuffix) {
  std::string prefix, field;
  ASSERT_TRUE(re2::RE2::PartialMatch("og:image:width", compiled().metaProperty, &prefix, &field));
  EXPECT_EQ(prefix, "og");
  EXPECT_EQ(field, "image:width");
}

TEST(CompiledPatterns, SquareSizeAndSrcsetCandidatesCaptureTheirParts) {
  int w = 0, h = 0;
  // squareSize captures both numbers even when they differ; equality is left to the caller.
  ASSERT_TRUE(re2::RE2::PartialMatch("icon-32x48.png", compiled().squareSize, &w, &h));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 48);
  std::string url, size, sep;
  // The size capture keeps its leading space, and the separator is captured on its own.
  ASSERT_TRUE(re2::RE2::PartialMatch("a.jpg 2x, b.jpg", compiled().srcsetCandidate, &url, &size, &sep));
  EXPECT_EQ(url, "a.jpg");
  EXPECT_EQ(size, " 2x");
  EXPECT_EQ(sep, ",");
}

}  // namespace
}  // namespace lucidra::patterns
