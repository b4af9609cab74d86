// grabArticle: passes on copies, content assembly with the sibling rules, the page element
// and the retries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace lucidra::testing {
namespace {

using platform::html::Tag;

std::string prose(size_t n, size_t commas) {
  std::string s;
  size_t chunk = commas ? n / commas : n;
  for (size_t i = 0; i < commas; ++i) s += std::string(chunk - 1, 'a') + ",";
  s += std::string(n - s.size(), 'a');
  return s;
}

// Ids of the element children of n, in order.
std::string childIds(const Node* n) {
  std::string out;
  for (Node* c = n->firstElementChild(); c; c = c->nextElementSibling()) {
    if (!out.empty()) out += ' ';
    out += std::string(c->name()) + "#" + std::string(c->attr("id"));
  }
  return out;
}

TEST(GrabArticle, NoBodyGivesNothing) {
  auto arena = std::make_shared<platform::html::Arena>();
  Node* doc = platform::html::createDocument(*arena);
  platform::html::appendChild(doc, platform::html::createElement(*arena, Tag::Html));
  Parser p;
  p.run.doc = doc;
  p.run.docArena = arena;
  auto log = capture(p);
  EXPECT_EQ(p.grabArticle(), nullptr);
  EXPECT_TRUE(p.run.attempts.empty());
  ASSERT_EQ(log->records.size(), 1u);
  EXPECT_EQ(log->records[0].msg, "no body found in document");
  EXPECT_EQ(log->records[0].level, platform::log::Level::Error);
}

TEST(GrabArticle, LongEnoughFirstPassEndsAtOnce) {
  Page page("<html><body><x-a id=a><p id=p>" + prose(600, 6) + "</p></x-a></body></html>");
  const std::string before = outer(page.doc.root);
  Node* content = page.parser.grabArticle();
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(page.parser.run.attempts.empty());
  EXPECT_TRUE(page.parser.run.flagStripUnlikelys && page.parser.run.flagWeightClasses && page.parser.run.flagCleanConditionally);
  // A new page element holds the kept top candidate, renamed to a div.
  Node* pageEl = content->firstChild;
  ASSERT_NE(pageEl, nullptr);
  EXPECT_EQ(content->lastChild(), pageEl);
  EXPECT_EQ(pageEl->attrs().size(), 2u);
  EXPECT_EQ(pageEl->attrs()[0].key, "id");
  EXPECT_EQ(pageEl->attrs()[0].value, "lucidra-page-1");
  EXPECT_EQ(pageEl->attrs()[1].key, "class");
  EXPECT_EQ(pageEl->attrs()[1].value, "page");
  EXPECT_EQ(childIds(pageEl), "div#a");
  EXPECT_EQ(outer(page.doc.root), before);  // the Parser's document is untouched
}

TEST(GrabArticle, FourShortPassesTakeTheLongestEarliest) {
  // Pass 1 strips the sidebar; passes 2 to 4 keep it and tie: pass 2 wins.
  Page page("<html><body><div class=sidebar><p>Some words here.</p></div><p>Main text that is short.</p></body></html>");
  auto log = capture(page.parser);
  Node* content = page.parser.grabArticle();
  ASSERT_NE(content, nullptr);
  EXPECT_FALSE(page.parser.run.flagStripUnlikelys || page.parser.run.flagWeightClasses || page.parser.run.flagCleanConditionally);
  ASSERT_EQ(page.parser.run.attempts.size(), 4u);
  ASSERT_EQ(page.parser.run.passArenas.size(), 4u);
  EXPECT_EQ(content, page.parser.run.attempts[0].articleContent);
  EXPECT_EQ(content->arena(), page.parser.run.passArenas[1].get());
  EXPECT_EQ(page.parser.run.attempts[0].textLength, 40);
  EXPECT_EQ(page.parser.run.attempts[3].textLength, 24);  // pass 1, last after the stable sort
  // Only the winner's pass copy is still held; the losers' were freed as they lost.
  EXPECT_EQ(page.parser.run.passArenas[0], nullptr);
  EXPECT_EQ(page.parser.run.passArenas[2], nullptr);
  EXPECT_EQ(page.parser.run.passArenas[3], nullptr);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(page.parser.run.attempts[i].articleContent, nullptr);

  std::vector<std::string> info;
  for (const auto& r : log->records)
    if (r.level == platform::log::Level::Info && r.msg != "determined the content container") info.push_back(r.msg);
  std::vector<std::string> expected = {
      "parsed article length is too short", "attempting another pass with stripUnlikelys disabled",
      "parsed article length is too short", "attempting another pass with weight classes disabled",
      "parsed article length is too short", "attempting another pass with cleanConditionally disabled",
      "parsed article length is too short", "using results of the attempt that yielded the longest text"};
  EXPECT_EQ(info, expected);
  const Record* last = &log->records.back();
  EXPECT_EQ(last->attr("pass"), "4");
  EXPECT_EQ(last->attr("textLength"), "40");

  // The wrapping div was created by candidate selection and carries the page marks.
  Node* pageEl = content->firstElementChild();
  EXPECT_EQ(pageEl->attr("id"), "lucidra-page-1");
  EXPECT_EQ(pageEl->attr("class"), "page");
  EXPECT_EQ(content->firstChild, content->lastChild());
}

TEST(GrabArticle, NothingWhenEveryPassIsEmpty) {
  Page page("<html><body></body></html>");
  EXPECT_EQ(page.parser.grabArticle(), nullptr);
  EXPECT_EQ(page.parser.run.attempts.size(), 4u);
}

TEST(GrabArticle, MinTextLengthZeroAcceptsTheFirstPass) {
  Page page("<html><body></body></html>");
  page.parser.options.MinTextLength = 0;
  Node* content = page.parser.grabArticle();
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(page.parser.run.attempts.empty());
  // The empty wrapping div fell to conditional cleaning, so nothing carries the page marks.
  EXPECT_EQ(content->firstChild, nullptr);
}

TEST(GrabArticle, SiblingRules) {
  // top scores 100 (four paragraphs of 25): threshold 20, class bonus 20; wrap stays below.
  const std::string big = "<p>" + prose(1000, 20) + "</p>";
  const std::string small = "<p>" + prose(30, 4) + "</p>";  // scores 6
  Page page("<html><body><x-a id=wrap>"
            "<x-a id=top class=zzz>" + big + big + big + big + "</x-a>"
            "<p id=s80>" + std::string(80, 'x') + "</p>"
            "<p id=s81>" + std::string(64, 'x') + " <a href=/l>" + std::string(16, 'y') + "</a></p>"
            "<p id=prose>" + std::string(39, 'x') + ".</p>"
            "<p id=proselink>" + std::string(38, 'x') + "<a href=/l>y</a>.</p>"
            "<span id=sp>" + big + "</span>"
            "<article id=sec>" + big + "</article>"
            "<x-a id=cls class=zzz>" + small + "</x-a>"
            "<x-a id=nocls>" + small + "</x-a>"
            "</x-a></body></html>");
  page.parser.options.MinTextLength = 0;
  auto log = capture(page.parser);
  Node* content = page.parser.grabArticle();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(childIds(content->firstChild), "div#top p#s81 p#prose div#sp article#sec div#cls");
  int converted = 0;
  for (const auto& r : log->records) converted += r.msg == "converting node into a div";
  EXPECT_EQ(converted, 3);
  const Record* r = log->find("determined the content container");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->attr("score"), "100");
  EXPECT_EQ(r->attr("xpath"), "html[1]/body[1]/x-a[1]/x-a[1]");
}

