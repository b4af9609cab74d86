/*
 * Tests the parser's JSON-LD reading on pages built from head markup. Each case puts ld+json
 * scripts into a Page fixture, calls getJSONLD and compares the record it returns, plus the
 * warning messages logged, with what the case expects. Scripts are tried in page order: a script
 * that fails to decode or has an unsupported shape adds a warning and the next one is read. A
 * script passed over for its context or type adds no warning. The record maps name or headline,
 * author names, description, publisher name and datePublished to the keys title, byline, excerpt,
 * siteName and datePublished.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "page.h"

namespace lucidra {
namespace {

using metadata_testing::ldScript;
using metadata_testing::Page;

// warnings defaults to empty, so cases expecting no warning leave it out.
struct Case {
  std::string name;
  std::string head;                         // markup placed in <head>
  std::optional<JsonLDRecord> want;         // none: no script yielded a record
  std::vector<std::string> warnings = {};  // the warning messages, in order
};

const char* kArticle =
    R"({"@context":"https://schema.org","@type":"NewsArticle","name":" The Name ",)"
    R"("author":{"name":" Ann Author "},"description":" Summary. ",)"
    R"("publisher":{"@type":"Organization","name":" Daily "},"datePublished":" 2024-01-02 "})";

TEST(JSONLD, Shapes) {
  // datePublished keeps its spaces while the other values are trimmed.
  const JsonLDRecord full = {{"title", "The Name"},
                             {"byline", "Ann Author"},
                             {"excerpt", "Summary."},
                             {"siteName", "Daily"},
                             {"datePublished", " 2024-01-02 "}};
  const std::vector<Case> cases = {
      {"plain object", ldScript(kArticle), full},
      {"CDATA wrapper", ldScript(std::string("\n  <![CDATA[") + kArticle + "]]>  \n"), full},
      {"array: first article element",
       ldScript(R"([{"@context":"https://schema.org","@type":"WebSite","name":"Site"},)"
                R"({"@context":"http://schema.org/","@type":"BlogPosting","name":"Post"}])"),
       JsonLDRecord{{"title", "Post"}}},
      {"array without article", ldScript(R"([{"@type":"WebSite"}, 3])"), std::nullopt,
       {"unsupported JSON-LD structure"}},
      {"top-level string", ldScript(R"("just text")"), std::nullopt, {"unsupported JSON-LD structure"}},
      {"broken JSON, then a good script", ldScript("{\"@context\":") + ldScript(kArticle), full,
       {"error decoding JSON-LD"}},
      {"first WebSite, then NewsArticle",
       ldScript(R"({"@context":"https://schema.org","@type":"WebSite","name":"Site"})") +
           ldScript(R"({"@context":"https://schema.org","@type":"NewsArticle","headline":" H "})"),
       JsonLDRecord{{"title", "H"}}},
      {"graph: BlogPosting chosen",
       ldScript(R"({"@context":"https://schema.org","@graph":[{"@type":"WebPage","name":"Page"},)"
                R"({"@type":"BlogPosting","name":"Blog post"}]})"),
       JsonLDRecord{{"title", "Blog post"}}},
      {"graph without article", ldScript(R"({"@context":"https://schema.org","@graph":[{"@type":"WebPage"}]})"),
       std::nullopt},
      {"graph not an array", ldScript(R"({"@context":"https://schema.org","@graph":{"@type":"Article"}})"),
       std::nullopt},
      {"null type hides the graph",
       ldScript(R"({"@context":"https://schema.org","@type":null,"@graph":[{"@type":"Article"}]})"), std::nullopt},
      {"type given as array", ldScript(R"({"@context":"https://schema.org","@type":["NewsArticle"],"name":"x"})"),
       std::nullopt},
      {"type matching inside the name",
       ldScript(R"({"@context":"https://schema.org","@type":"WeeklyReport","name":"R"})"),
       JsonLDRecord{{"title", "R"}}},
      {"type in other letter case", ldScript(R"({"@context":"https://schema.org","@type":"article","name":"a"})"),
       JsonLDRecord{{"title", "a"}}},
      {"no type member at all, no graph", ldScript(R"({"@context":"https://schema.org","name":"x"})"),
       std::nullopt},
      {"context with vocab",
       ldScript(R"({"@context":{"@vocab":"HTTP://SCHEMA.ORG/"},"@type":"Article","name":"v"})"),
       JsonLDRecord{{"title", "v"}}},
      {"context as array", ldScript(R"({"@context":["https://schema.org"],"@type":"Article","name":"x"})"),
       std::nullopt},
      {"context of another vocabulary", ldScript(R"({"@context":"https://schema.org/x","@type":"Article"})"),
       std::nullopt},
      {"context missing", ldScript(R"({"@type":"Article","name":"x"})"), std::nullopt},
      {"context null", ldScript(R"({"@context":null,"@type":"Article","name":"x"})"), std::nullopt},
      {"record without fields", ldScript(R"({"@context":"https://schema.org","@type":"Article","name":5})"),
       JsonLDRecord{}},
      {"script type must match exactly",
       "<script type=\"application/ld+json; charset=utf-8\">" + std::string(kArticle) +
           "</script><script type=\"Application/ld+json\">" + kArticle + "</script>",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Page per case keeps warnings from one case out of the next.
    Page page("<html><head>" + c.head + "</head><body></body></html>");
    auto got = page.parser.getJSONLD();
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(page.log->messages, c.warnings);
  }
}

TEST(JSONLD, DecodeWarningCarriesTheDecoderMessage) {
  Page page("<html><head>" + ldScript("{not json") + "</head></html>");
  // Only a non-empty decoder message is required, since its exact text is the decoder's.
  EXPECT_FALSE(page.parser.getJSONLD());
  ASSERT_EQ(page.log->errs.size(), 1u);
  EXPECT_FALSE(page.log->errs[0].empty());
}

TEST(JSONLD, AuthorForms) {
  struct AuthorCase {
    std::string author;
    std::optional<std::string> byline;  // none: no byline key
  };
  const std::vector<AuthorCase> cases = {
      {R"({"@type":"Person","name":" Jane Roe "})", "Jane Roe"},
      {R"([{"name":"A"}, "B", {"name":3}, {"name":" C "}])", "A, C"},
      {R"([{"url":"x"}])", ""},
      {R"("Plain String")", std::nullopt},
      {R"({"url":"https://x"})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.author);
    Page page("<html><head>" +
              ldScript(R"({"@context":"https://schema.org","@type":"Article","author":)" + c.author + "}") +
              "</head></html>");
    auto rec = page.parser.getJSONLD();
    ASSERT_TRUE(rec);
    auto it = rec->find("byline");
    if (c.byline) {
      ASSERT_NE(it, rec->end());
      EXPECT_EQ(it->second, *c.byline);
    } else {
      EXPECT_EQ(it, rec->end());
    }
  }
}

TEST(JSONLD, NameOrHeadlineByThePageTitle) {
  struct TitleCase {
    std::string pageTitle;
    std::string want;
  };
  const std::string ld =
      R"({"@context":"https://schema.org","@type":"Article","name":" Daily Planet ","headline":" Moon landing confirmed today "})";
  const std::vector<TitleCase> cases = {
      // The headline covers the page title, the name does not: the headline, untrimmed.
      {"Moon landing confirmed today", " Moon landing confirmed today "},
      // Neither covers it: the name, untrimmed.
      {"Something else entirely", " Daily Planet "},
      // A title without ASCII words is never similar: the name.
      {"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8", " Daily Planet "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageTitle);
    Page page("<html><head><title>" + c.pageTitle + "</title>" + ldScript(ld) + "</head></html>");
    auto rec = page.parser.getJSONLD();
    ASSERT_TRUE(rec);
    EXPECT_EQ((*rec)["title"], c.want);
  }

  // Without a page title and with equal name and headline, the title comes back trimmed.
  Page same("<html><head>" +
            ldScript(R"({"@context":"https://schema.org","@type":"Article","name":" Same ","headline":" Same "})") +
            "</head></html>");
  EXPECT_EQ(same.parser.getJSONLD().value()["title"], "Same");
}

TEST(JSONLD, DeeplyNestedValuesAreHarmless) {
  // 200000 levels of nested arrays in a member that feeds no field; reading must still reach the
  // record and its title.
  std::string deep(200000, '[');
  deep += std::string(200000, ']');
  Page page("<html><head>" +
            ldScript(R"({"@context":"https://schema.org","@type":"Article","name":"n","extra":)" + deep + "}") +
            "</head></html>");
  auto rec = page.parser.getJSONLD();
  ASSERT_TRUE(rec);
  EXPECT_EQ((*rec)["title"], "n");
}

}  // namespace
}  // namespace lucidra
