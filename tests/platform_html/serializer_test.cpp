/*
 * Tests the HTML serializer: innerHTML and outerHTML output for small hand-built trees, the
 * escaping rules that differ between text and attribute values, void and raw-text elements,
 * leading newlines, and foreign-namespace prefixes. renderOuter is tested writing in pieces to a
 * Sink and stopping at its first error. Further tests cover a million-level tree and a corpus
 * round trip in which each page is parsed, serialized and parsed again. The el and text helpers
 * build the trees.
 */
#include "platform/html/serializer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/html/parser.h"
#include "platform/html/tree_dump.h"
#include "tests/support/external_data.h"

namespace platform::html {
namespace {

// With a null parent the element stays detached, which the tests use to make roots.
Node* el(Arena& a, Node* parent, std::string_view name, Namespace ns = Namespace::HTML) {
  Node* e = createElement(a, name, ns);
  if (parent) appendChild(parent, e);
  return e;
}
// Unlike el, this always appends, so parent must not be null.
Node* text(Arena& a, Node* parent, std::string_view data) {
  Node* t = createText(a, data);
  appendChild(parent, t);
  return t;
}

TEST(Serializer, ElementsAttributesAndEscaping) {
  Arena a;
  Node* doc = createDocument(a);
  appendChild(doc, createDoctype(a, "html"));
  Node* div = el(a, doc, "div");
  div->appendAttr("title", "a&b \"q\" <x> \xC2\xA0");
  div->appendAttr("class", "c");
  text(a, div, "1 < 2 & 3 > 0\xC2\xA0\xC3\xA9\"'");
  appendChild(div, createComment(a, " note <b> "));
  Node* img = el(a, div, "img");
  img->appendAttr("src", "x.png");
  el(a, div, "br");
  Node* p = el(a, div, "p");
  text(a, p, "t");

  // Text escapes &, < and > and the non-breaking space but leaves quotes. Attribute values escape
  // & and " and the non-breaking space but leave < and >. Comment content is written verbatim.
  EXPECT_EQ(innerHTML(doc),
            "<!DOCTYPE html><div title=\"a&amp;b &quot;q&quot; <x> &nbsp;\" class=\"c\">"
            "1 &lt; 2 &amp; 3 &gt; 0&nbsp;\xC3\xA9\"'<!-- note <b> --><img src=\"x.png\"><br><p>t</p></div>");
  EXPECT_EQ(outerHTML(p), "<p>t</p>");
  EXPECT_EQ(innerHTML(p), "t");
  EXPECT_EQ(outerHTML(doc), innerHTML(doc));  // a document writes its children
}

// Long texts and values are scanned many bytes at a time: what needs escaping falls across
// the blocks at every offset, and a U+00A0 may be split between two of them.
TEST(Serializer, EscapesAtEveryOffsetOfLongTextsAndValues) {
  // asText and asValue are what the piece must become inside text and inside an attribute value.
  struct Piece {
    const char *in, *asText, *asValue;
  } pieces[] = {
      {"plain", "plain", "plain"},      {"&", "&amp;", "&amp;"},       {"<", "&lt;", "<"},
      {">", "&gt;", ">"},               {"\"", "\"", "&quot;"},        {"\xC2\xA0", "&nbsp;", "&nbsp;"},
      {"\xC2\xA9", "\xC2\xA9", "\xC2\xA9"}, {"'", "'", "'"},           {"sixteen bytes..!", "sixteen bytes..!", "sixteen bytes..!"},
  };
  // Shifts 0 to 16 and filler lengths 0 to 18 move each piece across every offset, so escapes land
  // on and across the serializer's block boundaries.
  for (size_t shift = 0; shift < 17; ++shift) {
    std::string in(shift, 'x'), asText(shift, 'x'), asValue(shift, 'x');
    for (size_t k = 0; k < 150; ++k) {
      // A stride of 5 over 9 pieces visits every piece in each run of 9 values of k, in an order
      // that changes with shift.
      const Piece& p = pieces[(k * 5 + shift) % std::size(pieces)];
      const std::string filler(k % 19, 'y');
      in += p.in + filler;
      asText += p.asText + filler;
      asValue += p.asValue + filler;
    }
    Arena a;
    Node* div = el(a, nullptr, "div");
    div->appendAttr("title", in);
    text(a, div, in);
    EXPECT_EQ(outerHTML(div), "<div title=\"" + asValue + "\">" + asText + "</div>") << "shift " << shift;
  }
}

TEST(Serializer, VoidElementsNeverGetEndTagsOrChildren) {
  Arena a;
  for (const char* name : {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img",
                           "input", "keygen", "link", "meta", "param", "source", "track", "wbr"}) {
    Node* v = el(a, nullptr, name);
    text(a, v, "lost");  // only a script could put it there; it is not written
    EXPECT_EQ(outerHTML(v), std::string("<") + name + ">") << name;
  }
  Node* svgArea = el(a, nullptr, "area", Namespace::SVG);
  EXPECT_EQ(outerHTML(svgArea), "<area></area>");  // void only in the HTML namespace
}

// Children of these HTML elements are written raw, unescaped; the same name in the SVG namespace
// escapes normally.
TEST(Serializer, RawTextParentsAndLeadingNewlines) {
  Arena a;
  for (const char* name : {"style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext", "noscript"}) {
    Node* e = el(a, nullptr, name);
    text(a, e, "a<b>&c");
    EXPECT_EQ(outerHTML(e), std::string("<") + name + ">a<b>&c</" + name + ">") << name;
  }
  Node* svgStyle = el(a, nullptr, "style", Namespace::SVG);
  text(a, svgStyle, "a<b");
  EXPECT_EQ(outerHTML(svgStyle), "<style>a&lt;b</style>");

  // pre, textarea and listing get an extra newline when their text starts with one, since the
  // parser drops a first newline after these start tags. A trailing newline, or a div, is left
  // alone.
  struct Case {
    const char* tag;
    const char* content;
    const char* expected;
  } cases[] = {
      {"pre", "\nx", "<pre>\n\nx</pre>"},
      {"textarea", "\n", "<textarea>\n\n</textarea>"},
      {"listing", "\nx", "<listing>\n\nx</listing>"},
      {"pre", "x\n", "<pre>x\n</pre>"},
      {"div", "\nx", "<div>\nx</div>"},
  };
  for (const Case& c : cases) {
    Node* e = el(a, nullptr, c.tag);
    text(a, e, c.content);
    EXPECT_EQ(outerHTML(e), c.expected) << c.tag;
  }
  // An empty pre gets no extra newline.
  EXPECT_EQ(outerHTML(el(a, nullptr, "pre")), "<pre></pre>");
}

// An XMLNS attribute named "xmlns" is written bare and any other gets "xmlns:"; XLink and XML
// attributes get "xlink:" and "xml:". Foreign names keep their case, and foreign elements always
// get end tags.
TEST(Serializer, ForeignElementsAndAttributeNamespaces) {
  Arena a;
  Node* svg = el(a, nullptr, "svg", Namespace::SVG);
  svg->appendAttr("xmlns", "http://www.w3.org/2000/svg", AttrNamespace::XMLNS);
  svg->appendAttr("xlink", "http://www.w3.org/1999/xlink", AttrNamespace::XMLNS);
  svg->appendAttr("viewBox", "0 0 1 1");
  Node* fo = el(a, svg, "foreignObject", Namespace::SVG);
  Node* use = el(a, fo, "use", Namespace::SVG);
  use->appendAttr("href", "#a", AttrNamespace::XLink);
  use->appendAttr("lang", "en", AttrNamespace::XML);
  EXPECT_EQ(outerHTML(svg),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "viewBox=\"0 0 1 1\"><foreignObject><use xlink:href=\"#a\" xml:lang=\"en\"></use>"
            "</foreignObject></svg>");
}

// A sink that accepts a fixed number of bytes, then fails.
class BudgetSink : public Sink {
 public:
  explicit BudgetSink(size_t budget) : budget_(budget) {}
  // A write larger than the remaining budget fails whole and appends nothing, but is still counted
  // in writes.
  Status write(std::string_view bytes) override {
    ++writes;
    if (bytes.size() > budget_) return Error("output too large");
    budget_ -= bytes.size();
    out.append(bytes);
    return {};
  }
  std::string out;
  int writes = 0;