// The text rules read a paragraph's inner text trimmed (Unicode white space) with every run of
// two or more HTML spaces made one space: only those runs collapse, across text nodes too.
TEST(GrabArticle, SiblingParagraphTextRules) {
  const std::string big = "<p>" + prose(1000, 20) + "</p>";
  const std::string x38(38, 'x'), x39(39, 'x');
  const struct {
    const char* id;
    std::string inner;
    bool kept;
  } cases[] = {
      {"run80", x39 + " \n " + x39 + ".", false},               // 39 + 1 + 40
      {"run79", x38 + "\t\t" + x39 + ".", true},                // 38 + 1 + 40
      {"nbsp80", x38 + "\u00a0\u00a0" + x39 + ".", false},      // no-break spaces stay: 38 + 2 + 40
      {"lone-newline", "One.\nTwo", false},                     // a lone newline is no ". "
      {"newline-run", "One.\n\nTwo", true},                    // a run becomes ". "
      {"split", "One.<b> Two</b>", true},                        // ". " across two texts
      {"trimmed-end", "One two.\u00a0\u2003 ", true},           // ends with "." once trimmed
      {"split81", x39 + "<i>" + x39 + "</i>  xx", true},        // 81, no link: kept by density
      {"blank", " \n\u00a0 <b> </b>", false},
      {"long-runs", x39 + "          " + x39 + "          " + x39, true},  // 119 once collapsed
  };
  std::string html = "<html><body><x-a id=wrap><x-a id=top>" + big + big + big + big + "</x-a>";
  std::string expected = "div#top";
  for (const auto& c : cases) {
    html += std::string("<p id=") + c.id + ">" + c.inner + "</p>";
    if (c.kept) expected += std::string(" p#") + c.id;
  }
  Page page(html + "</x-a></body></html>");
  page.parser.options.MinTextLength = 0;
  Node* content = page.parser.grabArticle();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(childIds(content->firstChild), expected);
}

