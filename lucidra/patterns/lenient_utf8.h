// The byte shapes a pattern's "any character but ..." class takes for a character outside
// ASCII: a lead byte C2–DF, E0–EF or F0–F4 followed by one, two or three continuation bytes.
// Overlong forms, surrogates and values past U+10FFFF in those shapes count as characters;
// other bytes (stray continuation bytes, C0, C1, F5–FF, truncated sequences) are none.
#pragma once

#include <cstddef>
#include <string_view>

namespace lucidra::patterns {

constexpr size_t lenientLeadLength(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Length of the character outside ASCII at s[i] (s[i] >= 0x80); 0 when the bytes form none.
constexpr size_t lenientCharLength(std::string_view s, size_t i) {
  const size_t len = lenientLeadLength(static_cast<unsigned char>(s[i]));
  if (len == 0 || s.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return len;
}

}  // namespace lucidra::patterns
