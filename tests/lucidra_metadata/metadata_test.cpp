#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lucidra/selection_helpers.h"
#include "page.h"

namespace lucidra {
namespace {

using metadata_testing::ldScript;
using metadata_testing::Page;

// Wraps the fragment in a minimal document. When withJSONLD is false the parser gets an empty
// optional, so any JSON-LD script in the head is present but unused.
MetadataRecord metadataOf(const std::string& head, bool withJSONLD = true) {
  Page page("<html><head>" + head + "</head><body></body></html>");
  std::optional<JsonLDRecord> ld;
  // getJSONLD has to run first because its result is an input to getArticleMetadata.
  if (withJSONLD) ld = page.parser.getJSONLD();
  return page.parser.getArticleMetadata(ld);
}

// With an empty head, iterating the record still yields exactly these eight keys, each with an
// empty value. The expected order is alphabetical, not the order the fields are filled.
TEST(Metadata, RecordHasExactlyTheEightKeys) {
  MetadataRecord md = metadataOf("");
  std::vector<std::string> keys;
  for (const auto& [k, v] : md) {
    keys.push_back(k);
    // Streaming the key names which field came back non-empty.
    EXPECT_EQ(v, "") << k;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"byline", "excerpt", "favicon", "image", "modifiedTime",
                                            "publishedTime", "siteName", "title"}));
}

// Each case is a head fragment, the field to read and its expected value. The cases show several
// rules. Prefix and field are trimmed and case-folded (" OG : Title "). One space-separated
// property can fill two fields. Some keys fill nothing (dcterms.created, og:image:width). Empty
// content leaves the field empty.
TEST(Metadata, MetaKeyFormation) {
  struct Case {
    std::string meta;
    std::string field, want;
  };
  const std::vector<Case> cases = {
      {R"(<meta property="og:title" content=" OG title ">)", "title", "OG title"},
      {R"(<meta property="blog:title" content="Unanchored">)", "title", "Unanchored"},
      {R"(<meta property=" OG : Title " content="Spaced">)", "title", "Spaced"},
      {R"(<meta property="dc:description twitter:title" content="Both">)", "title", "Both"},
      {R"(<meta property="dc:description twitter:title" content="Both">)", "excerpt", "Both"},
      {R"(<meta name="DC.Creator" content="Dotted Name">)", "byline", "Dotted Name"},
      {R"(<meta name="DC.title" content="DC">)", "title", "DC"},
      {R"(<meta name="dcterms.created" content="2020">)", "publishedTime", ""},
      {R"(<meta name="weibo:article:create_at" content="2020">)", "publishedTime", ""},
      {R"(<meta name="parsely-pub-date" content="2021">)", "publishedTime", "2021"},
      {R"(<meta name="twitter:image" content="t.png">)", "image", "t.png"},
      {R"(<meta property="og:image:width" content="600">)", "image", ""},
      {R"(<meta name="description extra" content="x">)", "excerpt", ""},
      {R"(<meta property="og:title" content="">)", "title", ""},
      // A property that yields a key wins over the name; one that yields none does not.
      {R"(<meta property="og:title" name="description" content="P">)", "excerpt", ""},
      {R"(<meta property="foo" name="description" content="N">)", "excerpt", "N"},
      // The last element with a key wins.
      {R"(<meta property="og:site_name" content="First"><meta property="og:site_name" content="Second">)",
       "siteName", "Second"},
      {R"(<meta property="article:modified_time" content="2022-02-02">)", "modifiedTime", "2022-02-02"},
  };
  for (const auto& c : cases) {
    // Labels every failure with the markup that produced it.
    SCOPED_TRACE(c.meta);
    EXPECT_EQ(metadataOf(c.meta)[c.field], c.want);
  }
}