// ParseAndMutate lets the first pass work on the document itself and builds the later
// passes' copies from an image of it. Whatever the pass that wins, the result and every
// attempt must be the ones that passes on copies give; foreign content (which a copy turns
// into HTML elements) and unknown elements included.
TEST(GrabArticle, FirstPassOnTheDocumentGivesWhatCopiesGive) {
  // A copy's style element is an HTML one, whose text is written raw: "a&b", not "a&amp;b".
  const std::string svg =
      "<svg viewBox='0 0 9 9'><style>a&amp;b</style><foreignObject><p>Drawn words here.</p></foreignObject></svg>";
  const struct {
    const char* name;
    std::string html;
    size_t attempts;
  } cases[] = {
      {"first pass long enough", "<html><body><x-a id=a><p>" + prose(600, 6) + svg + "</p></x-a></body></html>", 0},
      {"four short passes, pass 2 wins",
       "<html><body><div class=sidebar><p>Some words here.</p></div>" + svg +
           "<p>Main text that is short.</p></body></html>", 4},
      {"pass 2 long enough",
       "<html><body><div class=sidebar><p>" + prose(600, 6) + "</p></div><math><mi>x</mi></math></body></html>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page onCopies(c.html), onDocument(c.html);
    onDocument.parser.run.firstPassOnDocument = true;
    Node* expected = onCopies.parser.grabArticle();
    Node* got = onDocument.parser.grabArticle();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(outer(got), outer(expected));
    ASSERT_EQ(onDocument.parser.run.attempts.size(), c.attempts);
    ASSERT_EQ(onCopies.parser.run.attempts.size(), c.attempts);
    for (size_t i = 0; i < c.attempts; ++i)
      EXPECT_EQ(onDocument.parser.run.attempts[i].textLength, onCopies.parser.run.attempts[i].textLength);
    // The first pass took no copy: it ran in the document's own arena.
    if (c.attempts == 0) EXPECT_EQ(got->arena(), onDocument.doc.arena.get());
    else EXPECT_NE(got->arena(), onDocument.doc.arena.get());
  }
}

}  // namespace
}  // namespace lucidra::testing
