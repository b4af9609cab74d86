// A JSON syntax error: where it is and what is wrong there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::json {

struct SyntaxError {
  size_t offset = 0;        // byte offset of the offending character (the text's size at its end)
  std::string description;  // e.g. "invalid character 'x' looking for beginning of value"
};

// "unexpected end of JSON input", at the end of `text`.
SyntaxError unexpectedEnd(std::string_view text);

// "invalid character <c> <context>" for the character at text[offset]: 'x' for printable
// ASCII, '\n' or '\x01' for control bytes, U+FEFF for other characters, byte 0xFF for a byte
// that starts no valid UTF-8 sequence.
SyntaxError invalidCharacter(std::string_view text, size_t offset, std::string_view context);

// "lone surrogate in \\u escape", for the escape at text[offset].
SyntaxError loneSurrogate(size_t offset);

// "number out of range", for the number at text[offset].
SyntaxError numberOutOfRange(size_t offset);

// 1-based line and byte column of `offset` in `text`.
struct TextPosition {
  size_t line = 1;
  size_t column = 1;
};
TextPosition positionOf(std::string_view text, size_t offset);

}  // namespace platform::json