// The preference among keys for one field is fixed and does not follow markup order.
// og:description beats a later name="description", and og:image beats an earlier name="image".
// JSON-LD name and datePublished beat every meta tag.
TEST(Metadata, SourcesInOrder) {
  // JSON-LD first, then the meta keys in their listed order.
  const std::string ld = ldScript(
      R"({"@context":"https://schema.org","@type":"Article","name":"LD title","author":"plain string",)"
      R"("datePublished":"2001"})");
  MetadataRecord md = metadataOf(ld +
                                 R"(<meta property="og:title" content="OG">)"
                                 R"(<meta name="author" content="Meta Author">)"
                                 R"(<meta property="dc:creator" content="DC Creator">)"
                                 R"(<meta property="og:description" content="OG desc">)"
                                 R"(<meta name="description" content="Plain desc">)"
                                 R"(<meta name="image" content="i.png"><meta property="og:image" content="og.png">)"
                                 R"(<meta property="article:published_time" content="2002">)");
  EXPECT_EQ(md["title"], "LD title");
  EXPECT_EQ(md["byline"], "DC Creator");  // a string author gives no JSON-LD byline
  EXPECT_EQ(md["excerpt"], "OG desc");
  EXPECT_EQ(md["image"], "og.png");
  EXPECT_EQ(md["publishedTime"], "2001");

  // Without the JSON-LD record the meta values apply.
  MetadataRecord noLD = metadataOf(ld + R"(<meta property="og:title" content="OG">)", false);
  EXPECT_EQ(noLD["title"], "OG");
  EXPECT_EQ(noLD["publishedTime"], "");
}

TEST(Metadata, TitleFallsBackToThePageTitle) {
  // The HTML parse turns "&amp;amp;" into "&amp;", and the title text is then unescaped once more
  // into "&".
  EXPECT_EQ(metadataOf("<title>Just &amp;amp; the page</title>")["title"], "Just & the page");
}

// An article:author value is dropped when it is an absolute URL or starts with "/". A relative
// path without the leading slash, such as "authors/jane", is kept as a byline.
TEST(Metadata, ArticleAuthorOnlyWhenNotALink) {
  struct Case {
    std::string content, want;
  };
  const std::vector<Case> cases = {
      {"https://facebook.com/someone", ""},
      {"/authors/jane", ""},
      {"Jane Doe", "Jane Doe"},
      {"authors/jane", "authors/jane"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(metadataOf(R"(<meta property="article:author" content=")" + c.content + "\">")["byline"], c.want)
        << c.content;
  }
}

// The HTML parse decodes references once. Title, byline and siteName are unescaped a second time,
// while the image URL is not, so it keeps its "&amp;".
TEST(Metadata, UnescapesTextFieldsOnly) {
  MetadataRecord md = metadataOf(R"(<meta property="og:title" content="Tom &amp;amp; Jerry">)"
                                 R"(<meta name="author" content="A &amp;lt;B&amp;gt;">)"
                                 R"(<meta property="og:site_name" content="&amp;copy; Site">)"
                                 R"(<meta property="og:image" content="/i.png?a=1&amp;amp;b=2">)");
  EXPECT_EQ(md["title"], "Tom & Jerry");
  EXPECT_EQ(md["byline"], "A <B>");
  // The second decode turns the named reference into its UTF-8 bytes.
  EXPECT_EQ(md["siteName"], "\xC2\xA9 Site");
  EXPECT_EQ(md["image"], "/i.png?a=1&amp;b=2");
}

