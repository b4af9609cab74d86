#include "platform/json/string_decode.h"

#include <array>
#include <cstdint>

#include "platform/text/utf8.h"
#include "platform/json/string_output.h"
#include "platform/json/string_scan.h"

namespace platform::json {
namespace {

using text::kReplacement;

constexpr std::string_view kReplacementUTF8 = "\xEF\xBF\xBD";

// The value of each byte as a hex digit, or -1.
constexpr auto kHexValue = [] {
  std::array<int8_t, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  return table;
}();

// The value of the four hex digits at p, or a negative number when one is not a digit.
[[gnu::always_inline]] inline int hex4At(const char* p) {
  auto digit = [p](int k) { return kHexValue[static_cast<unsigned char>(p[k])]; };
  const int a = digit(0), b = digit(1), c = digit(2), d = digit(3);
  return (a | b | c | d) < 0 ? -1 : a << 12 | b << 8 | c << 4 | d;
}

// The four hex digits at s[i], or -1 (then `bad` is the offset of the first non-digit, or
// s.size() when the text ends first).
int hex4(std::string_view s, size_t i, size_t& bad) {
  if (i + 4 <= s.size()) {
    if (const int u = hex4At(s.data() + i); u >= 0) return u;
  }
  for (bad = i; bad < s.size() && kHexValue[static_cast<unsigned char>(s[bad])] >= 0;) ++bad;
  return -1;
}

bool isHighSurrogate(int u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(int u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A \u escape at s[i] (the backslash); `i` moves past it, and past the low half of a
// surrogate pair. Half a pair alone becomes U+FFFD, or an error when `strict`.
bool unicodeEscape(std::string_view s, size_t& i, StringOutput& out, SyntaxError& error, bool strict) {
  // Most escapes are whole and name an ASCII character (writers escape control characters,
  // and some every '<', '>' and '&').
  if (i + 6 <= s.size()) {
    if (const int u = hex4At(s.data() + i + 2); u >= 0 && u < 0x80) {
      out.put(static_cast<char>(u));
      i += 6;
      return true;
    }
  }
  size_t bad = 0;
  int u = hex4(s, i + 2, bad);
  if (u < 0) {
    error = bad == s.size() ? unexpectedEnd(s) : invalidCharacter(s, bad, "in \\u hexadecimal character escape");
    return false;
  }
  const size_t start = i;
  i += 6;
  char32_t cp = static_cast<char32_t>(u);
  bool lone = isLowSurrogate(u);
  if (isHighSurrogate(u)) {
    // Only a well-formed \uDC00-\uDFFF right after it completes the pair; anything else is
    // left for the next step (where a broken escape is then reported).
    int low = s.substr(i, 2) == "\\u" ? hex4(s, i + 2, bad) : -1;
    if (isLowSurrogate(low)) {
      cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
      i += 6;
    } else {
      lone = true;
    }
  }
  if (lone) {
    if (strict) {
      error = loneSurrogate(start);
      return false;
    }
    cp = kReplacement;
  }
  out.appendRune(cp);
  return true;
}

// The escape at s[i] (the backslash); `i` moves past it.
bool escape(std::string_view s, size_t& i, StringOutput& out, SyntaxError& error, bool strict) {
  if (i + 1 >= s.size()) {
    error = unexpectedEnd(s);
    return false;
  }
  char single;
  switch (s[i + 1]) {
    case '"': single = '"'; break;
    case '\\': single = '\\'; break;
    case '/': single = '/'; break;
    case 'b': single = '\b'; break;
    case 'f': single = '\f'; break;
    case 'n': single = '\n'; break;
    case 'r': single = '\r'; break;
    case 't': single = '\t'; break;
    case 'u': return unicodeEscape(s, i, out, error, strict);
    default: error = invalidCharacter(s, i + 1, "in string escape code"); return false;
  }
  out.put(single);
  i += 2;
  return true;
}

// The length of the well-formed two- or three-byte sequence at s[i], or 0 for anything
// else (left to decodeRune). Most non-ASCII text is made of these; checking them inline
// costs a fraction of a call.
size_t commonSequence(std::string_view s, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  auto continuation = [&](size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i + k < s.size() && at(k) >= lo && at(k) <= hi;
  };
  unsigned char b0 = at(0);
  if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
  if (b0 < 0xE0 || b0 > 0xEF) return 0;
  unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;  // no overlongs, no surrogates
  return continuation(1, lo, hi) && continuation(2) ? 3 : 0;
}

// The non-ASCII characters from s[i] up to the next ASCII byte, each invalid sequence
// replaced by U+FFFD (read with the maximal-subpart policy); `i` moves past them. Valid text between replacements is written in one piece.
void nonASCII(std::string_view s, size_t& i, StringOutput& out) {
  size_t run = i;
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80) {
    size_t len = commonSequence(s, i);
    // A literal U+FFFD also reads as kReplacement; it is written as itself either way.
    if (len == 0 && text::decodeRune(s, i, len, text::Invalid::kMaximalSubpart) == kReplacement) {
      out.append(s.substr(run, i - run));
      out.append(kReplacementUTF8);
      run = i + len;
    }
    i += len;
  }
  out.append(s.substr(run, i - run));
}

}  // namespace

bool decodeString(std::string_view s, size_t& pos, StringTarget& target, SyntaxError& error) {
  // The decoded text is at most as long as the raw one, unless invalid UTF-8 expands.
  StringOutput out(target, target.out ? closingQuote(s, pos) - pos : 0);
  size_t i = pos;
  for (;;) {
    i = out.active() ? out.copyRun(s, i) : findRunEnd<false>(s, i);
    if (i >= s.size()) {
      error = unexpectedEnd(s);
      return false;
    }
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c >= 0x80) {
      nonASCII(s, i, out);
    } else if (c == '\\') {
      if (!escape(s, i, out, error, target.loneSurrogateIsError)) return false;
    } else {
      error = invalidCharacter(s, i, "in string literal");
      return false;
    }
  }
}

}  // namespace platform::json
