// The log form and the path form of nodes in diagnostic records.
#include <gtest/gtest.h>

#include "lucidra/inspect_node.h"
#include "platform/html/parser.h"

namespace {

namespace html = platform::html;

// First element with that name, in the order getElementsByName returns them, or nullptr when there
// is none.
html::Node* firstByName(html::Node* root, std::string_view name) {
  auto found = html::getElementsByName(root, name);
  return found.empty() ? nullptr : found[0];
}

// Shown attributes include id, class, role, itemprop, href and src, while title, style and data-x
// fold into one "..."; javascript: values are masked after the scheme and data: values after the
// comma. Text comes from a leading text child, trimmed; past 15 characters it keeps 12 and adds
// "...", counting characters rather than bytes, as the accented case shows.
TEST(LogForm, ShowsIdentifyingAttributesAndMasksURLs) {
  struct Case {
    const char* body;
    const char* tag;
    const char* form;
  } cases[] = {
      {"<a href=\"javascript:void(0)\" class=\"page\" data-x=\"1\">  Read more  </a>", "a",
       "<a href=\"javascript:***\" class=\"page\" ...>Read more"},
      {"<img src=\"data:image/png;base64,iVBORw0KGgo\">", "img", "<img src=\"data:image/png;base64,***\"/>"},
      {"<img src=\"data:nocomma\" alt=\"x\">", "img", "<img src=\"data:nocomma\" .../>"},
      {"<a href=\"JavaScript:go()\">x</a>", "a", "<a href=\"JavaScript:go()\">x"},
      {"<div id=\"main\" data-lucidra-score=\"3.0000\" ROLE=\"note\"></div>", "div", "<div id=\"main\" role=\"note\"/>"},
      {"<div title=\"a\" style=\"b\"><p>x</p></div>", "div", "<div ...>"},
      {"<p itemprop=\"q&quot;\n\">A paragraph with a long first text</p>", "p",
       "<p itemprop=\"q\\\"\\n\">A paragraph ..."},
      {"<p>exactly 15 char</p>", "p", "<p>exactly 15 char"},
      {"<p>exactly 16 chars</p>", "p", "<p>exactly 16 c..."},
      {"<p>\xC3\xA9t\xC3\xA9 \xC3\xA0 la plage, enfin</p>", "p", "<p>\xC3\xA9t\xC3\xA9 \xC3\xA0 la pla..."},
      {"<p> \n </p>", "p", "<p>"},
      {"<p><b>bold</b> after</p>", "p", "<p>"},
  };
  for (const Case& c : cases) {
    html::Document doc = html::parseDocument(std::string("<body>") + c.body + "</body>");
    html::Node* n = firstByName(doc.root, c.tag);
    ASSERT_NE(n, nullptr) << c.body;
    EXPECT_EQ(lucidra::logForm(n), c.form) << c.body;
  }
  html::Document doc = html::parseDocument("<p>  some text </p>");
  html::Node* text = firstByName(doc.root, "p")->firstChild;
  // A text node's form is its raw data, with its spaces kept.
  EXPECT_EQ(lucidra::logForm(text), "  some text ");
}

// The index counts only siblings of the same name, from 1: the span between the divs leaves the
// second div at [2], and the br splits the paragraph text into text()[1] and text()[2].
TEST(PathForm, CountsSameNamedElementSiblingsAndTextSiblings) {
  html::Document doc = html::parseDocument(
      "<body><div>one</div><span></span><div><h2>t</h2><p>first<br>second</p><p>x</p></div></body>");
  auto ps = html::getElementsByName(doc.root, "p");
  ASSERT_EQ(ps.size(), 2u);
  html::Node* first = ps[0]->firstChild;
  html::Node* second = ps[0]->lastChild();
  EXPECT_EQ(lucidra::pathForm(first), "html[1]/body[1]/div[2]/p[1]/text()[1]");
  EXPECT_EQ(lucidra::pathForm(second), "html[1]/body[1]/div[2]/p[1]/text()[2]");
  EXPECT_EQ(lucidra::pathForm(ps[1]), "html[1]/body[1]/div[2]/p[2]");
  EXPECT_EQ(lucidra::pathForm(firstByName(doc.root, "html")), "html[1]");
  // The document root itself has an empty path.
  EXPECT_EQ(lucidra::pathForm(doc.root), "");
}

TEST(LazyForms, AreComputedWhenFormatted) {
  html::Document doc = html::parseDocument("<p id=\"x\">hi</p>");
  html::Node* p = firstByName(doc.root, "p");
  EXPECT_EQ(lucidra::lazyNode(p).text(), "<p id=\"x\">hi");
  EXPECT_EQ(lucidra::lazyPath(p).text(), "html[1]/body[1]/p[1]");
}

TEST(PathForm, DeepTreesDoNotRecurse) {
  std::string deep;
  // 100000 nested spans, so a walk that recursed once per ancestor would go this deep.
  for (int i = 0; i < 100000; ++i) deep += "<span>";
  html::Document doc = html::parseDocument(deep + "x");
  const html::Node* n = doc.root;
  while (n->lastChild()) n = n->lastChild();
  std::string path = lucidra::pathForm(n);
  // Only the tail is checked, since the whole path has 100000 steps.
  EXPECT_TRUE(path.ends_with("/span[1]/text()[1]"));
}

}  // namespace
