/*
 * Renders text as a double-quoted literal by decoding it one code point at a time, with invalid
 * sequences taken as maximal subparts. Each code point gets byte escapes, a backslash escape, its
 * original bytes, or a hex escape.
 */
#include "platform/encoding/quote.h"

#include <unicode/uchar.h>

#include <cstdio>

#include "platform/text/utf8.h"

namespace platform::encoding {
namespace {

bool isPrintable(char32_t c) {
  if (c == ' ') return true;
  if (c < 0x20 || c == 0x7F) return false;
  if (c < 0x7F) return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER: case U_LOWERCASE_LETTER: case U_TITLECASE_LETTER: case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: case U_NON_SPACING_MARK: case U_ENCLOSING_MARK: case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER: case U_LETTER_NUMBER: case U_OTHER_NUMBER: case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION: case U_START_PUNCTUATION: case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION: case U_FINAL_PUNCTUATION: case U_OTHER_PUNCTUATION: case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL: case U_MODIFIER_SYMBOL: case U_OTHER_SYMBOL:
      return true;
    default:
      return false;
  }
}

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  char buf[16];
  // Lower-case hex padded to `digits`: 0x1F with two digits and prefix \x gives \x1f.
  std::snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, value);
  out += buf;
}

}  // namespace

std::string quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    size_t len;
    char32_t c = text::decodeRune(s, i, len, text::Invalid::kMaximalSubpart);
    // decodeRune reports invalid input as kReplacement too; a real U+FFFD in the text is told
    // apart by its three bytes EF BF BD.
    bool invalid = c == text::kReplacement && !(len == 3 && s.substr(i, 3) == "\xEF\xBF\xBD");
    if (invalid) {
      for (size_t k = 0; k < len; ++k) appendHex(out, "\\x", static_cast<unsigned char>(s[i + k]), 2);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (isPrintable(c)) {
      out.append(s.substr(i, len));
    } else {
      switch (c) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (c < 0x20 || c == 0x7F) appendHex(out, "\\x", c, 2);
          else if (c < 0x10000) appendHex(out, "\\u", c, 4);
          else appendHex(out, "\\U", c, 8);
      }
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace platform::encoding
