#include <gtest/gtest.h>

#include <string>

#include "lucidra/parser.h"
#include "lucidra/prep_lists.h"
#include "platform/url/url.h"
#include "tests/lucidra_scoring/page_fixture.h"

namespace lucidra {
namespace {

using testing::Page;

// The names of the listed nodes (comments by their text), joined by spaces.
std::string names(const std::vector<Node*>& nodes) {
  std::string out;
  for (const Node* n : nodes) {
    if (!out.empty()) out += ' ';
    out += n->isComment() ? "!" + std::string(n->data()) : std::string(n->data());
  }
  return out;
}

// Foreign content is where a script or style can hold elements and comments: what lies
// inside them leaves the document with them, so it must not be listed for later steps.
TEST(PrepLists, LeaveOutWhatRemovedScriptsAndStylesHold) {
  struct {
    const char* html;
    const char* scripts;
    const char* comments;
    const char* styles;
    const char* fonts;
    const char* metas;
    const char* links;
  } cases[] = {
      {"<svg><script><!--c--><font></font><style><link></style></script></svg>", "script", "", "", "", "", ""},
      // inside a style: comments, fonts and nested styles still count, links do not
      {"<svg><style><!--c--><font></font><style><link></style></style></svg><link>", "", "!c", "style style", "font", "",
       "link"},
      // a box closes where its subtree ends, also when it is empty or the last of its parent
      {"<svg><script/></svg><!--a--><svg><g><style/></g></svg><link><svg><g><style><g/></style></g></svg><meta>", "script",
       "!a", "style style", "", "meta", "link"},
      {"<svg><script><script><!--x--></script></script></svg><font></font>", "script script", "", "", "font", "", ""},
  };
  for (const auto& c : cases) {
    Page page(c.html);
    const PrepLists l = gatherPrepLists(page.root());
    EXPECT_EQ(names(l.scripts), c.scripts) << c.html;
    EXPECT_EQ(names(l.comments), c.comments) << c.html;
    EXPECT_EQ(names(l.styles), c.styles) << c.html;
    EXPECT_EQ(names(l.fonts), c.fonts) << c.html;
    EXPECT_EQ(names(l.metas), c.metas) << c.html;
    EXPECT_EQ(names(l.links), c.links) << c.html;
  }
}

TEST(PrepLists, ListEveryImageAndNoscriptInDocumentOrder) {
  Page page("<img src=a><noscript><img src=b></noscript><p><img src=c><noscript>x</noscript>");
  const PrepLists l = gatherPrepLists(page.root());
  ASSERT_EQ(l.imgs.size(), 2u);
  EXPECT_EQ(l.imgs[0]->attr("src"), "a");
  EXPECT_EQ(l.imgs[1]->attr("src"), "c");
  EXPECT_EQ(l.noscripts.size(), 2u);
  EXPECT_FALSE(l.brWithChildren);
  EXPECT_FALSE(l.anyBr);
  Page withBreak("<div>a<br>b</div>");
  EXPECT_TRUE(gatherPrepLists(withBreak.root()).anyBr);
}

// Breaks still become paragraphs in the whole run, where preparation works on the lists.
TEST(PrepLists, BreakRunsStillBecomeParagraphs) {
  auto article = FromReader(
      "<html><body><div>" + std::string(3, ' ') +
          "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore."
          "<br><br>Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea.</div>"
          "</body></html>",
      nullptr);
  ASSERT_TRUE(article.ok());
  ASSERT_NE(article->Node, nullptr);
  EXPECT_NE(platform::html::outerHTML(article->Node).find("<p>Ut enim"), std::string::npos)
      << platform::html::outerHTML(article->Node);
}

// The whole run: an icon link inside a foreign style or script is gone before the
// metadata is read; one outside counts.
TEST(PrepLists, FaviconIgnoresWhatPreparationRemoved) {
  auto url = platform::url::parse("https://example.org/a");
  ASSERT_TRUE(url.ok());
  const char* hidden = "<svg><style><link rel=icon href=style.png></style><script><link rel=icon href=script.png>"
                       "</script></svg><p>text</p>";
  for (const std::string extra : {"", "<link rel=icon href=shown.png>"}) {
    auto article = FromReader(std::string(hidden) + extra, &*url);
    ASSERT_TRUE(article.ok());
    EXPECT_EQ(article->Favicon, extra.empty() ? "" : "https://example.org/shown.png");
  }
}

}  // namespace
}  // namespace lucidra
