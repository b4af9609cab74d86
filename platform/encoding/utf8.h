// UTF-8 helpers: tolerant decoding (U+FFFD for each maximal invalid subpart, as the
// Encoding Standard's UTF-8 decoder does) and Unicode white space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::encoding {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point starting at s[i]; `len` receives the bytes consumed (at least 1).
// An invalid sequence yields U+FFFD and consumes its maximal subpart.
char32_t decodeRune(std::string_view s, size_t i, size_t& len);

// Writes the UTF-8 form of `cp` to out[0..4) and returns its length.
size_t encodeRune(char32_t cp, char* out);
void appendRune(std::string& out, char32_t cp);

bool isValidUTF8(std::string_view s);

// The text with each invalid sequence replaced by U+FFFD (a copy when already valid).
std::string sanitizeUTF8(std::string_view s);
void appendSanitizedUTF8(std::string& out, std::string_view s);

// The Unicode White_Space property.
bool isSpace(char32_t c);

// The text without leading and trailing Unicode white space (invalid bytes are not space).
std::string_view trimSpace(std::string_view s);

// Number of code points (each invalid subpart counts as one).
size_t runeCount(std::string_view s);

}  // namespace platform::encoding
