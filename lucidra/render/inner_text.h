// The plain-text rendering of a document subtree: an approximation of a browser's
// rendered text. Words are separated by single spaces, blocks stand on their own lines,
// paragraphs are separated by a blank line, preformatted text is kept as written, hidden
// and non-textual elements are left out, and mathematics is written as TeX between
// dollar signs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/html/dom.h"

namespace lucidra {

// The plain text of the node and everything below it; neither trimmed nor terminated by
// a newline.
std::string InnerText(const platform::html::Node* node);

namespace render {

using platform::html::Node;

// The state of one rendering: the text so far, the pending separator and the count of
// line breaks written (or owed) since the last text.
class InnerTextBuilder {
 public:
  // Both write the pending separator when no line break came since the last text, then
  // the text itself.
  void WriteWord(std::string_view word) { writeText(word); }
  void WritePre(std::string_view text) { writeText(text); }
  // Sets the separator written before the next word, unless one is already pending: the
  // first white space of a run decides.
  void QueueSpace(char32_t sep) {
    if (!pending_) pending_ = sep;
  }
  // Makes sure at least `n` (1 or 2) line breaks stand since the last text. At the very
  // start nothing is appended, but the count still rises so a leading separator is dropped.
  void WriteNewline(uint8_t n);
  // A br element: one more line break, also at the very start.
  void WriteLineBreak();
  // After the children of a block: one line break, written only if a later word follows
  // before any other line break. No trailing newline ever comes from it.
  void OweNewline() { owed_ = true; }
  // The owed line break is no longer due: the words that could have claimed it are past.
  void ForgiveNewline() { owed_ = false; }
  const std::string& String() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  void writeText(std::string_view s);

  std::string text_;
  char32_t pending_ = 0;  // 0: no separator pending
  uint8_t newlines_ = 0;  // wraps like the 8-bit count it is
  bool owed_ = false;
};

// aria-hidden present with the value "" or "true".
bool isHiddenElement(const Node* n);
// The element's first "display" attribute has exactly the value `want`.
bool isDisplay(const Node* n, std::string_view want);

struct MathjaxScript {
  bool isTex = false;
  bool display = false;
};
// A script holds TeX when its type, before any ";", is exactly "math/tex"; "mode=display"
// after the ";" asks for display mode.
MathjaxScript isMathjaxScript(const Node* script);

// The first annotation element below n, in document order, whose "encoding" is `encoding`.
const Node* findAnnotation(const Node* n, std::string_view encoding);
// The first non-empty "data-latex" value below n. An element carrying an empty value ends
// the search among its siblings.
std::string_view findLatex(const Node* n);
// The texts of the node's direct text children, concatenated.
std::string textContent(const Node* n);

}  // namespace render
}  // namespace lucidra
