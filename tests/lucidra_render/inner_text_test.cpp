/*
 * Checks that lucidra::InnerText turns HTML into plain text. Each row of a table of cases is
 * parsed with parseDocument, rendered from the document root, and compared exactly with the
 * expected string. The rows run as one parameterized suite whose test names come from the case
 * names. Separate tests cover rendering a chosen subtree, null input, trees a million levels deep,
 * and the two helpers textContent and findAnnotation.
 */
#include "lucidra/render/inner_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/html/dom.h"
#include "platform/html/parser.h"

using namespace platform::html;

namespace {

// The whole markup becomes a document and rendering starts at its root, so head content and every
// top-level node pass through InnerText; the result is a plain string that no longer refers to the
// parsed tree.
std::string render(const std::string& html) {
  Document doc = parseDocument(html);
  return lucidra::InnerText(doc.root);
}

// name labels the case in failure output and becomes the generated test name, html is the markup
// to parse, and want is the exact text expected, down to trailing newlines.
struct Case {
  const char* name;
  const char* html;
  const char* want;
};

// gtest calls this to print a parameter when a test fails; only the name is printed here, and the
// assertion itself streams the html.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// "\u00a0" as UTF-8 bytes, to keep the table readable.
#define NBSP "\xC2\xA0"

// The rows are grouped by behaviour: collapsing white space, line breaks around blocks and
// paragraphs, tabs between table cells, br, pre, TeX output for scripts and math, and hidden or
// left-out elements.
const Case kCases[] = {
    // Words and separators.
    {"separator before span carries over", "<div>Hello <span>wor</span>ld</div>", "Hello world"},
    {"white space runs collapse", "<span>a \t\n\r  b</span>", "a b"},
    {"separator carries across nodes", "<span>a </span><em> </em><b> b</b>", "a b"},
    {"no-break space kept", "<span>a&nbsp;b</span>", "a" NBSP "b"},
    {"first white space decides: nbsp", "<span>a&nbsp; b</span>", "a" NBSP "b"},
    {"first white space decides: space", "<span>a &nbsp;b</span>", "a b"},
    {"other Unicode white space", "<span>a\xE3\x80\x80\xE2\x80\x83" "b\xC2\x85" "c</span>", "a b c"},
    // Long words: the bytes that may begin white space but do not (a lead byte of U+00A9
    // or U+30A2) stay inside the word, wherever they fall in a block of sixteen.
    {"long words with look-alike lead bytes",
     "<p>abcdefghijklmnopq\xC2\xA9\xE3\x82\xA2rstuvwxyz0123456789\xE2\x80\x89tail\xE1\x9A\x80" "end</p>",
     "abcdefghijklmnopq\xC2\xA9\xE3\x82\xA2rstuvwxyz0123456789 tail end"},
    {"inline elements glue", "<div>a<span>b</span><em>c</em></div>", "abc"},
    {"words in a run with mixed white space",
     "<p>one two  three&nbsp;four five\tsix \xE3\x80\x80seven eight </p>", "one two three" NBSP "four five six seven eight"},
    {"a run of words ends before a block", "<div>one two <p>three four</p> five six<br>seven</div>",
     "one two\n\nthree four\nfive six\nseven"},

    // Paragraphs and blocks.
    {"two paragraphs", "<p>one</p><p>two</p>", "one\n\ntwo"},
    {"leading separator dropped in a paragraph", "<p>  one  </p>", "one"},
    {"headings are paragraphs", "<h1>T</h1><h6>x</h6><blockquote>q</blockquote>", "T\n\nx\n\nq"},
    {"list items on their own lines", "<ul><li>a</li><li>b</li></ul><p>c</p>", "a\nb\n\nc"},
    {"blocks on their own lines", "<div>a</div><section>b</section><figure>c</figure>", "a\nb\nc"},
    {"paragraph after block gets blank line", "<div>a</div><p>b</p>", "a\n\nb"},
    {"hr separates like a paragraph", "a<hr>b", "a\n\nb"},

    // Text that follows a block inside the same parent starts a new line.
    {"word after paragraph in same parent", "<div><p>end.</p>Next</div>", "end.\nNext"},
    {"space after paragraph swallowed", "<div><p>end.</p> Next</div>", "end.\nNext"},
    {"word after nested block", "<div><div><div>a</div></div>b</div>", "a\nb"},
    {"word after pre", "<div><pre>x</pre>y</div>", "x\ny"},
    {"inline after list item", "<ul><li>a</li></ul><span>b</span>", "a\nb"},
    {"no trailing newline after last block", "<div><p>a</p></div>", "a"},
    {"br after block not doubled", "<div>a</div><br>b", "a\nb"},
    {"empty block at start adds nothing", "<div><p></p>x</div>", "x"},

    // The line break a block owes goes only to a word after it inside the same parent.
    {"block ends a cell before the next cell", "<table><tr><td><p>A</p></td><td>B</td></tr></table>", "A\tB"},
    {"nested blocks end a cell", "<table><tr><td><div><p>A</p></div></td><th>B</th></tr></table>", "A\tB"},
    {"block ends a cell before the next row", "<table><tr><td><p>A</p></td></tr><tr><td>B</td></tr></table>",
     "A\nB"},
    {"block ends the last cell, text after the table", "<div><table><tr><td><p>A</p></td></tr></table>B</div>",
     "A\nB"},
    {"block ends a list item", "<ul><li><p>A</p></li><li>B</li></ul>", "A\nB"},
    {"block ends the last list item", "<div><ol><li><div>A</div></li></ol>B</div>", "A\nB"},
    {"text after a blockquote's last paragraph", "<blockquote><p>A</p>B</blockquote>", "A\nB"},
    {"a link around a block passes the break on", "<div><a href=x><div>A</div></a>B</div>", "A\nB"},

    // Tables.
    {"cells without white space get tabs", "<table><tr><td>a</td><td>b</td></tr><tr><th>c</th><td>d</td></tr></table>",
     "a\tb\nc\td"},
    {"white space between cells wins", "<table><tr><td>a</td> <td>b</td></tr></table>", "a b"},
    {"empty first cell leaves no leading tab", "<table><tr><td></td><td>b</td></tr></table>", "b"},

    // Line breaks.
    {"br starts a new line", "a<br>b", "a\nb"},
    {"two br leave an empty line", "a<br><br>b", "a\n\nb"},
    {"br at the very start", "<br>a", "\na"},
    {"separator dropped after br", "a <br> b", "a\nb"},
    {"br inside paragraph runs", "<p>a<br><br><br>b</p>", "a\n\n\nb"},

    // Preformatted text.
    {"pre keeps spaces and line breaks", "<pre>  a\n   b  </pre>", "  a\n   b  "},
    {"pending space before pre dropped", "x <pre> y</pre>", "x\n\n y"},
    {"pre nested inline keeps spaces", "<pre><b>a  b</b>\n c</pre>", "a  b\n c"},
    {"text after pre is normal again", "<pre>a  b</pre><p>c   d</p>", "a  b\n\nc d"},

    // TeX.
    {"display script", "<p>Before</p><script type=\"math/tex; mode=display\">x^2  </script>",
     "Before\n\n$$\nx^2\n$$\n\n"},
    {"inline script after space", "<span>text <script type=\"math/tex\"> x  </script> more</span>",
     "text $x$ more"},
    {"script type with other mode", "<span>a<script type=\"math/tex; mode=inline\">y</script></span>", "a$y$"},
    {"script type case matters", "<span>a<script type=\"Math/TeX\">y</script></span>", "a"},
    {"script type trimmed is not TeX", "<span>a<script type=\" math/tex\">y</script></span>", "a"},
    {"script without type", "<span>a<script>var x = 1;</script></span>", "a"},
    {"plain script left out", "<span>a<script type=\"text/javascript\">y</script></span>", "a"},
    {"math block with annotation",
     "<math display=\"block\"><semantics><mi>x</mi><annotation encoding=\"application/x-tex\">x+1</annotation>"
     "</semantics></math>",
     "$$\nx+1\n$$\n\n"},
    {"math inline with annotation",
     "<span>a <math><semantics><mi>x</mi><annotation encoding=\"text/plain\">no</annotation>"
     "<annotation encoding=\"application/x-tex\">x</annotation></semantics></math></span>",
     "a $x$"},
    {"math without TeX annotation", "<span>a<math><mi>x</mi></math></span>", "a"},
    {"mjx-container display", "<p>a</p><mjx-container display=\"true\"><mjx-math data-latex=\" y \"></mjx-math></mjx-container>",
     "a\n\n$$\ny\n$$\n\n"},
    {"mjx-container inline", "<span>a<mjx-container display=\"block\"><i><b data-latex=\"z\"></b></i></mjx-container></span>",
     "a$z$"},
    {"mjx-container empty latex ends its level",
     "<mjx-container><i><b data-latex=\"\"></b><b data-latex=\"no\"></b></i><u data-latex=\"yes\"></u></mjx-container>",
     "$yes$"},
    {"mjx-container empty latex at top", "<mjx-container><b data-latex=\"\"></b><u data-latex=\"no\"></u></mjx-container>",
     ""},

    // Hidden and left-out elements.
    {"aria-hidden false renders", "<span aria-hidden=\"false\">a</span>", "a"},
    {"aria-hidden empty hides", "<span>a<span aria-hidden=\"\">b</span>c</span>", "ac"},
    {"aria-hidden bare hides", "<span>a<span aria-hidden>b</span></span>", "a"},
    {"aria-hidden true hides", "<span>a<p aria-hidden=\"true\">b</p>c</span>", "ac"},
    {"aria-hidden TRUE renders", "<span>a<b aria-hidden=\"TRUE\">b</b></span>", "ab"},
    {"aria-hidden hides br", "a<br aria-hidden=\"true\">b", "ab"},
    {"left-out elements", "<span>a<style>.x{}</style><svg><text>s</text></svg><video>v</video>"
                          "<iframe>i</iframe><audio>u</audio><canvas>c</canvas>b</span>",
     "ab"},
    {"head is left out", "<title>T</title><span>a</span>", "a"},
};

// An empty fixture; each Case in kCases becomes one instance of Renders.
class InnerTextTable : public testing::TestWithParam<Case> {};

TEST_P(InnerTextTable, Renders) {
  const Case& c = GetParam();
  EXPECT_EQ(render(c.html), c.want) << c.html;
}

// gtest test names may hold only letters, digits and underscores, so every other character of a
// case name becomes '_'. For example "br at the very start" becomes br_at_the_very_start, and two
// names that differ only in punctuation would map to the same test name.
INSTANTIATE_TEST_SUITE_P(Cases, InnerTextTable, testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // The cast to unsigned char keeps std::isalnum defined for bytes above 0x7f, and those bytes
  // also become '_'.
  for (const char* p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// Rendering covers only the given node and what lies under it, so the paragraphs outside the div
// never appear.
TEST(InnerText, RendersTheGivenSubtreeOnly) {
  Document doc = parseDocument("<p>out</p><div id=x><p>a</p><p>b</p></div><p>after</p>");
  Node* div = getElementsByTag(doc.root, Tag::Div).at(0);
  EXPECT_EQ(lucidra::InnerText(div), "a\n\nb");
  // The first child of the div is the p, and that p's first child is the text node "a". A text
  // node passed directly renders as its own text.
  EXPECT_EQ(lucidra::InnerText(div->firstChild->firstChild), "a");  // a text node
  // A null node renders as an empty string.
  EXPECT_EQ(lucidra::InnerText(nullptr), "");
}

// A million levels of nesting must neither overflow the stack nor take long.
TEST(InnerText, DeepTrees) {
  // The tree is built by hand with createElement and appendChild rather than parsed from markup.
  Arena arena;
  Node* root = createElement(arena, "div");
  Node* cur = root;
  // When i is even a span is added, and when it is odd a div, so inline and block levels alternate
  // down the chain of 1,000,000 elements.
  for (int i = 0; i < 1000000; ++i) {
    Node* child = createElement(arena, i % 2 ? "div" : "span");
    appendChild(cur, child);
    cur = child;
  }
  appendChild(cur, createText(arena, "deep"));
  // "tail" is root's second child and comes after a chain that holds divs. The block therefore
  // owes a line break to this word in the same parent, which gives "deep\ntail".
  appendChild(root, createText(arena, "tail"));
  EXPECT_EQ(lucidra::InnerText(root), "deep\ntail");

  // The same depth under a math element: the annotation search is iterative too.
  Node* math = createElement(arena, "math", Namespace::MathML);
  cur = math;
  // 300,000 nested mrow elements put the annotation far down the tree. The math element has no
  // display attribute, so the TeX is wrapped inline as $x$.
  for (int i = 0; i < 300000; ++i) {
    Node* child = createElement(arena, "mrow", Namespace::MathML);
    appendChild(cur, child);
    cur = child;
  }
  Node* ann = createElement(arena, "annotation", Namespace::MathML);
  // The encoding must match "application/x-tex" exactly for the annotation to be used, as the
  // table rows with text/plain and with no annotation show.
  ann->appendAttr("encoding", "application/x-tex");
  appendChild(ann, createText(arena, "x"));
  appendChild(cur, ann);
  EXPECT_EQ(lucidra::InnerText(math), "$x$");
}

// Only text nodes that are direct children count: "a" and "c" are kept, and "b" inside the b
// element is skipped.
TEST(InnerTextHelpers, TextContentIsDirectTextOnly) {
  Document doc = parseDocument("<div>a<b>b</b>c</div>");
  EXPECT_EQ(lucidra::render::textContent(getElementsByTag(doc.root, Tag::Div).at(0)), "ac");
}

// The annotation with id=1 sits deeper, inside annotation-xml, but comes first in document order,
// ahead of id=2. Finding it shows the search goes depth-first in preorder rather than level by
// level.
TEST(InnerTextHelpers, FindAnnotationFirstInDocumentOrder) {
  Document doc = parseDocument(
      "<math><annotation-xml><annotation id=1 encoding=x>a</annotation></annotation-xml>"
      "<annotation encoding=x id=2>b</annotation></math>");
  const Node* math = getElementsByTag(doc.root, Tag::Math).at(0);
  const Node* found = lucidra::render::findAnnotation(math, "x");
  // ASSERT stops the test here, so found is never dereferenced when it is null.
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->attr("id"), "1");
  // No annotation has the encoding "y", so the search returns nullptr instead of falling back to
  // another annotation.
  EXPECT_EQ(lucidra::render::findAnnotation(math, "y"), nullptr);
}

}  // namespace
