/*
 * Builds the syntax errors the JSON parser reports, each an offset and a message, and maps an
 * offset to a line and column. A bad character is named readably: non-ASCII bytes are decoded, so
 * valid text shows as its code point and an invalid sequence as its first byte.
 */
#include "platform/json/syntax_error.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/utf8.h"

namespace platform::json {
namespace {

std::string describeCharacter(std::string_view text, size_t offset) {
  auto c = static_cast<unsigned char>(text[offset]);
  char buf[16];
  if (c >= 0x80) {
    size_t len;
    char32_t r = platform::text::decodeRune(text, offset, len, platform::text::Invalid::kMaximalSubpart);
    // A literal replacement character decodes to the same value as invalid input; comparing its
    // bytes keeps it from being reported as a raw byte.
    bool literalReplacement = len == 3 && text.substr(offset, 3) == "\xEF\xBF\xBD";
    if (r == platform::text::kReplacement && !literalReplacement) std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
    else std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(r));
    return buf;
  }
  switch (c) {
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case '\'': return "'\\''";
    default: break;
  }
  if (c < 0x20 || c == 0x7F) std::snprintf(buf, sizeof buf, "'\\x%02x'", c);
  else std::snprintf(buf, sizeof buf, "'%c'", c);
  return buf;
}

}  // namespace

SyntaxError unexpectedEnd(std::string_view text) { return {text.size(), "unexpected end of JSON input"}; }

SyntaxError invalidCharacter(std::string_view text, size_t offset, std::string_view context) {
  std::string description = "invalid character " + describeCharacter(text, offset);
  description.append(" ").append(context);
  return {offset, std::move(description)};
}

SyntaxError loneSurrogate(size_t offset) { return {offset, "lone surrogate in \\u escape"}; }

SyntaxError numberOutOfRange(size_t offset) { return {offset, "number out of range"}; }

TextPosition positionOf(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  TextPosition at;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') ++at.line, lineStart = i + 1;
  at.column = offset - lineStart + 1;
  return at;
}

}  // namespace platform::json
