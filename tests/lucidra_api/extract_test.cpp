// The one call: results, metadata, and each kind of failure with the program's text.
#include <gtest/gtest.h>
#include <lucidra/lucidra.h>

#include <algorithm>
#include <chrono>

#include "pages.h"

namespace {

using lucidra::ErrorKind;
using namespace lucidra_api_test;

TEST(Extract, ArticleWithEveryMetadataField) {
  lucidra::Extracted a = lucidra::extract(articlePage(), "https://example.org/news/footbridge");
  ASSERT_TRUE(a.ok()) << a.error.message;
  EXPECT_EQ(a.url, "https://example.org/news/footbridge");
  const lucidra::Metadata& m = a.metadata;
  EXPECT_EQ(m.Title, "Footbridge | Valley News");
  EXPECT_EQ(m.Byline, "Ada Byline");
  EXPECT_EQ(m.Excerpt, "The council rebuilds the bridge.");
  EXPECT_EQ(m.SiteName, "Valley News");
  EXPECT_EQ(m.Image, "https://example.org/bridge.jpg");
  EXPECT_EQ(m.Favicon, "https://example.org/favicon.png");
  EXPECT_EQ(m.Language, "en-GB");
  EXPECT_EQ(m.PublishedTime, "2026-03-01T08:00:00Z");
  EXPECT_EQ(m.ModifiedTime, "2026-03-02T09:30:00Z");

  // rfind with position 0 can only match at the start, so this is a prefix check. The HTML must
  // open with the wrapper div, and a failure shows its first 80 characters.
  EXPECT_EQ(a.html.rfind("<div id=\"lucidra-page-1\"", 0), 0u) << a.html.substr(0, 80);
  // The page's relative link comes back resolved against the absolute URL. The next test checks
  // the opposite case, where no URL is given.
  EXPECT_NE(a.html.find("href=\"https://example.org/history\""), std::string::npos);
  EXPECT_EQ(a.text.rfind("The old footbridge", 0), 0u) << a.text.substr(0, 80);
  // Words from the page around the article must appear in neither rendering.
  for (const std::string* out : {&a.html, &a.text}) {
    EXPECT_EQ(out->find("Copyright"), std::string::npos);
    EXPECT_EQ(out->find("Home"), std::string::npos);
  }
}

// An empty URL is accepted, unlike the relative URL in the failure table. Links and the favicon
// then keep the form the page wrote them in.
TEST(Extract, WithoutURLLinksStayAsWritten) {
  lucidra::Extracted a = lucidra::extract(articlePage(), "");
  ASSERT_TRUE(a.ok()) << a.error.message;
  EXPECT_NE(a.html.find("href=\"/history\""), std::string::npos);
  EXPECT_EQ(a.metadata.Favicon, "/favicon.png");
}

// renderText and renderHTML each switch off one output only. The other one is still filled and the
// call still succeeds.
TEST(Extract, RendersOnlyWhatIsAskedFor) {
  lucidra::Options htmlOnly;
  htmlOnly.renderText = false;
  lucidra::Extracted a = lucidra::extract(articlePage(), "https://example.org/", htmlOnly);
  ASSERT_TRUE(a.ok());
  EXPECT_FALSE(a.html.empty());
  EXPECT_TRUE(a.text.empty());

  lucidra::Options textOnly;
  textOnly.renderHTML = false;
  lucidra::Extracted b = lucidra::extract(articlePage(), "https://example.org/", textOnly);
  ASSERT_TRUE(b.ok());
  EXPECT_TRUE(b.html.empty());
  EXPECT_FALSE(b.text.empty());
}

TEST(Extract, EngineOptionsReachTheEngine) {
  lucidra::Options keep;
  keep.KeepAllClasses = true;
  std::string page = articlePage();
  // Nine characters is the length of "<article>". The tag is replaced by itself plus a classed
  // paragraph, so the class sits inside the article.
  page.replace(page.find("<article>"), 9, "<article><p class=\"lede\">Intro words for the story.</p>");
  lucidra::Extracted kept = lucidra::extract(page, "https://example.org/", keep);
  lucidra::Extracted cleaned = lucidra::extract(page, "https://example.org/");
  ASSERT_TRUE(kept.ok() && cleaned.ok());
  // KeepAllClasses keeps the class attribute, while default options strip it. This shows the
  // option crosses from lucidra::Options into the engine.
  EXPECT_NE(kept.html.find("class=\"lede\""), std::string::npos);
  EXPECT_EQ(cleaned.html.find("class=\"lede\""), std::string::npos);

  lucidra::Options noJSONLD;
  noJSONLD.SkipJSONLD = true;
  // The JSON-LD headline differs from the title element. Whichever one appears shows whether the
  // structured data was read.
  const std::string ld = "<html><head><title>Page title</title><script type=\"application/ld+json\">"
                         "{\"@context\":\"https://schema.org\",\"@type\":\"NewsArticle\",\"headline\":\"LD headline\"}"
                         "</script></head><body><article>" + paragraph() + paragraph() + paragraph() +
                         "</article></body></html>";
  EXPECT_EQ(lucidra::extract(ld, "https://example.org/").metadata.Title, "LD headline");
  EXPECT_EQ(lucidra::extract(ld, "https://example.org/", noJSONLD).metadata.Title, "Page title");
}

// Each row pairs an input with the exact error kind and message that extract must report.
struct FailureCase {
  const char* name;
  std::string page;
  std::string url;
  lucidra::Options options;
  ErrorKind kind;
  std::string message;
};

// Each row can change one field of default Options through a captureless lambda. Such a lambda
// converts to this function pointer.
lucidra::Options with(void (*set)(lucidra::Options&)) {
  lucidra::Options o;
  set(o);
  return o;
}

TEST(Extract, FailuresCarryTheirKindAndTheProgramsText) {
  const std::string page = articlePage();
  const std::string url = "https://example.org/";
  // MaxElements 4 against five elements (html, head, body, two p) gives TooLarge. A deadline set
  // to now has already passed when extract starts. Empty input fails like a page without an
  // article.
  const FailureCase cases[] = {
      {"relative URL", page, "/news/1", {}, ErrorKind::InvalidInput,
       "invalid URL: expected an absolute HTTP or HTTPS URL"},
      {"ftp URL", page, "ftp://example.org/a", {}, ErrorKind::InvalidInput,
       "invalid URL: expected an absolute HTTP or HTTPS URL"},
      {"bad video pattern", page, url, with([](lucidra::Options& o) { o.AllowedVideos = "(unclosed"; }),
       ErrorKind::InvalidInput, "invalid AllowedVideos pattern: missing ): (unclosed"},
      {"page over the input budget", page, url,
       with([](lucidra::Options& o) { o.maxInputBytes = 100; }), ErrorKind::TooLarge,
       "supplied HTML exceeds 100 bytes"},
      {"more elements than allowed", "<p>a</p><p>b</p>", url,
       with([](lucidra::Options& o) { o.MaxElements = 4; }), ErrorKind::TooLarge,
       "extracting article: documents too large: 5 elements"},
      {"rendering over the output budget", page, url,
       with([](lucidra::Options& o) { o.maxOutputBytes = 200; }), ErrorKind::TooLarge,
       "rendering article: extracted output exceeds size limit"},
      {"deadline already passed", page, url,
       with([](lucidra::Options& o) { o.deadline = std::chrono::steady_clock::now(); }),
       ErrorKind::DeadlinePassed, "context deadline exceeded"},
      {"page without an article", emptyPage(), url, {}, ErrorKind::NoArticle,
       "rendering article: the Node field is nil"},
      {"empty input", "", url, {}, ErrorKind::NoArticle, "rendering article: the Node field is nil"},
  };
  // Every failure leaves both renderings empty and still echoes the URL exactly as given, even
  // when that URL is the invalid input.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    lucidra::Extracted a = lucidra::extract(c.page, c.url, c.options);
    EXPECT_EQ(a.error.kind, c.kind);
    EXPECT_EQ(a.error.message, c.message);
    EXPECT_FALSE(a.ok());
    EXPECT_TRUE(a.html.empty());
    EXPECT_TRUE(a.text.empty());
    EXPECT_EQ(a.url, c.url);
  }
}

