#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/html/parser.h"
#include "platform/html/serializer.h"
#include "platform/html/tree_builder_util.h"
#include "platform/html/tree_dump.h"

using namespace platform::html;
using namespace std::string_literals;

namespace {

struct Case {
  const char* name;
  std::string input;
  std::string dump;  // html5lib tree-construction format
};

std::string dumpOf(std::string_view html) {
  Document d = parseDocument(html);
  return dumpTree(d.root);
}

// The lines "| <html>", "|   <head>" and "|   <body>" around a body's content.
std::string inBody(const std::string& lines) {
  return "| <html>\n|   <head>\n|   <body>\n" + lines;
}

const Case kCases[] = {
    {"MisnestedFormattingAcrossParagraph", "<p>a<b>b<i>c</p>d</b>e",
     inBody("|     <p>\n|       \"a\"\n|       <b>\n|         \"b\"\n|         <i>\n|           \"c\"\n"
            "|     <b>\n|       <i>\n|         \"d\"\n|     <i>\n|       \"e\"\n")},
    {"AdoptionAgencyMovesBlockOutOfAnchor", "<a><p>x</a>y",
     inBody("|     <a>\n|     <p>\n|       <a>\n|         \"x\"\n|       \"y\"\n")},
    {"AdoptionAgencyWithDeepFormatting", "<b>1<p>2<i>3</b>4</i>5",
     inBody("|     <b>\n|       \"1\"\n|     <p>\n|       <b>\n|         \"2\"\n|         <i>\n|           \"3\"\n"
            "|       <i>\n|         \"4\"\n|       \"5\"\n")},
    // The clone of <b> comes first in the list, so the clone of <a> goes after it instead of
    // taking the <a>'s place.
    {"AdoptionAgencyCloneMovesInTheList", "<a id=1><b><p>x</a>y",
     inBody("|     <a>\n|       id=\"1\"\n|       <b>\n|     <b>\n|       <p>\n|         <a>\n"
            "|           id=\"1\"\n|           \"x\"\n|         \"y\"\n")},
    {"NestedAnchorsBecomeSiblings", "<a>1<a>2</a>3",
     inBody("|     <a>\n|       \"1\"\n|     <a>\n|       \"2\"\n|     \"3\"\n")},
    {"NoahsArkKeepsThreeIdentical", "<b><b><b><b>x</b></b></b></b><p>y",
     inBody("|     <b>\n|       <b>\n|         <b>\n|           <b>\n|             \"x\"\n|     <p>\n|       \"y\"\n")},
    // Elements pushed before their name's fourth (here the first three <b>) are compared too.
    {"NoahsArkRemovesEarliestOfThreeAmongMixed", "<p><b><b id=1><b><b><b></p>x",
     inBody("|     <p>\n|       <b>\n|         <b>\n|           id=\"1\"\n|           <b>\n|             <b>\n"
            "|               <b>\n|     <b>\n|       id=\"1\"\n|       <b>\n|         <b>\n|           <b>\n"
            "|             \"x\"\n")},
    // A second cell opens a new section at the same depth as the first.
    {"NoahsArkPerCellSection",
     "<table><tr><td><p><b><b><b><b></p>x</td><td><p><b class=c><b><b><b><b></p>y</table>",
     inBody("|     <table>\n|       <tbody>\n|         <tr>\n|           <td>\n|             <p>\n"
            "|               <b>\n|                 <b>\n|                   <b>\n|                     <b>\n"
            "|             <b>\n|               <b>\n|                 <b>\n|                   \"x\"\n"
            "|           <td>\n|             <p>\n|               <b>\n|                 class=\"c\"\n"
            "|                 <b>\n|                   <b>\n|                     <b>\n|                       <b>\n"
            "|             <b>\n|               class=\"c\"\n|               <b>\n|                 <b>\n"
            "|                   <b>\n|                     \"y\"\n")},
    {"StrayTextInTableIsFosterParented", "<table>a<tr>b<td>c</td>d</tr></table>",
     inBody("|     \"abd\"\n|     <table>\n|       <tbody>\n|         <tr>\n|           <td>\n|             \"c\"\n")},
    {"FormattingElementFosterParented", "<table><b>x<tr><td>y</table>z",
     inBody("|     <b>\n|       \"x\"\n|     <table>\n|       <tbody>\n|         <tr>\n|           <td>\n"
            "|             \"y\"\n|     <b>\n|       \"z\"\n")},
    {"WhitespaceInTableStaysInTable", "<table> <tr> <td>x</td> </tr> </table>",
     inBody("|     <table>\n|       \" \"\n|       <tbody>\n|         <tr>\n|           \" \"\n|           <td>\n"
            "|             \"x\"\n|           \" \"\n|         \" \"\n")},
    {"CaptionAndColumnGroup", "<table><caption>c<col><tr><td>1",
     inBody("|     <table>\n|       <caption>\n|         \"c\"\n|       <colgroup>\n|         <col>\n"
            "|       <tbody>\n|         <tr>\n|           <td>\n|             \"1\"\n")},
    {"TemplateContentsInHead", "<template><tr><td>x</template>",
     "| <html>\n|   <head>\n|     <template>\n|       content\n|         <tr>\n|           <td>\n"
     "|             \"x\"\n|   <body>\n"},
    {"NoscriptInHeadIsOneTextNode", "<head><noscript><img src=x></noscript></head>",
     "| <html>\n|   <head>\n|     <noscript>\n|       \"<img src=x>\"\n|   <body>\n"},
    {"NoscriptInBodyIsOneTextNode", "<p><noscript><p>a</p></noscript>",
     inBody("|     <p>\n|       <noscript>\n|         \"<p>a</p>\"\n")},
    {"EntitiesWithoutSemicolons", "<a href=\"?x=1&copy=2&amp\">&copy x &amp y&notin;&noti</a>",
     inBody("|     <a>\n|       href=\"?x=1&copy=2&\"\n|       \"\xC2\xA9 x & y\xE2\x88\x89\xC2\xACi\"\n")},
    {"CrLfBecomesLf", "<p>a\r\nb\rc</p>", inBody("|     <p>\n|       \"a\nb\nc\"\n")},
    {"NulBytes", "<p>a\0b</p><svg>\0</svg><i title=\"\0\">"s,
     inBody("|     <p>\n|       \"ab\"\n|     <svg svg>\n|       \"\xEF\xBF\xBD\"\n|     <i>\n"
            "|       title=\"\xEF\xBF\xBD\"\n")},
    {"SvgNameAndAttributeAdjustments",
     "<svg viewbox=\"0 0 1 1\" xlink:href=\"#a\" xml:lang=en><clippath><path d=1 /></clippath><foreignobject>"
     "<p>h</p></foreignobject></svg>",
     inBody("|     <svg svg>\n|       viewBox=\"0 0 1 1\"\n|       xlink href=\"#a\"\n|       xml lang=\"en\"\n"
            "|       <svg clipPath>\n|         <svg path>\n|           d=\"1\"\n|       <svg foreignObject>\n"
            "|         <p>\n|           \"h\"\n")},
    {"MathTextIntegrationPointsAndAnnotationXml",
     "<math definitionurl=u><mi>x<b>y</b></mi><annotation-xml encoding=\"text/html\"><div>d</div></annotation-xml>"
     "<annotation-xml><div>e</div></annotation-xml></math>",
     inBody("|     <math math>\n|       definitionURL=\"u\"\n|       <math mi>\n|         \"x\"\n|         <b>\n"
            "|           \"y\"\n|       <math annotation-xml>\n|         encoding=\"text/html\"\n|         <div>\n"
            "|           \"d\"\n|       <math annotation-xml>\n|     <div>\n|       \"e\"\n")},
    {"BreakoutTagLeavesSvg", "<svg><g><p>x</p></g></svg>",
     inBody("|     <svg svg>\n|       <svg g>\n|     <p>\n|       \"x\"\n")},
    {"FontWithAttributeBreaksOut", "<svg><font>a</font><font color=red>b</font></svg>",
     inBody("|     <svg svg>\n|       <svg font>\n|         \"a\"\n|     <font>\n|       color=\"red\"\n"
            "|       \"b\"\n")},
    {"EndParagraphAtHtmlIntegrationPoint", "<svg><math><title></p>x",
     inBody("|     <svg svg>\n|       <svg math>\n|         <svg title>\n|           <p>\n|           \"x\"\n")},
    {"CdataOnlyInForeignContent", "<svg><![CDATA[<x>]]><desc><![CDATA[z]]></desc></svg><![CDATA[y]]>",
     inBody("|     <svg svg>\n|       \"<x>\"\n|       <svg desc>\n|         <!-- [CDATA[z]] -->\n"
            "|     <!-- [CDATA[y]] -->\n")},
    {"TableClosesParagraphWithoutQuirks", "<!DOCTYPE html><p><table></table>",
     "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n|     <p>\n|     <table>\n"},
    {"TableStaysInParagraphInQuirksMode", "<p><table></table>",
     inBody("|     <p>\n|       <table>\n")},
    {"LegacyDoctypeIsQuirks",
     "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><p><table>",
     "| <!DOCTYPE html \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"\">\n| <html>\n|   <head>\n|   <body>\n"
     "|     <p>\n|       <table>\n"},
    {"StrayEndParagraphAndBr", "<div></p></br></div>",
     inBody("|     <div>\n|       <p>\n|       <br>\n")},
    {"ListItemsAndDefinitions", "<ul><li>a<li>b<div><li>c</ul><dl><dt>t<dd>d<dt>u</dl>",
     inBody("|     <ul>\n|       <li>\n|         \"a\"\n|       <li>\n|         \"b\"\n|         <div>\n"
            "|       <li>\n|         \"c\"\n|     <dl>\n|       <dt>\n|         \"t\"\n|       <dd>\n"
            "|         \"d\"\n|       <dt>\n|         \"u\"\n")},
    {"HeadingsDoNotNest", "<h1>a<h2>b</h1>c",
     inBody("|     <h1>\n|       \"a\"\n|     <h2>\n|       \"b\"\n|     \"c\"\n")},
    {"PreDropsLeadingNewline", "<pre>\n\nx</pre><textarea>\ny</textarea>",
     inBody("|     <pre>\n|       \"\nx\"\n|     <textarea>\n|       \"y\"\n")},
    {"SelectOptions", "<select><option>a<option>b<optgroup><option>c</select>d",
     inBody("|     <select>\n|       <option>\n|         \"a\"\n|       <option>\n|         \"b\"\n"
            "|       <optgroup>\n|         <option>\n|           \"c\"\n|     \"d\"\n")},
    {"SelectInTableClosedByCell", "<table><tr><td><select><option>a<td>b",
     inBody("|     <table>\n|       <tbody>\n|         <tr>\n|           <td>\n|             <select>\n"
            "|               <option>\n|                 \"a\"\n|           <td>\n|             \"b\"\n")},
    // selectedcontent mirrors the selected option: the first one not disabled, or the
    // last with a "selected" attribute; not in a multiple select; never into itself.
    {"SelectedcontentSkipsADisabledOption",
     "<select><button><selectedcontent></selectedcontent></button><option disabled>a<option>b</select>",
     inBody("|     <select>\n|       <button>\n|         <selectedcontent>\n|           \"b\"\n"
            "|       <option>\n|         disabled=\"\"\n|         \"a\"\n|       <option>\n|         \"b\"\n")},
    {"SelectedcontentNotInAMultipleSelect",
     "<select multiple><button><selectedcontent></selectedcontent></button><option>a</select>",
     inBody("|     <select>\n|       multiple=\"\"\n|       <button>\n|         <selectedcontent>\n"
            "|       <option>\n|         \"a\"\n")},
    {"SelectedcontentInsideItsOwnOption", "<select><option>a<selectedcontent></selectedcontent>b</select>",
     inBody("|     <select>\n|       <option>\n|         \"a\"\n|         <selectedcontent>\n"
            "|           \"a\"\n|           \"b\"\n|         \"b\"\n")},
    {"Frameset", "<frameset><frame></frameset> <!--c-->",
     "| <html>\n|   <head>\n|   <frameset>\n|     <frame>\n|   \" \"\n|   <!-- c -->\n"},
    {"CommentsAroundTheDocument", "<!--a--><html><body></body><!--b--></html><!--c-->",
     "| <!-- a -->\n| <html>\n|   <head>\n|   <body>\n|   <!-- b -->\n| <!-- c -->\n"},
    {"IgnoredCharactersInTemplateColumnGroup", "<template><col>a b</template>",
     "| <html>\n|   <head>\n|     <template>\n|       content\n|         <col>\n|         \" \"\n|   <body>\n"},
    {"LateHeadElementsGoIntoHead", "<head></head><style>s</style><body>",
     "| <html>\n|   <head>\n|     <style>\n|       \"s\"\n|   <body>\n"},
    {"BodyAttributesMerged", "<body a=1><body a=2 b=3>",
     "| <html>\n|   <head>\n|   <body>\n|     a=\"1\"\n|     b=\"3\"\n"},
    {"FormEndTagInsideDiv", "<form><div></form>x",
     inBody("|     <form>\n|       <div>\n|         \"x\"\n")},
    {"ScriptAndPlaintext", "<script>a<b</script><plaintext></plaintext>",
     "| <html>\n|   <head>\n|     <script>\n|       \"a<b\"\n|   <body>\n|     <plaintext>\n"
     "|       \"</plaintext>\"\n"},
    {"RubyElements", "<ruby>a<rb>b<rt>c<rp>d</ruby>",
     inBody("|     <ruby>\n|       \"a\"\n|       <rb>\n|         \"b\"\n|       <rt>\n|         \"c\"\n"
            "|       <rp>\n|         \"d\"\n")},
    {"ImageBecomesImg", "<image src=a>", inBody("|     <img>\n|       src=\"a\"\n")},
    // A foreign end tag closes its element only when no HTML element lies above it: the
    // first </g> meets the div and is ignored, the second (the div closed) closes the g.
    {"ForeignEndTagAcrossHtmlElement",
     "<svg><g><foreignObject><div><svg><rect></g>y</rect></svg></div></foreignObject><rect></g>w",
     inBody("|     <svg svg>\n|       <svg g>\n|         <svg foreignObject>\n|           <div>\n"
            "|             <svg svg>\n|               <svg rect>\n|                 \"y\"\n"
            "|         <svg rect>\n|       \"w\"\n")},
};

class TreeBuilderCases : public testing::TestWithParam<Case> {};

TEST_P(TreeBuilderCases, MatchesExpectedTree) {
  const Case& c = GetParam();
  EXPECT_EQ(dumpOf(c.input), c.dump) << "input: " << c.input;
}

INSTANTIATE_TEST_SUITE_P(Html5, TreeBuilderCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Fragments (the full set is in the html5lib suite; these stand when its data is absent):
// the context decides the insertion mode, the tokenizer state and the namespace.
TEST(TreeBuilder, FragmentsParseInTheirContext) {
  struct FragmentCase {
    const char* context;
    Namespace ns;
    std::string input;
    std::string dump;
  } cases[] = {
      {"table", Namespace::HTML, "<tr><td>x", "| <tbody>\n|   <tr>\n|     <td>\n|       \"x\"\n"},
      {"td", Namespace::HTML, "<td>a</td>b", "| \"ab\"\n"},  // a td context parses in body
      {"title", Namespace::HTML, "<b>x</b>", "| \"<b>x</b>\"\n"},
      {"path", Namespace::SVG, "<circle/><div>x</div>", "| <svg circle>\n| <div>\n|   \"x\"\n"},
      {"select", Namespace::HTML, "<option>a<select><input>", "| <option>\n|   \"a\"\n"},
      {"html", Namespace::HTML, "</html><!--c-->", "| <head>\n| <body>\n| <!-- c -->\n"},
  };
  for (const FragmentCase& c : cases) {
    Fragment f = parseFragment(c.input, c.context, c.ns);
    EXPECT_EQ(dumpChildren(f.root), c.dump) << c.context << ": " << c.input;
  }
}

// Handing the text over lets the tree point into it instead of copying: the trees must be
// the same, also where the parser has to build strings of its own (references, U+0000,
// CR LF, invalid UTF-8, upper-case names, texts merged across tags), and they must stay
// valid once the caller's string is gone (run under ASan).
TEST(TreeBuilder, KeepingTheTextBuildsTheSameTree) {
  std::vector<std::string> inputs;
  for (const Case& c : kCases) inputs.push_back(c.input);
  for (const char* extra : {
           "<p class=\"a b\" data-x='1&amp;2' title=t&lt;>x&amp;y<custom-el Id=Q>z</custom-el>",
           "<p>a\r\nb\rc</p><!-- note -->",
           "<DIV CLASS=Up>\xC3(\xFF</DIV>",
           "<table>a<tr>b<td>c</td>d</tr>e</table>f",
           "<pre>\n\nx</pre><textarea>\ny</textarea>",
           "<b>1<p>2</b>3<i>4</i>5",
       })
    inputs.push_back(extra);
  inputs.push_back(std::string("a\0b<p>\0</p>", 11));
  for (const std::string& input : inputs) {
    const std::string want = dumpOf(input);
    Document kept = parseDocumentKeepingText(std::string(input));
    EXPECT_EQ(dumpTree(kept.root), want) << input;
  }
}

TEST(TreeBuilder, AttributesKeepTokenOrder) {
  Document d = parseDocument("<div z=1 a=2 m=3 a=4>");
  Node* div = firstElementByTag(d.root, Tag::Div);
  ASSERT_NE(div, nullptr);
  ASSERT_EQ(div->attrs().size(), 3u);
  EXPECT_EQ(div->attrs()[0].key, "z");
  EXPECT_EQ(div->attrs()[1].key, "a");
  EXPECT_EQ(div->attrs()[1].value, "2");
  EXPECT_EQ(div->attrs()[2].key, "m");
}

TEST(TreeBuilder, AdjacentCharactersFormOneTextNode) {
  Document d = parseDocument("<p>a&amp;b\0c&#x41;d</p>"s);
  Node* p = firstElementByTag(d.root, Tag::P);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->firstChild, nullptr);
  EXPECT_EQ(p->firstChild, p->lastChild());
  EXPECT_EQ(p->firstChild->data(), "a&bcAd");
}

TEST(TreeBuilder, TagTableAgreesWithInternedNames) {
  for (size_t i = 1; i < static_cast<size_t>(Tag::Count_); ++i) {
    Tag t = static_cast<Tag>(i);
    EXPECT_EQ(tagForName(tagName(t)), t) << tagName(t);
  }
  for (std::string_view other : {"", "foreignobject", "DIV", "x-div", "divx", "d", "P", "x"}) EXPECT_EQ(tagForName(other), Tag::Other);
}

TEST(TreeBuilder, ParseIntoSharedArena) {
  Arena arena;
  Node* a = parseDocumentInto("<p>one", arena);
  Node* b = parseDocumentInto("<p>two", arena);
  appendChild(firstElementByTag(a, Tag::Body), firstElementByTag(b, Tag::P));
  EXPECT_EQ(textContent(a), "onetwo");
}

TEST(TreeBuilder, ParserLeavesNoBookkeepingOnNodes) {
  Document d = parseDocument("<b><i><div><table><tr><td>x");
  for (const Node* n = d.root; n; n = nextInTree(n, d.root)) EXPECT_EQ(n->parserSlot_, 0u) << n->name();
}

// A million levels: parsing, serializing, copying and freeing must not recurse.
TEST(TreeBuilder, MillionNestedDivs) {
  const size_t depth = 1000000;
  std::string html;
  html.reserve(depth * 5 + 1);
  for (size_t i = 0; i < depth; ++i) html += "<div>";
  html += "x";
  {
    Document d = parseDocument(html);
    EXPECT_EQ(countElements(d.root), depth + 3);
    std::string out = outerHTML(d.root);
    // "<html><head></head><body>", the divs, "x", their end tags, "</body></html>".
    EXPECT_EQ(out.size(), 25 + depth * 5 + 1 + depth * 6 + 14);
    Arena copyArena;
    Node* copy = deepCopy(d.root, copyArena);
    EXPECT_EQ(countElements(copy), depth + 3);
  }
}

// Hostile shapes whose naive handling is quadratic; each must finish with the right shape.
TEST(TreeBuilder, HostileInputsStayLinear) {
  const int n = 100000;
  auto repeat = [](const std::string& s, int times) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += s;
    return out;
  };
  // Unclosed anchors: each new <a> closes the previous one.
  EXPECT_EQ(getElementsByTag(parseDocument(repeat("<a>x", n)).root, Tag::A).size(), static_cast<size_t>(n));
  // Unclosed <b>: all nested.
  EXPECT_EQ(getElementsByTag(parseDocument(repeat("<b>", n)).root, Tag::B).size(), static_cast<size_t>(n));
  // Distinct formatting elements stress the Noah's Ark check.
  std::string distinct;
  for (int i = 0; i < n; ++i) distinct += "<b id=" + std::to_string(i) + ">";
  EXPECT_EQ(getElementsByTag(parseDocument(distinct).root, Tag::B).size(), static_cast<size_t>(n));
  // A deep stack under a scope boundary, then scope checks for every tag.
  EXPECT_EQ(getElementsByTag(parseDocument("<p><button>" + repeat("<div>", n)).root, Tag::Div).size(),
            static_cast<size_t>(n));
  EXPECT_EQ(getElementsByTag(parseDocument(repeat("<div>", n) + repeat("<li></li>", n)).root, Tag::Li).size(),
            static_cast<size_t>(n));
  EXPECT_EQ(getElementsByTag(parseDocument(repeat("<div>", n) + repeat("<table></table>", n)).root, Tag::Table).size(),
            static_cast<size_t>(n));
  // End tags that match nothing, below a deep stack.
  EXPECT_EQ(getElementsByTag(parseDocument("<div>" + repeat("<span>", n) + repeat("</x-y>", n)).root, Tag::Span).size(),
            static_cast<size_t>(n));
  EXPECT_EQ(countElements(parseDocument("<svg>" + repeat("<g>", n) + repeat("</x>", n)).root),
            static_cast<size_t>(n) + 4);
  // Stray text in a table merges into one growing text node.
  Document t = parseDocument("<table>" + repeat("a<tr>", n));
  Node* body = firstElementByTag(t.root, Tag::Body);
  ASSERT_TRUE(body->firstChild && body->firstChild->isText());
  EXPECT_EQ(body->firstChild->data().size(), static_cast<size_t>(n));
}