 private:
  size_t budget_;
};

TEST(Serializer, WritesInPiecesAndStopsAtTheFirstSinkError) {
  Arena a;
  Node* root = el(a, nullptr, "div");
  // Each paragraph writes "<p>paragraph</p>", 16 bytes, so 20000 of them come to 320000 bytes.
  for (int i = 0; i < 20000; ++i) text(a, el(a, root, "p"), "paragraph");  // ~320 KB
  BudgetSink unlimited(SIZE_MAX);
  ASSERT_TRUE(renderOuter(root, unlimited).ok());
  EXPECT_GT(unlimited.writes, 10);
  EXPECT_EQ(unlimited.out, outerHTML(root));

  BudgetSink small(50000);
  Status st = renderOuter(root, small);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "output too large");
  EXPECT_LE(small.out.size(), 50000u);
  // With 8192-byte pieces, six fit in 50000 (49152 bytes) and the seventh is refused, giving 7
  // writes; any write after the error would raise the count.
  EXPECT_EQ(small.writes, static_cast<int>(small.out.size() / 8192) + 1);  // nothing after the error
}

TEST(Serializer, MillionLevelsDeep) {
  constexpr int kDepth = 1000000;
  Arena a;
  Node* root = el(a, nullptr, "div");
  Node* cur = root;
  // Odd i gives b and even i gives div, so the million levels form 500000 div-b pairs under the
  // root.
  for (int i = 1; i < kDepth; ++i) cur = el(a, cur, i % 2 ? "b" : "div");
  text(a, cur, "x");
  const std::string html = outerHTML(root);
  // Each pair writes "<div>" 5 + "</div>" 6 + "<b>" 3 + "</b>" 4 = 18 bytes, so 500000 × 18 plus
  // the 1-byte "x" gives 9000001.
  EXPECT_EQ(html.size(), (kDepth / 2) * (5 + 6 + 3 + 4) + 1);
  EXPECT_EQ(html.substr(0, 8), "<div><b>");
  EXPECT_EQ(html.substr(html.size() - 10), "</b></div>");
  // innerHTML leaves out the root's own "<div>" and "</div>", 5 + 6 = 11 bytes.
  EXPECT_EQ(innerHTML(root).size(), html.size() - 11);
}

// The dump without the doctype line: serialization keeps only the doctype's name.
std::string dumpWithoutDoctype(const Node* doc) {
  std::string d = dumpTree(doc);
  const size_t p = d.find("| <!DOCTYPE");
  // Erases from the first doctype line through its newline; only that one line is removed.
  if (p != std::string::npos) d.erase(p, d.find('\n', p) + 1 - p);
  return d;
}

// Every corpus page, parsed, serialized and parsed again, gives the same tree.
TEST(Serializer, CorpusPagesRoundTrip) {
  const std::filesystem::path dir = ::qae_test::corpusDir();
  QAE_REQUIRE_EXTERNAL_DIR(dir);
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The page's raw bytes are parsed, with no decoding step in between.
    const Document first = parseDocument(bytes.str());
    const Document second = parseDocument(outerHTML(first.root));
    EXPECT_EQ(dumpWithoutDoctype(first.root), dumpWithoutDoctype(second.root)) << entry.path().filename();
    ++pages;
  }
  // At least one page must have been read, so an empty directory cannot pass as a successful run.
  EXPECT_GT(pages, 0);
}

}  // namespace
}  // namespace platform::html
