// Candidate selection: the walk's removals, the div treatment, the score distribution and
// the choice of the top candidate.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fixture.h"
#include "platform/html/tags.h"

namespace lucidra::testing {
namespace {

using platform::html::Tag;

// `n` code points of prose without whitespace holding `commas` commas (n > 2 * commas).
std::string prose(size_t n, size_t commas) {
  // Example: prose(30, 4) gives chunk 7, four runs of "aaaaaa," (28 characters), then two more
  // 'a', so 30 characters with 4 commas; with no commas the string is n letters.
  std::string s;
  size_t chunk = commas ? n / commas : n;
  for (size_t i = 0; i < commas; ++i) s += std::string(chunk - 1, 'a') + ",";
  s += std::string(n - s.size(), 'a');
  return s;
}

// Runs candidate selection on the page's own document.
Parser::TopCandidateResult select(Page& page) {
  // Scores, reshapes and removals land in the page's own document, so tests can inspect them
  // afterwards through byId.
  return page.parser.selectTopCandidate(page.doc.root, page.body(), page.parser.options.Logger);
}

std::string scoreOf(Page& page, const char* id) {
  Node* n = page.byId(id);
  if (!n) return "<gone>";
  const auto* a = n->findAttr("data-lucidra-score");
  return a ? std::string(a->value) : "<none>";
}

// ---- the walk ----

TEST(CandidateWalk, RemovesWhatCannotBeArticle) {
  // Case sensitivity and exact matching decide here: role=Navigation and a role list are expected
  // to stay, as are a sidebar whose class also holds "main", one inside a table cell and a sidebar
  // link.
  Page page(
      "<html lang=de><body><div id=hidden style=\"display:none\">x</div>"
      "<div id=modal aria-modal=true role=dialog>x</div><div id=nav role=navigation>x</div>"
      "<div id=nav2 role=Navigation>x</div><div id=nav3 role=\"navigation main\">x</div>"
      "<div id=side class=sidebar>x</div><div id=sidemain class=\"sidebar main\">x</div>"
      "<table><tr><td><div id=sidetable class=sidebar>x</div></td></tr></table>"
      "<a id=sidelink class=sidebar href=/x>x</a><div id=empty> <br> </div><section id=emptysec></section>"
      "</body></html>");
  auto log = capture(page.parser);
  select(page);
  // The lang attribute of the html element is expected in run.articleLang.
  EXPECT_EQ(page.parser.run.articleLang, "de");
  for (const char* gone : {"hidden", "modal", "nav", "side", "empty", "emptysec"})
    EXPECT_EQ(page.byId(gone), nullptr) << gone;
  for (const char* kept : {"nav2", "nav3", "sidemain", "sidetable", "sidelink"})
    EXPECT_NE(page.byId(kept), nullptr) << kept;
  // One message per removal, in document order; the two empty elements each log "no content", and
  // the hidden and modal elements have their own messages.
  std::vector<std::string> expected = {"removing hidden element", "removing modal dialog",
                                       "removing content due to role", "removing unlikely candidate",
                                       "removing element with no content", "removing element with no content"};
  std::vector<std::string> got;
  for (const auto& r : log->records)
    if (r.msg.rfind("removing", 0) == 0) got.push_back(r.msg);
  EXPECT_EQ(got, expected);
}

TEST(CandidateWalk, UnlikelyCandidatesStayWithoutStripping) {
  Page page("<html><body><div id=side class=sidebar>x</div><div id=nav role=navigation>x</div></body></html>");
  // Turning the flag off keeps both the class-based and the role-based removals from happening.
  page.parser.run.flagStripUnlikelys = false;
  select(page);
  EXPECT_NE(page.byId("side"), nullptr);
  EXPECT_NE(page.byId("nav"), nullptr);
}

TEST(CandidateWalk, BylineFromItempropNameDescendant) {
  Page page("<html><body><div id=by class=byline>By <span itemprop=name> Jane  Doe </span></div></body></html>");
  select(page);
  // The byline is the itemprop=name text trimmed at both ends; the double space inside is expected
  // to stay.
  EXPECT_EQ(page.parser.run.articleByline, "Jane  Doe");
  // The element the byline came from is removed from the content.
  EXPECT_EQ(page.byId("by"), nullptr);
}

TEST(CandidateWalk, ShortBylineIsNormalised) {
  Page page("<html><body><p id=by class=author>  By \n  Jim </p><p id=by2 class=author>Other</p></body></html>");
  select(page);
  // Inner whitespace runs, newline included, become one space and the ends are trimmed.
  EXPECT_EQ(page.parser.run.articleByline, "By Jim");
  EXPECT_EQ(page.byId("by"), nullptr);
  EXPECT_NE(page.byId("by2"), nullptr);  // one byline only
}

TEST(CandidateWalk, LongBylineStays) {
  // At 100 characters the text is too long to be a byline, so nothing is recorded and the element
  // stays.
  Page page("<html><body><p id=by class=author>" + std::string(100, 'x') + "</p></body></html>");
  select(page);
  EXPECT_EQ(page.parser.run.articleByline, "");
  EXPECT_NE(page.byId("by"), nullptr);
}

TEST(CandidateWalk, KnownBylineIsNotSearched) {
  Page page("<html><body><p id=by class=author>Jim</p></body></html>");
  // With a byline already set, author-classed elements are neither read nor removed.
  page.parser.run.articleByline = "Ann";
  select(page);
  EXPECT_EQ(page.parser.run.articleByline, "Ann");
  EXPECT_NE(page.byId("by"), nullptr);
}

TEST(CandidateWalk, OnlyFirstTitleHeadingIsRemoved) {
  Page page("<html><body><h1 id=t1>The Article Title</h1><h2 id=t2>The Article Title</h2></body></html>");
  page.parser.run.articleTitle = "The Article Title";
  auto log = capture(page.parser);
  select(page);
  EXPECT_EQ(page.byId("t1"), nullptr);
  // The h2 has the same text but stays, because only one heading matching the title is removed.
  EXPECT_NE(page.byId("t2"), nullptr);
  const Record* r = log->find("removing heading that duplicates title");
  ASSERT_NE(r, nullptr);
  // The record carries exactly two attributes: the title text first, then the node.
  ASSERT_EQ(r->attrs.size(), 2u);
  EXPECT_EQ(r->attrs[0].first, "title");
  EXPECT_EQ(r->attrs[0].second, "The Article Title");
  EXPECT_EQ(r->attrs[1].first, "node");
}

// ---- the div treatment ----

struct DivCase {
  const char* name;
  std::string html;      // body content; the element of interest has id "d"
  std::string expected;  // outer HTML of the element with id "d" afterwards
};
// gtest calls PrintTo to print a parameter, so a failing case is shown by its name rather than its
// bytes.
void PrintTo(const DivCase& c, std::ostream* os) { *os << c.name; }


class DivTreatment : public ::testing::TestWithParam<DivCase> {};

TEST_P(DivTreatment, Reshapes) {
  Page page("<html><body>" + GetParam().html + "</body></html>");
  select(page);
  EXPECT_EQ(outer(page.byId("d")), GetParam().expected);
}

// The case name is also the test's name, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, DivTreatment,
    ::testing::Values(
        DivCase{"InlineRunBeforeBlock", "<div id=d>text <span>s</span> <ul><li>x</li></ul></div>",
                "<div id=\"d\"><p>text <span>s</span></p> <ul><li>x</li></ul></div>"},
        DivCase{"SingleParagraphTakesIdAndClass", "<div id=d class=\" c1  c2 \"><p>hello</p></div>",
                "<p id=\"d\" class=\"c1 c2\">hello</p>"},
        DivCase{"ParagraphKeepsItsOwnClass", "<div id=d class=c1> <p class=own>hello</p> </div>",
                "<p class=\"own\" id=\"d\">hello</p>"},
        DivCase{"LinkyParagraphStaysWrapped", "<div id=d><p><a href=/x>hello</a></p></div>",
                "<div id=\"d\"><p><a href=\"/x\">hello</a></p></div>"},
        DivCase{"InlineOnlyBecomesParagraph", "<div id=d>only text <b>b</b></div>",
                "<p id=\"d\">only text <b>b</b></p>"},
        DivCase{"NoBlockChildRenamed", "<div id=d><h3>t</h3></div>", "<p id=\"d\"><h3>t</h3></p>"},
        DivCase{"BlockChildStays", "<div id=d><h3>t</h3><table><tr><td>x</td></tr></table></div>",
                "<div id=\"d\"><h3>t</h3><table><tbody><tr><td>x</td></tr></tbody></table></div>"},
        DivCase{"InsidePreUntouched", "<pre><div id=d>x</div></pre>", "<div id=\"d\">x</div>"},
        DivCase{"TrailingWhitespaceOfLastRunStays", "<div id=d><ul><li>x</li></ul>tail <br></div>",
                "<div id=\"d\"><ul><li>x</li></ul><p>tail <br></p></div>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- score distribution and the top candidate ----

TEST(ScoreDistribution, FiveLevelsWithDividers) {
  // The paragraph scores 1 + (20 + 1) commas + min(1000 / 100, 3) = 25; levels 0 and 1 get 25 and
  // 25 / 2, and level n from 2 on gets 25 / (3n): 25 / 6, 25 / 9, 25 / 12.
  Page page("<html><body><x-a id=l5><x-a id=l4><x-a id=l3><x-a id=l2><x-a id=l1><x-a id=l0><p>" + prose(1000, 20) +
            "</p></x-a></x-a></x-a></x-a></x-a></x-a></body></html>");
  auto chosen = select(page);
  EXPECT_EQ(scoreOf(page, "l0"), "25.0000");
  EXPECT_EQ(scoreOf(page, "l1"), "12.5000");
  EXPECT_EQ(scoreOf(page, "l2"), "4.1667");
  EXPECT_EQ(scoreOf(page, "l3"), "2.7778");
  EXPECT_EQ(scoreOf(page, "l4"), "2.0833");
  // Single-child parents lead up to the body's child, which is then initialised.
  EXPECT_EQ(scoreOf(page, "l5"), "0.0000");
  EXPECT_EQ(chosen.topCandidate, page.byId("l5"));
  // The top candidate is an existing element, so no wrapping div is created.
  EXPECT_FALSE(chosen.created);
}

// Scores are stored rounded to four decimals after every addition: three thirds of 1 add up
// to 0.9999, not 1.0000.
TEST(ScoreDistribution, EachAdditionRoundsAsStored) {
  // Each branch's paragraph scores 1 + 1 + 0 = 2, and g, at level 2, receives 2 / 6 stored as
  // 0.3333 three times.
  const std::string third = "<x-a><x-a><p>" + prose(30, 0) + "</p></x-a></x-a>";
  Page page("<html><body><x-a id=g>" + third + third + third + "</x-a></body></html>");
  select(page);
  EXPECT_EQ(scoreOf(page, "g"), "0.9999");
}

TEST(ScoreDistribution, TwentyFiveCharactersMinimum) {
  Page short24("<html><body><x-a id=a><p>" + prose(24, 0) + "</p></x-a></body></html>");
  select(short24);
  // 24 characters is below the minimum, so the paragraph adds nothing and x-a never gets a score.
  EXPECT_EQ(scoreOf(short24, "a"), "<none>");
  Page enough25("<html><body><x-a id=a><p>" + prose(25, 0) + "</p></x-a></body></html>");
  select(enough25);
  EXPECT_EQ(scoreOf(enough25, "a"), "2.0000");
}

TEST(ScoreDistribution, MarkupScoreIsKeptAndNeverACandidate) {
  // The markup value 1 is read and the paragraph's 1 + 1 + 0 = 2 is added on top, giving 3.
  Page page("<html><body><x-a id=pre data-lucidra-score=1><p>" + prose(30, 0) + "</p></x-a></body></html>");
  auto chosen = select(page);
  EXPECT_EQ(scoreOf(page, "pre"), "3.0000");
  // The body is the only candidate, so its children are wrapped.
  EXPECT_TRUE(chosen.created);
}

TEST(TopCandidate, BodyChildrenWrappedWhenBodyWins) {
  Page page("<html><body><p id=p>" + prose(30, 0) + "</p> tail</body></html>");
  auto log = capture(page.parser);
  auto chosen = select(page);
  ASSERT_TRUE(chosen.created);
  Node* body = page.body();
  // The wrapping div is expected to be body's only child.
  EXPECT_EQ(chosen.topCandidate->parent, body);
  EXPECT_EQ(body->firstChild, chosen.topCandidate);
  EXPECT_EQ(body->lastChild(), chosen.topCandidate);
  // The paragraph moves into the new div, and " tail" moves with it.
  EXPECT_EQ(page.byId("p")->parent, chosen.topCandidate);
  // Only ancestors of the paragraph are scored, never the paragraph itself.
  EXPECT_EQ(scoreOf(page, "p"), "<none>");
  const Record* r = log->find("wrapping body children in a div element");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->attrs.empty());
}

TEST(TopCandidate, EmptyDocumentWrapsTheBody) {
  Page page("");
  auto chosen = select(page);
  EXPECT_TRUE(chosen.created);
  // Even with no content at all a wrapping div is still returned.
  EXPECT_TRUE(chosen.topCandidate->is(Tag::Div));
}

// body > common > x-b > x-c > w{i} > p: each w scores 25, common only 25/9 per branch.
std::string branches(int n) {
  // Each paragraph scores 25 (1 + 21 + 3), so x-d gets 25, x-c 12.5, x-b 25 / 6 and common 25 / 9
  // from each branch.
  std::string s = "<html><body><x-a id=common>";
  for (int i = 1; i <= n; ++i)
    s += "<x-b id=b" + std::to_string(i) + "><x-c><x-d id=w" + std::to_string(i) + "><p>" + prose(1000, 20) +
         "</p></x-d></x-c></x-b>";
  return s + "</x-a></body></html>";
}

TEST(TopCandidate, SharedAncestorOfThreeCloseRivals) {
  Page four(branches(4));
  // With four equal branches, w1 leads and w2 to w4 are the three close rivals, so their shared
  // ancestor common wins.
  EXPECT_EQ(select(four).topCandidate, four.byId("common"));
  Page three(branches(3));  // only two rivals: single-child parents lead to b1
  // Three branches leave w1 with two rivals; climbing through single-child parents from w1 stops
  // at b1, because common has three children.
  EXPECT_EQ(select(three).topCandidate, three.byId("b1"));
  Page onlyOne(branches(4));
  // Keeping a single candidate leaves no rivals to compare, so the choice falls back to the
  // single-child climb.
  onlyOne.parser.options.TopCandidateCount = 1;
  EXPECT_EQ(select(onlyOne).topCandidate, onlyOne.byId("b1"));
}

TEST(TopCandidate, WalkingUpPassesWeakerParents) {
  // t 25; a1 12.5 (passed, becomes the score to beat); a2 25/6 + 2 * 6 = 16.1667 beats it.
  const std::string small = "<p>" + prose(30, 4) + "</p>";
  Page page("<html><body><x-a id=a2><x-a id=a1><x-a id=t><p>" + prose(1000, 20) + "</p></x-a></x-a>" + small + small +
            "</x-a></body></html>");
  auto log = capture(page.parser);
  EXPECT_EQ(select(page).topCandidate, page.byId("a2"));
  const Record* r = log->find("found a better candidate by walking up the tree");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->attrs.size(), 1u);
  // The record's only attribute is the winning score.
  EXPECT_EQ(r->attrs[0].first, "score");
}

TEST(TopCandidate, WalkingUpStopsBelowAThird) {
  // a1 12.5 passes, a2 4.1667 is below 25 / 3 and ends the walk before a3 (20.78) is seen;
  // single-child parents then lead from t to a2.
  const std::string small = "<p>" + prose(30, 4) + "</p>";
  Page page("<html><body><x-a id=a3><x-a id=a2><x-a id=a1><x-a id=t><p>" + prose(1000, 20) +
            "</p></x-a></x-a></x-a>" + small + small + small + "</x-a></body></html>");
  EXPECT_EQ(select(page).topCandidate, page.byId("a2"));
}

TEST(TopCandidate, LinkDensityDiscount) {
  Page page("<html><body><x-a id=a><p>" + prose(30, 4) + "<a href=/x>" + prose(30, 0) + "</a></p></x-a></body></html>");
  auto log = capture(page.parser);
  select(page);
  // 60 characters, half of them link text: (4 + 2) * 0.5.
  EXPECT_EQ(scoreOf(page, "a"), "3.0000");
  // Only the first "scored candidate" record is checked, and its first attribute is the score.
  const Record* r = log->find("scored candidate");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->attrs[0].first, "score");
}

}  // namespace
}  // namespace lucidra::testing