// The furthest block is the lowest special element above the formatting element, however
// many special elements lie below it; the elements between are left where they are, and
// each block above takes a clone of the link in turn.
TEST(TreeBuilder, AdoptionAgencyAboveDeepStack) {
  auto repeat = [](const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
  };
  const std::string html = repeat("<div>", 300) + "<a>" + repeat("<span>", 40) + "<div><div><div>x</a>y";
  Document d = parseDocument(html);
  Node* body = firstElementByTag(d.root, Tag::Body);
  EXPECT_EQ(innerHTML(body), repeat("<div>", 300) + "<a>" + repeat("<span>", 40) + repeat("</span>", 40) + "</a>" +
                                 "<div><a></a><div><a></a><div><a>x</a>y</div></div></div>" + repeat("</div>", 300));
}

// Reopened formatting elements are capped: without the cap this 70 kB page builds nine
// million elements, and ten megabytes would build trillions.
TEST(TreeBuilder, ReopenedFormattingElementsAreBounded) {
  std::string html = "<div>";
  for (int i = 0; i < 3000; ++i) html += "<b id=" + std::to_string(i) + ">";
  html += "</div>";
  for (int i = 0; i < 3000; ++i) html += "<div>x</div>";
  Document d = parseDocument(html);
  size_t elements = countElements(d.root);
  EXPECT_GT(elements, size_t{1} << 20);  // reopening works until the budget is spent
  EXPECT_LT(elements, (size_t{1} << 20) + 10000);
  // Small pages reopen normally.
  EXPECT_EQ(dumpOf("<p><b><i>x</p>y"), inBody("|     <p>\n|       <b>\n|         <i>\n|           \"x\"\n"
                                                 "|     <b>\n|       <i>\n|         \"y\"\n"));
}

}  // namespace