// Each limit set exactly to the measured size must pass. That is page.size() input bytes, five
// elements, and output bytes equal to the larger rendering of an unlimited run.
TEST(Extract, LimitsAreInclusive) {
  const std::string page = articlePage();
  lucidra::Options o;
  o.maxInputBytes = static_cast<int64_t>(page.size());
  EXPECT_TRUE(lucidra::extract(page, "https://example.org/", o).ok());

  o = {};
  o.MaxElements = 5;  // html, head, body and the two paragraphs
  lucidra::Extracted small = lucidra::extract("<p>a</p><p>b</p>", "https://example.org/", o);
  // Only TooLarge is ruled out here. The two short paragraphs may still yield no article, so ok()
  // is not required.
  EXPECT_NE(small.error.kind, ErrorKind::TooLarge) << small.error.message;

  lucidra::Extracted full = lucidra::extract(page, "https://example.org/");
  o = {};
  o.maxOutputBytes = static_cast<int64_t>(std::max(full.html.size(), full.text.size()));
  EXPECT_TRUE(lucidra::extract(page, "https://example.org/", o).ok());
}

// Metadata is gathered even when no article is found, so a NoArticle result still carries the page
// title.
TEST(Extract, NoArticleKeepsTheMetadata) {
  lucidra::Extracted a = lucidra::extract(emptyPage(), "https://example.org/");
  EXPECT_EQ(a.error.kind, ErrorKind::NoArticle);
  EXPECT_EQ(a.metadata.Title, "Nothing here");
}

TEST(Version, MacrosMatchTheLinkedLibrary) {
  // The three numeric macros joined with dots must equal the string macro. The library's version()
  // must also match it, so the headers agree with the linked binary.
  const std::string fromMacros = std::to_string(LUCIDRA_VERSION_MAJOR) + "." + std::to_string(LUCIDRA_VERSION_MINOR) +
                                 "." + std::to_string(LUCIDRA_VERSION_PATCH);
  EXPECT_EQ(fromMacros, LUCIDRA_VERSION_STRING);
  EXPECT_EQ(lucidra::version(), LUCIDRA_VERSION_STRING);
}

}  // namespace
