/*
 * Tests three things: the title heuristic of getArticleTitle on small pages, the token-coverage
 * score of textSimilarity, and the threshold headerDuplicatesTitle applies against
 * run.articleTitle. The score is asymmetric. It measures how much of the second text's tokens the
 * first text covers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lucidra/text_similarity.h"
#include "page.h"

namespace lucidra {
namespace {

using metadata_testing::Page;

// The cases cover several rules. Titles are cut at separators, but kept whole when the remaining
// part would be too short. A heading that repeats the whole title keeps it whole. A short title
// gives way to the page's single h1. Whitespace is collapsed.
TEST(ArticleTitle, Heuristic) {
  struct Case {
    std::string name, head, body, want;
  };
  const std::vector<Case> cases = {
      {"cut at a hierarchical separator, one word lost", "<title>Site / Some Article Title Here</title>", "",
       "Some Article Title Here"},
      {"short head stays whole", "<title>Foo Bar Baz - Site</title>", "", "Foo Bar Baz - Site"},
      {"head before the last separator", "<title>Five words in the article title - Brand Name</title>", "",
       "Five words in the article title"},
      {"last separator needs a following space", "<title>Long article title with many words - Site-Name</title>",
       "", "Long article title with many words"},
      {"short part after a colon", "<title>Review: Great phone</title>", "", "Review: Great phone"},
      {"text after the last colon", "<title>Breaking: The Quick Brown Fox Jumps Over</title>", "",
       "The Quick Brown Fox Jumps Over"},
      {"long text before the colon keeps the title",
       "<title>One two three four five six: Quick brown fox jumps</title>", "",
       "One two three four five six: Quick brown fox jumps"},
      {"a heading repeats the whole title", "<title>News: The Quick Brown Fox Jumps Over</title>",
       "<h2> News: The Quick Brown Fox Jumps Over </h2>", "News: The Quick Brown Fox Jumps Over"},
      {"heading text across elements, spaces around it", "<title>News: The Quick Brown Fox Jumps Over</title>",
       "<h1>\n News: The <em>Quick</em> Brown <span></span>Fox Jumps Over\u00a0</h1>",
       "News: The Quick Brown Fox Jumps Over"},
      {"heading with more text does not repeat the title", "<title>News: The Quick Brown Fox Jumps Over</title>",
       "<h1>News: The Quick Brown Fox Jumps Over!</h1><h2>News: The Quick</h2><h2> </h2>",
       "The Quick Brown Fox Jumps Over"},
      {"short title, exactly one h1", "<title>Short one</title>", "<h1>A  much longer  heading of words</h1>",
       "A much longer heading of words"},
      {"short title, two h1", "<title>Short one</title>", "<h1>A much longer heading of words</h1><h1>x</h1>",
       "Short one"},
      {"whitespace normalised", "<title>\n  A   normal\t\tpage title  </title>", "", "A normal page title"},
      {"no title element", "", "<h1>Only a heading here, five</h1>", "Only a heading here, five"},
      {"no title element, short heading", "", "<h1>Only four words here</h1>", ""},
      {"no title, no heading", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // head goes into the document head and body into its body, so each case controls both the
    // title element and the headings.
    Page page("<html><head>" + c.head + "</head><body>" + c.body + "</body></html>");
    EXPECT_EQ(page.parser.getArticleTitle(), c.want);
  }
}

// The score is 1 minus the length of b's uncovered tokens joined by spaces, over the length of all
// b's tokens joined. For "foo bar baz" the uncovered "baz" is 3 of 11 characters, giving 1 - 3/11.
TEST(TextSimilarity, Values) {
  EXPECT_NEAR(textSimilarity("Foo Bar", "foo bar baz"), 1 - 3.0 / 11, 1e-12);
  EXPECT_EQ(textSimilarity("a-b, c!", "C B A"), 1.0);
  EXPECT_EQ(textSimilarity("x", "y z"), 0.0);
  // Asymmetric: how much of b is covered by a.
  EXPECT_EQ(textSimilarity("foo bar baz", "Foo Bar"), 1.0);
  // Repeated unique tokens count every time.
  EXPECT_NEAR(textSimilarity("a", "a bb bb"), 1 - 5.0 / 7, 1e-12);
  // Non-ASCII letters separate tokens.
  EXPECT_EQ(textSimilarity("caf", "caf\xC3\xA9"), 1.0);
  // No token in b: 0/0, never similar.
  EXPECT_TRUE(std::isnan(textSimilarity("foo", "")));
  EXPECT_TRUE(std::isnan(textSimilarity("foo", " -- !")));
  // A text whose bytes are all outside ASCII has no tokens at all, so the score is NaN.
  EXPECT_TRUE(std::isnan(textSimilarity("foo", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8")));
}

// Only h1 and h2 are compared. The heading counts as a duplicate when textSimilarity(title,
// heading) is above 0.75. "aaa bbbb cccccc" leaves 3 of 15 characters uncovered, scoring 0.8, so
// it passes.
TEST(HeaderDuplicatesTitle, Threshold) {
  struct Case {
    std::string heading;
    bool want;
  };
  const std::vector<Case> cases = {
      {"<h1>bbbb cccccc</h1>", true},
      {"<h2> BBBB, cccccc! </h2>", true},
      {"<h3>bbbb cccccc</h3>", false},
      // "aaaa" is 4 of the 16 characters of "aaaa bbbb cccccc": exactly 0.75, not above.
      {"<h1>aaaa bbbb cccccc</h1>", false},
      {"<h1>aaa bbbb cccccc</h1>", true},
      {"<h1>something else</h1>", false},
  };
  for (const auto& c : cases) {
    Page page("<html><body>" + c.heading + "</body></html>");
    // The title is set directly, so these cases test only the comparison and not title extraction.
    page.parser.run.articleTitle = "bbbb cccccc";
    Node* body = platform::html::firstElementByTag(page.doc.root, platform::html::Tag::Body);
    EXPECT_EQ(page.parser.headerDuplicatesTitle(body->firstElementChild()), c.want) << c.heading;
  }
  Page page("<html><body>text</body></html>");
  page.parser.run.articleTitle = "text";
  Node* body = platform::html::firstElementByTag(page.doc.root, platform::html::Tag::Body);
  // body's first child is a text node, not a heading, so it never counts even though its text
  // equals the title.
  EXPECT_FALSE(page.parser.headerDuplicatesTitle(body->firstChild));
}

}  // namespace
}  // namespace lucidra
