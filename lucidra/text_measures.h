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
class RuneCounter {
 public:
  virtual ~RuneCounter() = default;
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

class CharCounter final : public RuneCounter {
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

struct CharsAndCommas {
  int64_t chars = 0;
  int64_t commas = 0;
};

// One walk over the node and its descendants; the text is never assembled.
CharsAndCommas countCharsAndCommas(const Node* n);
// The text holds a character that is not whitespace: settled inline for a text that starts
// with an ASCII character other than white space (most texts with content), by the full
// test otherwise.
bool hasContentFromStart(std::string_view text);
inline bool hasContent(std::string_view text) {
  if (!text.empty() && platform::text::isAsciiGraphic(text[0])) return true;
  return hasContentFromStart(text);
}
// A text node with content, or any node with a descendant text node with content.
bool hasTextContent(const Node* n);
// Trimmed, then whitespace runs normalised (NormalizeSpaces).
std::string normalizeWhitespace(std::string_view text);
// 0.3 for an in-page link ("#..." longer than one byte), else 1.
double getLinkDensityCoefficient(const Node* a);

}  // namespace lucidra
