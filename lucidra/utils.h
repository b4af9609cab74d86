// Text measures shared by the engine: the character counter, commas, whitespace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/html/dom.h"
#include "platform/text/space.h"
#include "platform/text/utf8.h"

namespace lucidra {

using platform::html::Node;
// The engine reads its text with the toolkit's reader, each invalid byte one U+FFFD.
using platform::text::Invalid;
using platform::text::isUnicodeSpace;
using platform::text::readRune;
using platform::text::trimUnicodeSpace;

// The nine comma code points. (Inline: the counting walks call it once per code point.)
bool isNonASCIIComma(char32_t c);
inline bool isComma(char32_t c) { return c < 0x80 ? c == ',' : isNonASCIIComma(c); }
// Counts code points of a text as if it were trimmed and every inner whitespace run were
// one character. One counter may span several text nodes.
class runeCounter {
 public:
  virtual ~runeCounter() = default;
  virtual void Count(char32_t c) = 0;
};

// What a character counter makes of a stretch of text counted on its own: the count, and
// whether whitespace lies before its first or after its last counted character (for a
// stretch without such a character, whether it holds whitespace at all). Counts compose:
// a stretch's segment follows from its parts' segments, so a text is decoded once however
// many counters take it.
struct TextSeg {
  int64_t total = 0;
  bool seen = false;  // a character other than whitespace
  bool lead = false;
  bool trail = false;
};

// The segment of a text, adding its commas to `commas`. ASCII runs go sixteen bytes at a time.
TextSeg measureText(std::string_view text, int64_t& commas);

// The segment of a followed by b.
inline TextSeg joinSegs(const TextSeg& a, const TextSeg& b) {
  if (!a.seen) {
    bool space = a.lead || b.lead;
    if (!b.seen) return {0, false, space, space};
    return {b.total, true, space, b.trail};
  }
  if (!b.seen) return {a.total, true, a.lead, a.trail || b.lead};
  return {a.total + b.total + ((a.trail || b.lead) ? 1 : 0), true, a.lead, b.trail};
}

class charCounter final : public runeCounter {
 public:
  void Count(char32_t c) override {
    if (isUnicodeSpace(c)) {
      lastCharWasSpace = true;
      return;
    }
    Total += (lastCharWasSpace && seenNonSpace) ? 2 : 1;
    lastCharWasSpace = false;
    seenNonSpace = true;
  }
  // Feeds every code point of a text.
  void CountText(std::string_view text);
  // Feeds a stretch of text given by its segment: the same as feeding its code points.
  void add(const TextSeg& s) {
    if (!s.seen) {
      if (s.lead) lastCharWasSpace = true;
      return;
    }
    Total += s.total + (((lastCharWasSpace || s.lead) && seenNonSpace) ? 1 : 0);
    seenNonSpace = true;
    lastCharWasSpace = s.trail;
  }
  // Clears the two flags (the total stays).
  void resetFlags() {
    lastCharWasSpace = false;
    seenNonSpace = false;
  }

  int64_t Total = 0;
  bool lastCharWasSpace = false;
  bool seenNonSpace = false;
};

struct charsAndCommas {
  int64_t chars = 0;
  int64_t commas = 0;
};

// One walk over the node and its descendants; the text is never assembled.
charsAndCommas countCharsAndCommas(const Node* n);
// The text holds a character that is not whitespace.
bool hasContent(std::string_view text);
// A text node with content, or any node with a descendant text node with content.
bool hasTextContent(const Node* n);
// Trimmed, then whitespace runs normalised (NormalizeSpaces).
std::string normalizeWhitespace(std::string_view text);
// 0.3 for an in-page link ("#..." longer than one byte), else 1.
double getLinkDensityCoefficient(const Node* a);

// Room formatFixed4 needs: the largest finite double in fixed notation with four decimals.
inline constexpr size_t kFixed4Room = 400;
// x in fixed notation with four decimals, correctly rounded (an exact half to even), "." as
// the point whatever the locale: what std::to_chars(fixed, 4) writes. Returns the length.
size_t formatFixed4(double x, char* out);
// Reads the text when it has the form formatFixed4 writes for moderate values ("-" or not,
// at most fifteen digits in all, "." and exactly four of them after it): the nearest double,
// as std::from_chars reads it. False for every other text (then x is unchanged).
bool parseFixed4(std::string_view text, double& x);
// What parseFixed4 reads back from formatFixed4(x), computed without the text, for moderate
// values (|x| below 1e10). False for every other x (then out is unchanged).
bool roundTripFixed4(double x, double& out);

// The class name: the "class" value trimmed, every inner whitespace run one space.
std::string getClassName(const Node* n);
// The same, as a view of the attribute value when that is already in this form (the usual
// case: ASCII words with single spaces between them), otherwise of `scratch` holding it.
std::string_view classNameView(const Node* n, std::string& scratch);
// The text needs no trimming or collapsing: printable ASCII words with single spaces between
// them. (False does not mean it needs any: other texts are simply not examined further.)
bool isCollapsedASCII(std::string_view s);
// Appends the text trimmed, every inner whitespace run collapsed to one space.
void appendCollapsed(std::string_view raw, std::string& out);
// The id: the "id" value trimmed.
std::string_view getId(const Node* n);

// blockLevelTags (blockquote, dl, div, img, ol, p, pre, table, ul, select).
bool isBlockLevelTag(platform::html::Tag t);
// phrasingTags (the 58 phrasing tags; "math" and "svg" are not among them).
bool isPhrasingTag(platform::html::Tag t);

}  // namespace lucidra
