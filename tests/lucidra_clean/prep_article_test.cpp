// Article cleaning: data tables, lazy images, removals, styles and single-cell tables.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "../lucidra_select/fixture.h"

namespace lucidra::testing {
namespace {

using platform::html::Tag;

// ---- data tables ----

struct TableCase {
  // One data-table case: the table markup, always with id "t", and whether markDataTables should
  // leave it marked.
  const char* name;
  std::string table;  // a table with id "t"
  bool marked;
};
// Names a failing table case by its name in gtest output.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }


class DataTables : public ::testing::TestWithParam<TableCase> {};

// Builds a rows-by-cols table of one-letter cells with no caption, header or summary. This
// isolates the size rule.
std::string grid(int rows, int cols) {
  std::string s = "<table id=t>";
  for (int r = 0; r < rows; ++r) {
    s += "<tr>";
    for (int c = 0; c < cols; ++c) s += "<td>x</td>";
    s += "</tr>";
  }
  return s + "</table>";
}

// Marks tables below the root, then asks whether table "t" carries the data-table mark.
TEST_P(DataTables, Marks) {
  Fragment f(GetParam().table);
  f.parser.markDataTables(f.root());
  EXPECT_EQ(f.parser.isLucidraDataTable(f.byId("t")), GetParam().marked);
}

// Rules as the cases show them. role=presentation unmarks even a table already carrying the marker
// and a header cell; datatable=0 unmarks; a summary attribute or a header cell marks. A nested
// table unmarks even with a header cell after it. A caption marks only when it has text. By size,
// 10x1 and 2x3 stay unmarked while 2x5 and 3x4 are marked. A 2x3 table that already has the marker
// attribute stays marked.
INSTANTIATE_TEST_SUITE_P(
    Rules, DataTables,
    ::testing::Values(
        TableCase{"PresentationDespiteHeaders", "<table id=t role=presentation data-lucidra-table=true><tr><th>h</th></tr></table>", false},
        TableCase{"DatatableZero", "<table id=t datatable=0><tr><th>h</th></tr></table>", false},
        TableCase{"SummaryWhateverCells", "<table id=t summary><tr><td>x</td></tr></table>", true},
        TableCase{"HeaderCell", "<table id=t><tr><td>x</td><th>h</th></tr></table>", true},
        TableCase{"NestedTableFirst",
                  "<table id=t><tr><td><table><tr><td>x</td></tr></table></td></tr><tr><th>h</th></tr></table>", false},
        TableCase{"EmptyCaption", "<table id=t><caption></caption><tr><td>1</td><td>2</td></tr></table>", false},
        TableCase{"CaptionWithText", "<table id=t><caption>c</caption><tr><td>1</td><td>2</td></tr></table>", true},
        TableCase{"TenRowsOneColumn", grid(10, 1), false},
        TableCase{"TwoRowsFiveColumns", grid(2, 5), true},
        TableCase{"ThreeRowsFourColumns", grid(3, 4), true},
        TableCase{"TwoRowsThreeColumnsUnmarked", grid(2, 3), false},
        TableCase{"TwoRowsThreeColumnsKeepsMarker",
                  "<table id=t data-lucidra-table=x><tr><td>1</td><td>2</td><td>3</td></tr><tr><td>1</td><td>2</td>"
                  "<td>3</td></tr></table>",
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// Odd span values: non-numeric, zero and negative rowspan and colspan.
TEST(DataTables, RowAndColumnCount) {
  Fragment f(
      "<table id=t><tr rowspan=3><td colspan=2>a</td><td>b</td></tr>"
      "<tr rowspan=zero><td colspan=0>c</td><th colspan=5>d</th></tr><tr rowspan=0><td colspan=-1>e</td></tr></table>");
  auto [rows, cols] = f.parser.getRowAndColumnCount(f.byId("t"));
  // rowspan 3 counts three rows. The two other rows, with rowspan "zero" and 0, add two more
  // between them.
  EXPECT_EQ(rows, 5);
  // The first row spans 2 + 1 = 3 columns. Since the expected count is 3, neither later row counts
  // wider despite colspan 0, -1 and the th with colspan 5.
  EXPECT_EQ(cols, 3);
}

// Rows nest inside foreign content: a cell counts toward each row around it. A long chain
// of such rows is counted in one walk (it used to be read once per row).
TEST(DataTables, NestedRowsCountTheirCellsForEveryRowAround) {
  // Inside svg the parser nests tr elements within one another. The inner tr sits inside the svg
  // tr, and both sit in the outer first row.
  Fragment f(
      "<table id=t><tr><td><svg><tr><td colspan=2></td><tr><td></td></tr></tr><td></td></svg></td>"
      "<td colspan=3></td></tr><tr><td></td></tr></table>");
  auto [rows, cols] = f.parser.getRowAndColumnCount(f.byId("t"));
  // Outer first row: its own cells 1 + 3, the svg cells 2 + 1 + 1 below it: 8.
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(cols, 8);

  std::string chain = "<table id=t><tr><td><svg>";
  // The rows nest 20000 deep with one cell each. This checks the count in a single walk at a depth
  // where revisiting rows per row would be quadratic.
  const int depth = 20000;
  for (int i = 0; i < depth; ++i) chain += "<tr><td></td>";
  Fragment deep(chain + "</svg></td></tr></table>");
  auto [deepRows, deepCols] = deep.parser.getRowAndColumnCount(deep.byId("t"));
  // The 20000 nested rows plus the outer one.
  EXPECT_EQ(deepRows, depth + 1);
  // The outer row's column count includes its own cell and all 20000 nested cells.
  EXPECT_EQ(deepCols, depth + 1);  // the outer row holds every cell
}

// ---- lazy images ----

std::string gif(size_t payload) { return "data:image/gif;base64," + std::string(payload, 'A'); }

// One lazy-image case: the root's markup before fixLazyImages and its exact inner HTML afterwards.
struct LazyCase {
  const char* name;
  std::string html;
  std::string expected;  // inner HTML of the root afterwards
};
void PrintTo(const LazyCase& c, std::ostream* os) { *os << c.name; }


class LazyImages : public ::testing::TestWithParam<LazyCase> {};

// Runs fixLazyImages over the whole root and compares the serialised result, attribute order
// included.
TEST_P(LazyImages, Repairs) {
  Fragment f(GetParam().html);
  f.parser.fixLazyImages(f.root());
  EXPECT_EQ(inner(f.root()), GetParam().expected);
}

// A base64 gif placeholder with a 132-character payload gives way to data-src, while 133 stays.
// The placeholder also stays when data-src is relative. SVG data URIs are never touched. An img
// with srcset changes only when its class contains "lazy" in any case. A srcset list is copied
// only when its URLs are rooted. For an img the later data attribute wins, but an empty figure
// gains one img from its first attribute.
INSTANTIATE_TEST_SUITE_P(
    Cases, LazyImages,
    ::testing::Values(
        LazyCase{"SmallPlaceholderGivesWay", "<img src=\"" + gif(132) + "\" data-src=\"/img/photo.jpg\">",
                 "<img data-src=\"/img/photo.jpg\" src=\"/img/photo.jpg\">"},
        LazyCase{"PayloadOf133Stays", "<img src=\"" + gif(133) + "\" data-src=\"/img/photo.jpg\">",
                 "<img src=\"" + gif(133) + "\" data-src=\"/img/photo.jpg\">"},
        LazyCase{"PlaceholderWithoutRealImageStays", "<img src=\"" + gif(10) + "\" data-src=\"photo.jpg\">",
                 "<img src=\"" + gif(10) + "\" data-src=\"photo.jpg\">"},
        LazyCase{"SvgDataNeverChanged",
                 "<img class=lazy src=\"data:image/svg+xml;base64,AAAA\" data-src=\"/a.jpg\">",
                 "<img class=\"lazy\" src=\"data:image/svg+xml;base64,AAAA\" data-src=\"/a.jpg\">"},
        LazyCase{"SrcsetWithoutLazyUnchanged", "<img srcset=\"/a.jpg 1x\" data-src=\"https://x.test/b.jpg\">",
                 "<img srcset=\"/a.jpg 1x\" data-src=\"https://x.test/b.jpg\">"},
        LazyCase{"LazyClassAnyCase", "<img srcset=\"/a.jpg 1x\" class=\"LazyLoad\" data-src=\"https://x.test/b.jpg\">",
                 "<img srcset=\"/a.jpg 1x\" class=\"LazyLoad\" data-src=\"https://x.test/b.jpg\" "
                 "src=\"https://x.test/b.jpg\">"},
        LazyCase{"RelativeSrcsetListIgnored", "<img data-srcset=\"a.jpg 300w, b.jpg 600w\">",
                 "<img data-srcset=\"a.jpg 300w, b.jpg 600w\">"},
        LazyCase{"RootedSrcsetListCopied", "<img data-srcset=\"/a.jpg 300w, /b.jpg 600w\">",
                 "<img data-srcset=\"/a.jpg 300w, /b.jpg 600w\" srcset=\"/a.jpg 300w, /b.jpg 600w\">"},
        LazyCase{"LaterAttributeWins", "<img data-a=\"/one.png\" data-b=\"/two.png\">",
                 "<img data-a=\"/one.png\" data-b=\"/two.png\" src=\"/two.png\">"},
        LazyCase{"FigureGainsOneImage",
                 "<figure data-src=\"https://x.test/a.jpg\" data-original=\"https://x.test/b.jpg\"></figure>",
                 "<figure data-src=\"https://x.test/a.jpg\" data-original=\"https://x.test/b.jpg\">"
                 "<img src=\"https://x.test/a.jpg\"></figure>"},
        LazyCase{"FigureWithImageUnchanged", "<figure data-src=\"/a.jpg\"><picture></picture></figure>",
                 "<figure data-src=\"/a.jpg\"><picture></picture></figure>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- clean and video embeds ----

TEST(Clean, KeepsOnlyVideoEmbeds) {
  // Two of each kind: a video embed and a non-video one for iframe and object, plus plain
  // furniture and form controls.
  Fragment f(
      "<iframe id=v src=\"https://www.youtube.com/embed/x\"></iframe><iframe id=o src=\"https://ads.test/\"></iframe>"
      "<object id=obj><param name=movie value=\"https://www.youtube.com/v/x\"></object>"
      "<object id=flash data=\"/f.swf\"></object><footer id=f></footer><aside id=a></aside>"
      "<input id=i><textarea id=t></textarea><select id=s></select><button id=b></button>");
  // clean is run once per tag. Each call removes elements of that tag below the root unless they
  // are accepted as video.
  for (Tag t : {Tag::Object, Tag::Iframe, Tag::Footer, Tag::Aside, Tag::Input, Tag::Textarea, Tag::Select, Tag::Button})
    f.parser.clean(f.root(), t);
  // Only the YouTube iframe and the object whose param value points at YouTube survive. The ads
  // iframe, the flash object and every other tag are gone.
  EXPECT_EQ(f.ids(), "v obj");
}

TEST(Clean, AllowedVideosReplacesTheBuiltInHosts) {
  // Supplying AllowedVideos replaces the built-in video hosts. The YouTube iframe, kept in the
  // test above, is now removed.
  Fragment f("<iframe id=mine src=\"https://videos.example.org/1\"></iframe><iframe id=yt src=\"https://www.youtube.com/embed/x\"></iframe>");
  f.parser.options.AllowedVideos = std::make_shared<re2::RE2>("example\\.org");
  f.parser.clean(f.root(), Tag::Iframe);
  EXPECT_EQ(f.ids(), "mine");
}

// ---- prepArticle steps ----

TEST(PrepArticle, ShareElementsUnderMinTextLength) {
  // Text content of 500 code points keeps a share element (its children are still examined);
  // 499 removes it.
  Fragment f("<div id=s1 class=\"share-buttons\">Share this</div>"
             "<div id=s2 class=\"share-x\">" + words(499) + "<span id=s3 class=\"share-inner\">x</span></div>"
             "<div id=s6 class=\"share-y\">" + words(498) + "<span>x</span></div>"
             "<div id=s4 class=\"post_share_box\">x</div><div id=s5 class=shared>x</div>"
             // Long class lists, the word on and across sixteen-byte blocks; a share id.
             "<div id=s7 class=\"aaaaaaaaaaaaa-SHARE\">x</div><div id=s8 class=\"aaaaaaaaaaaaaaaaaaaaa sharedaddyx\">x</div>"
             "<div id=s9 class=\"aaaaaaaaaaaaaaaaaaaaaaaaa-hare\">x</div><div class=x id=\"page-social-share-wrapper\">x</div>");
  // With conditional cleaning off, only prepArticle's other steps can remove anything. Every
  // removal here comes from the share rule.
  f.parser.run.flagCleanConditionally = false;
  f.parser.prepArticle(f.root());
  // s1 goes for its short text, and s6 for text just under the limit. s3 goes even though its
  // parent s2 stays. s4, the upper-case s7 and the id-only wrapper go, while shared, sharedaddyx
  // and hare do not count as share words.
  EXPECT_EQ(f.ids(), "s2 s5 s8 s9");
}

TEST(PrepArticle, RemovesEmptyParagraphsAndStrayBreaks) {
  Fragment f("<p id=e> \n </p><p id=i><img src=x.jpg></p><p id=pic><picture></picture></p>"
             "<div id=d1>a<br id=b1> <p>" + words(30) + "</p></div><div id=d2><br id=b2>text</div>");
  f.parser.run.flagCleanConditionally = false;
  f.parser.prepArticle(f.root());
  // A paragraph holding only whitespace goes, but one holding an img or a picture stays. b1 goes
  // because a paragraph follows it after whitespace; b2 is followed by text and stays.
  EXPECT_EQ(f.ids(), "i pic d1 d2 b2");
}

// Headings with negative class weight are removed first, sidebar at -25. The remaining h1 is then
// demoted to h2 with its id kept.
TEST(PrepArticle, HeadingsWithNegativeWeightGoBeforeDemotion) {
  Fragment f("<h1 id=x class=sidebar>x</h1><h1 id=y>y</h1><h2 id=z class=comment>z</h2>");
  auto log = capture(f.parser);
  f.parser.run.flagCleanConditionally = false;
  f.parser.prepArticle(f.root());
  EXPECT_EQ(inner(f.root()), "<h2 id=\"y\">y</h2>");
  const Record* r = log->find("removing heading with low class weight score");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->attr("weight"), "-25");
}

TEST(PrepArticle, CleanStyles) {
  Fragment f("<p style=\"color:red\" align=center bgcolor=red title=t>x</p><table width=5 border=1><tr><td width=3 "
             "valign=top>c</td><td>d</td></tr><tr><td>e</td><td>f</td></tr></table><img width=1 height=2 "
             "style=\"x\"><svg style=\"s\" width=3><rect style=\"r\"></rect></svg>");
  // Presentational attributes go: style, align, bgcolor, border, valign, and width on tables and
  // cells. title stays. The img keeps width and height but loses style, and the svg subtree keeps
  // all its attributes. The tbody comes from parsing the table, not from cleanStyles.
  f.parser.cleanStyles(f.root());
  EXPECT_EQ(inner(f.root()),
            "<p title=\"t\">x</p><table><tbody><tr><td>c</td><td>d</td></tr><tr><td>e</td><td>f</td></tr></tbody>"
            "</table><img width=\"1\" height=\"2\"><svg style=\"s\" width=\"3\"><rect style=\"r\"></rect></svg>");
}

TEST(PrepArticle, SingleCellTablesUnwrap) {
  Fragment f("<table id=t1><tbody><tr><td class=c>text <b>bold</b></td></tr></tbody></table>"
             "<table id=t2><tr><td><div>block</div></td></tr></table>"
             "<table id=t3><tr><td></td></tr></table>"
             "<table id=t4><tr><td>a</td><td>b</td></tr></table>");
  f.parser.run.flagCleanConditionally = false;
  f.parser.prepArticle(f.root());
  // A single cell with only inline content becomes a p that keeps the cell's attributes. One with
  // a block child becomes a div. An empty cell becomes an empty p. The table's own id is lost in
  // each case. The two-cell table stays.
  EXPECT_EQ(inner(f.root()),
            "<p class=\"c\">text <b>bold</b></p><div><div>block</div></div><p></p>"
            "<table id=\"t4\"><tbody><tr><td>a</td><td>b</td></tr></tbody></table>");
}

TEST(PrepArticle, RemovesFormsAndFurnitureButKeepsVideo) {
  Fragment f("<form id=f><input><input><p>a</p></form><footer id=foot>f</footer><aside id=as>a</aside>"
             "<link id=l rel=x><p id=keep>" + words(120) + "</p><iframe id=v src=\"https://www.youtube.com/embed/x\">"
             "</iframe>");
  // The flag is left on here, so conditional cleaning runs too. The form with two inputs and one
  // paragraph goes, along with the footer, aside and link. The long paragraph and the YouTube
  // iframe stay.
  f.parser.prepArticle(f.root());
  EXPECT_EQ(f.ids(), "keep v");
}

}  // namespace
}  // namespace lucidra::testing