// Each case puts its links in the head and expects the href resolved against the default page URL.
// "first.png" resolving to /news/first.png shows a relative href is taken against the document's
// directory.
TEST(Favicon, Choice) {
  struct Case {
    std::string name, links, want;
  };
  const std::vector<Case> cases = {
      {"larger square size wins",
       R"(<link rel="icon" type="image/png" sizes="32x32" href="/a.png">)"
       R"(<link rel="icon" type="image/png" sizes="192x192" href="/b.png">)",
       "https://example.com/b.png"},
      {"ico is never chosen", R"(<link rel="icon" type="image/x-icon" href="/favicon.ico">)", ""},
      {"first qualifying link even with size 0; ties keep the earlier",
       R"(<link rel="shortcut icon" href="first.png"><link rel="icon" href="second.png">)",
       "https://example.com/news/first.png"},
      {"size from the href when sizes has none",
       R"(<link rel="icon" sizes="16x16" href="/s.png"><link rel="icon" sizes="any" href="/icon-96x96.png">)",
       "https://example.com/icon-96x96.png"},
      {"unequal numbers give no size; numbers compare as text",
       R"(<link rel="icon" href="/first.png"><link rel="icon" sizes="64x32" href="/b.png">)"
       R"(<link rel="icon" sizes="096x96" href="/c.png">)",
       "https://example.com/first.png"},
      {"type image/png without .png in the href",
       R"(<link rel="apple-touch-icon" type="image/png" href="//cdn.example.org/touch">)",
       "https://cdn.example.org/touch"},
      {"rel is case-sensitive", R"(<link rel="ICON" type="image/png" href="/a.png">)", ""},
      {"empty href", R"(<link rel="icon" type="image/png" href="  ">)", ""},
      {"huge sizes do not overflow",
       R"(<link rel="icon" sizes="99999999999999999999999x99999999999999999999999" href="/big.png">)"
       R"(<link rel="icon" sizes="512x512" href="/b.png">)",
       "https://example.com/big.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page("<html><head>" + c.links + "</head></html>");
    EXPECT_EQ(page.parser.getArticleFavicon(), c.want);
  }

  // An empty URL leaves documentURL unset, and the href comes back exactly as written.
  Page noBase(R"(<html><head><link rel="icon" href="img/i.png"></head></html>)", "");
  EXPECT_EQ(noBase.parser.getArticleFavicon(), "img/i.png");
}

// rel must be exactly "author". itemprop needs an "author" token, and case matters there.
// Otherwise the match string is tested case-insensitively for byline words, which "by-line" does
// not contain.
TEST(Byline, Candidates) {
  struct Case {
    std::string attrs, match;
    bool want;
  };
  const std::vector<Case> cases = {
      {R"(rel="author")", "", true},
      {R"(rel="author nofollow")", "", false},
      {R"(itemprop="name author")", "", true},
      {R"(itemprop="Author")", "", false},
      {"", "post-byline x", true},
      {"", "p-AUTHOR", true},
      {"", "by-line", false},
  };
  for (const auto& c : cases) {
    // The case attributes are pasted into the tag after the unquoted id.
    Page page("<html><body><span id=x " + c.attrs + ">a</span></body></html>");
    Node* span = platform::html::firstElementByTag(page.doc.root, platform::html::Tag::Span);
    // ASSERT ends this test at once if the parse produced no span.
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(page.parser.isValidByline(span, c.match), c.want) << c.attrs << " | " << c.match;
  }
}

// The walk asks with the class and the id apart instead of the match string: the answers
// must agree wherever whitespace (ASCII or not) surrounds, joins or splits the words.
TEST(Byline, ClassAndIdApartAgreeWithTheMatchString) {
  // Class and id pairs with ASCII and non-ASCII whitespace around, between or inside the words.
  // Some pairs split a word across the two values, as "autho" and "r" do.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"byline", ""},          {"", "byline"},          {"by line", "x"},       {"  author\t", "  "},
      {"a \xC2\xA0 byline", ""}, {"p-\nauthor", ""},      {"date\x0Bline", "x"}, {"written", "by"},
      {"x", " dateline "},     {"AUTHOR", ""},          {"autho", "r"},         {"\xC2\x85writtenby", ""},
  };
  for (const auto& [cls, id] : cases) {
    Page page("<html><body><span>a</span></body></html>");
    Node* span = platform::html::firstElementByTag(page.doc.root, platform::html::Tag::Span);
    ASSERT_NE(span, nullptr);
    // Set after parsing so the raw bytes, control characters included, reach the attributes
    // without HTML normalisation.
    span->setAttr("class", cls);
    span->setAttr("id", id);
    // The static overload takes rel, itemprop, class and id separately. Its answer must equal the
    // node overload given the combined matchString.
    EXPECT_EQ(lucidra::Parser::isValidByline(span->attr("rel"), span->attr("itemprop"), cls, id),
              page.parser.isValidByline(span, sel::matchString(span)))
        << cls << " | " << id;
  }
}

}  // namespace
}  // namespace lucidra
