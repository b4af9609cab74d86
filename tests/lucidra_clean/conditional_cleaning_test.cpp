// Conditional cleaning: each rule of the decision, the list exception, and the order in
// which nested candidates are decided.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "../lucidra_select/fixture.h"

namespace lucidra::testing {
namespace {

using platform::html::Tag;

// One parameterised case: the tag handed to cleanConditionally, a fragment inside the root div,
// and the ids expected to survive, space-separated in document order. It also holds the message of
// the last decision record, and the conditional-cleaning flag.
struct Case {
  const char* name;
  Tag tag;
  std::string html;      // inside the root div
  std::string survivors;  // ids left below the root
  const char* record;    // the decision record written, or "" for none
  // Defaults to on; only FlagOffRemovesNothing turns it off.
  bool flag = true;
};
// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }


// Concatenates n copies of item. It builds the 100 and 102 loose list items on either side of the
// list-item limit.
std::string items(int n, const std::string& item) {
  std::string s;
  for (int i = 0; i < n; ++i) s += item;
  return s;
}

// A video URL used in both the cases where a video keeps a div and the case where a negative class
// weight beats it.
const std::string kYouTube = "https://www.youtube.com/embed/abc";

class ConditionalCleaning : public ::testing::TestWithParam<Case> {};

// Parses the case into a fragment and captures the parser's log. It then sets the flag and cleans
// every candidate of c.tag below the root. Surviving ids are compared, with the root's inner HTML
// printed on failure.
TEST_P(ConditionalCleaning, Decides) {
  const Case& c = GetParam();
  Fragment f(c.html);
  auto log = capture(f.parser);
  // The flag lives on the parser's run state. It must be set before the call, since
  // cleanConditionally reads it to decide whether to remove anything at all.
  f.parser.run.flagCleanConditionally = c.flag;
  f.parser.cleanConditionally(f.root(), c.tag);
  EXPECT_EQ(f.ids(), c.survivors) << inner(f.root());
  const Record* rec = nullptr;
  for (const auto& r : log->records)
    if (r.attr("cleanConditionally") != "<none>") rec = &r;
  // A case that expects "" passes only when no decision record was written. The label cases remove
  // their divs and still expect "", so a removal can happen without such a record.
  EXPECT_EQ(rec ? rec->msg : std::string(), c.record);
}

// Boundary pairs: ten commas in the link text keep the div, nine are judged; 102 loose li are
// removed, 100 pass; two inputs beside three paragraphs remove the form, beside six they do not.
// One embed with short text is removed, with 80 words kept, while two embeds go even with 200
// words. ImageListKept writes "bad p to img ratio" yet keeps the list, whereas a loose image in an
// item loses that exception. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConditionalCleaning,
    ::testing::Values(
        Case{"FlagOffRemovesNothing", Tag::Div, "<div id=a class=sidebar><a href=/x>x</a></div>", "a", "", false},
        Case{"MarkedTableStaysAllLinks", Tag::Table,
             "<table id=a data-lucidra-table=true><tr><td><a href=/x>all links here</a></td></tr></table>", "a", ""},
        Case{"DivInsideMarkedTableStays", Tag::Div,
             "<table data-lucidra-table=true><tr><td><div id=a><a href=/x>x</a></div></td></tr></table>", "a", ""},
        // Leaving a marked table (and an unmarked one inside it) ends the protection.
        Case{"ProtectionEndsWithTheMarkedTable", Tag::Div,
             "<table data-lucidra-table=true><tr><td><table><tr><td><div id=a><a href=/x>x</a></div></td></tr>"
             "</table><div id=b><a href=/x>x</a></div></td></tr></table><div id=c><a href=/x>x</a></div>",
             "a b", "suspiciously short"},
        Case{"CodeThreeLevelsUpKeeps", Tag::Div,
             "<code><span><span><div id=a><a href=/x>x</a></div></span></span></code>", "a", ""},
        Case{"CodeFiveLevelsUpIsJudged", Tag::Div,
             "<code><span><span><span><span><div id=a><a href=/x>x</a></div></span></span></span></span></code>", "",
             "suspiciously short"},
        Case{"NegativeWeightBeatsVideo", Tag::Div,
             "<div id=a class=sidebar><iframe src=\"" + kYouTube + "\"></iframe></div>", "", "low class weight score"},
        Case{"VideoKeepsEmptyDiv", Tag::Div, "<div id=a><iframe src=\"" + kYouTube + "\"></iframe></div>", "a", ""},
        Case{"TenCommasKeepLinks", Tag::Div, "<div id=a><a href=/x>a,b,c,d,e,f,g,h,i,j,k</a></div>", "a", ""},
        Case{"NineCommasJudged", Tag::Div, "<div id=a><a href=/x>a,b,c,d,e,f,g,h,i,j</a></div>", "",
             "suspiciously short"},
        Case{"AdLabel", Tag::Div, "<div id=a> Advertisement </div>", "", ""},
        Case{"AdLabelOtherLanguage", Tag::Div, "<div id=a>Publicité</div>", "", ""},
        Case{"LoadingLabelEllipsis", Tag::Div, "<div id=a>LOADING…</div>", "", ""},
        Case{"LoadingLabelDots", Tag::Div, "<div id=a><span>chargement...</span></div>", "", ""},
        // Every word of the two labels, in the cases and scripts their letters fold across.
        Case{"LabelsInEveryCaseAndScript", Tag::Div,
             "<div id=a>ad</div><div id=b>ADVERTISING</div><div id=c>advertiſement</div><div id=d>Pub</div>"
             "<div id=e>WERBUNG</div><div id=f>\u5e7f\u544a</div><div id=g>\u0420\u0435\u043a\u043b\u0430\u043c\u0430</div>"
             "<div id=h>\u0440\u0415\u041a\u041b\u0410\u041c\u0410</div><div id=i>aNUNCIO</div><div id=j>Loading...</div>"
             "<div id=k>\u6b63\u5728\u52a0\u8f7d\u2026</div><div id=l>\u0417\u0410\u0413\u0420\u0423\u0417\u041a\u0410</div>"
             "<div id=m>\u0437\u0430\u0433\u0440\u0443\u0437\u043a\u0430...</div><div id=n>CHARGEMENT</div>"
             "<div id=o>Cargando\u2026</div><div id=p>publicit\u00c9</div>",
             "", ""},
        Case{"NotQuiteALabel", Tag::Div, "<div id=a>\u0440\u0435\u043a\u043b\u0430\u043c\u0430s</div><div id=b>xad</div>",
             "", "no useful content"},
        Case{"LabelFollowedByText", Tag::Div, "<div id=a><p>Advertisement and some more words here</p></div>", "a",
             ""},
        Case{"LastTextIsTheLabel", Tag::Div,
             "<div id=a><p>" + words(300) + "</p>advertisement<!-- c --> </div>", "", ""},
        Case{"ImageRatio", Tag::Div, "<div id=a><p>text</p><img src=1.jpg><img src=2.jpg><img src=3.jpg></div>", "",
             "bad p to img ratio"},
        Case{"ImageRatioSparedInFigure", Tag::Div,
             "<figure><section><div id=a><p>text</p><img src=1.jpg><img src=2.jpg><img src=3.jpg></div></section>"
             "</figure>",
             "a", ""},
        Case{"ManyListItemsOutsideList", Tag::Div, "<div id=a>" + items(102, "<li>x</li>") + "</div>", "",
             "too many li's outside of a list"},
        Case{"HundredListItemsPass", Tag::Div, "<div id=a>" + items(100, "<li>x</li>") + "</div>", "a", ""},
        Case{"InputsPerParagraph", Tag::Form, "<form id=a><p>one</p><p>two</p><p>three</p><input><input></form>",
             "", "too many inputs per p"},
        Case{"InputsWithSixParagraphs", Tag::Form,
             "<form id=a><p>one</p><p>two</p><p>three</p><p>four</p><p>five</p><p>six</p><input><input></form>",
             "a", ""},
        Case{"SuspiciouslyShort", Tag::Div, "<div id=a>some text here and <a href=/x>link</a></div>", "",
             "suspiciously short"},
        Case{"ShortWithOneImage", Tag::Div,
             "<div id=a>some text here and <a href=/x>link</a><img src=x.jpg></div>", "a", ""},
        Case{"LinkyLowWeight", Tag::Div,
             "<div id=a><p>aaaaaaaaaaaaaaaaaaaaaaaaaaaaa <a href=/x>bbbbbbbbbb</a></p></div>", "",
             "low weight and a little linky"},
        Case{"LinkyHighWeightKept", Tag::Div,
             "<div id=a class=article><p>aaaaaaaaaaaaaaaaaaaaaaaaaaaaa <a href=/x>bbbbbbbbbb</a></p></div>", "a",
             ""},
        Case{"MostlyLinksHighWeight", Tag::Div,
             "<div id=a class=article><p>aaaaaaaaaaaaaaaaaaaaaaaaa <a href=/x>" + words(40) + "</a></p></div>", "",
             "high weight and mostly links"},
        Case{"FigcaptionLinksCountNothing", Tag::Div,
             "<div id=a><p>Some words in a paragraph.</p><figure><figcaption><a href=/x>a caption link</a>"
             "</figcaption></figure></div>",
             "a", ""},
        Case{"SameLinkOutsideFigcaption", Tag::Div,
             "<div id=a><p>Some words in a paragraph.</p><figure><span><a href=/x>a caption link</a></span>"
             "</figure></div>",
             "", "low weight and a little linky"},
        Case{"InPageLinksAtTheirCoefficient", Tag::Div,
             "<div id=a><p>aaaaaaaaaaaaaaaaaaaaaaaaaaaaa <a href=#s>bbbbbbbbbb</a></p></div>", "a", ""},
        Case{"OneEmbedShortText", Tag::Form, "<form id=a><embed src=x.swf><p>short text</p></form>", "",
             "suspicious embed"},
        Case{"OneEmbedLongText", Tag::Form, "<form id=a><embed src=x.swf><p>" + words(80) + "</p></form>", "a", ""},
        Case{"TwoEmbeds", Tag::Form,
             "<form id=a><embed src=x.swf><embed src=y.swf><p>" + words(200) + "</p></form>", "",
             "suspicious embed"},
        Case{"EmptySpan", Tag::Div, "<div id=a><span></span></div>", "", "no useful content"},
        Case{"Empty", Tag::Div, "<div id=a></div>", "", "no useful content"},
        Case{"OnlyAnImage", Tag::Div, "<div id=a><img src=x.jpg></div>", "a", ""},
        Case{"ImageListKept", Tag::Ul,
             "<ul id=a><li><a href=/1><img src=1.jpg></a></li><li><a href=/2><img src=2.jpg></a></li></ul>", "a",
             "bad p to img ratio"},
        Case{"ImageListWithLooseImageRemoved", Tag::Ul,
             "<ul id=a><li><a href=/1>one</a><img src=1.jpg></li><li><a href=/2><img src=2.jpg></a></li></ul>", "",
             "bad p to img ratio"},
        Case{"ListByTextShare", Tag::Div,
             "<div id=a><ul><li><a href=/1>" + words(30) + "</a></li><li><a href=/2>" + words(30) +
                 "</a></li></ul></div>",
             "a", ""},
        // A kept inner candidate counts inside its container as if walked again.
        Case{"KeptInnerJoinsOuterText", Tag::Div,
             "<div id=o><a href=/x>ab</a> cdefghijklmnopqrst <div id=i><span>vwx</span></div></div>", "o i", ""},
        Case{"KeptInnerHoldsTheLastText", Tag::Div,
             "<div id=o><p>Advertisement</p><div id=i><p>" + words(100) + "</p></div></div>", "o i", ""},
        Case{"InnerDecidedFirst", Tag::Div,
             "<div id=outer><p>Some long text paragraph here, okay.</p><div id=inner><a href=/x>lots of link text "
             "here</a></div></div>",
             "outer", "suspiciously short"}),
    [](const auto& info) { return std::string(info.param.name); });

// One candidate with class sidebar and text "x". The test checks the fields of the record written
// when it is removed.
TEST(ConditionalCleaning, RecordsCarryTheCandidate) {
  Fragment f("<div id=a class=sidebar>x</div>");
  auto log = capture(f.parser);
  f.parser.cleanConditionally(f.root(), Tag::Div);
  const Record* r = log->find("low class weight score");
  ASSERT_NE(r, nullptr);
  // The record identifies the candidate by its opening tag followed by the start of its content.
  // Attribute values are quoted in this form, even though the source left them unquoted.
  EXPECT_EQ(r->attr("cleanConditionally"), "<div id=\"a\" class=\"sidebar\">x");
  // The class sidebar gives a weight of -25, which is negative, so the decision is "low class
  // weight score".
  EXPECT_EQ(r->attr("weight"), "-25");
  EXPECT_EQ(r->level, platform::log::Level::Debug);
}

}  // namespace
}  // namespace lucidra::testing
