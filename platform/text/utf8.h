// UTF-8 reading and writing: one reader with named policies for invalid bytes, one encoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

constexpr char32_t kReplacement = 0xFFFD;

// What an invalid sequence reads as. Either way it is one U+FFFD; the policies differ in
// how many bytes it consumes.
enum class Invalid {
  // The maximal subpart (at least one byte), as the Encoding Standard's UTF-8 decoder
  // reads it: "\xE2\x82" is one U+FFFD.
  kMaximalSubpart,
  // One byte: "\xE2\x82" is two U+FFFD.
  kEachByte,
};

// Returned by readSequence for a sequence that is not valid UTF-8.
constexpr char32_t kInvalidSequence = 0xFFFFFFFF;

// Reads the sequence starting at s[i] (i < s.size()); `len` receives the bytes it spans.
// A valid sequence yields its code point; an invalid one yields kInvalidSequence and the
// length of its maximal subpart (the offending byte starts the next sequence).
char32_t readSequence(std::string_view s, size_t i, size_t& len);

// The code point starting at s[i] (i < s.size()); `len` receives the bytes consumed.
// (Inline: text walks call it once per code point, and most are ASCII.)
inline char32_t decodeRune(std::string_view s, size_t i, size_t& len, Invalid policy) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    len = 1;
    return b;
  }
  const char32_t c = readSequence(s, i, len);
  if (c != kInvalidSequence) return c;
  if (policy == Invalid::kEachByte) len = 1;
  return kReplacement;
}

// The code point starting at s[i]; moves i past it.
inline char32_t readRune(std::string_view s, size_t& i, Invalid policy) {
  size_t len;
  const char32_t c = decodeRune(s, i, len, policy);
  i += len;
  return c;
}

// Writes the UTF-8 form of `cp` to out[0..4) and returns its length.
size_t encodeRune(char32_t cp, char* out);
void appendRune(std::string& out, char32_t cp);

bool isValidUTF8(std::string_view s);

// The text with each invalid sequence's maximal subpart replaced by U+FFFD.
std::string sanitizeUTF8(std::string_view s);
void appendSanitizedUTF8(std::string& out, std::string_view s);

// Number of code points, each invalid sequence read by `policy`.
size_t runeCount(std::string_view s, Invalid policy);

}  // namespace platform::text
