// The sets of white space the system uses, each with its trim.
#pragma once

#include <string_view>

namespace platform::text {

// HTML's ASCII whitespace: tab, LF, FF, CR and space (no vertical tab).
constexpr bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A visible ASCII character: '!' to '~' (neither white space nor a control).
constexpr bool isAsciiGraphic(char c) { return static_cast<unsigned char>(c) - 0x21u < 0x5Eu; }

// The C locale's white space: HTML's set plus the vertical tab.
constexpr bool isAsciiSpace(char c) { return isHtmlSpace(c) || c == '\v'; }

// HTTP's tab or space (the optional white space around header values and list items).
constexpr bool isHttpTabOrSpace(char c) { return c == ' ' || c == '\t'; }

// HTTP whitespace: tab or space, LF and CR (around cookie lines and their attributes).
constexpr bool isHttpWhitespace(char c) { return isHttpTabOrSpace(c) || c == '\n' || c == '\r'; }

// The Unicode White_Space property beyond ASCII: U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
// (Inline, as the next: every counting walk of the engine asks once per code point.)
constexpr bool isNonAsciiUnicodeSpace(char32_t c) {
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}
// The Unicode White_Space property.
constexpr bool isUnicodeSpace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  return c >= 0x85 && isNonAsciiUnicodeSpace(c);
}

std::string_view trimHtmlSpace(std::string_view s);
std::string_view trimAsciiSpace(std::string_view s);
std::string_view trimHttpTabOrSpace(std::string_view s);
std::string_view trimHttpWhitespace(std::string_view s);
// Without leading and trailing Unicode white space; an invalid byte is not white space.
std::string_view trimUnicodeSpace(std::string_view s);

}  // namespace platform::text
