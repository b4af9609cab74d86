#include "platform/text/utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::text {

char32_t readSequence(std::string_view s, size_t i, size_t& len) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  const size_t n = s.size() - i;
  const unsigned char b0 = p[0];
  len = 1;
  if (b0 < 0x80) return b0;
  if (b0 < 0xC2 || b0 > 0xF4) return kInvalidSequence;
  // Byte k lies within [lo, hi]. Only the second byte has narrower bounds: after E0, ED, F0
  // and F4 they rule out overlong forms, surrogates and code points past U+10FFFF. Each
  // length is written out: this runs once per non-ASCII character of every page.
  const auto in = [&](size_t k, unsigned char lo, unsigned char hi) { return k < n && p[k] >= lo && p[k] <= hi; };
  const auto low6 = [&](size_t k) { return char32_t(p[k] & 0x3F); };
  if (b0 < 0xE0) {
    if (!in(1, 0x80, 0xBF)) return kInvalidSequence;
    len = 2;
    return char32_t(b0 & 0x1F) << 6 | low6(1);
  }
  if (b0 < 0xF0) {
    if (!in(1, b0 == 0xE0 ? 0xA0 : 0x80, b0 == 0xED ? 0x9F : 0xBF)) return kInvalidSequence;
    len = 2;
    if (!in(2, 0x80, 0xBF)) return kInvalidSequence;
    len = 3;
    return char32_t(b0 & 0x0F) << 12 | low6(1) << 6 | low6(2);
  }
  if (!in(1, b0 == 0xF0 ? 0x90 : 0x80, b0 == 0xF4 ? 0x8F : 0xBF)) return kInvalidSequence;
  len = 2;
  if (!in(2, 0x80, 0xBF)) return kInvalidSequence;
  len = 3;
  if (!in(3, 0x80, 0xBF)) return kInvalidSequence;
  len = 4;
  return char32_t(b0 & 0x07) << 18 | low6(1) << 12 | low6(2) << 6 | low6(3);
}

size_t encodeRune(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void appendRune(std::string& out, char32_t cp) {
  char utf8[4];
  out.append(utf8, encodeRune(cp, utf8));
}

namespace {
// Length of the valid prefix of s starting at i (stops at the first invalid sequence).
size_t validRun(std::string_view s, size_t i) {
  size_t start = i;
  while (i < s.size()) {
    // Plain ASCII sixteen (without SSE2 eight) bytes at a time: most of any page.
#if defined(__SSE2__)
    for (; i + 16 <= s.size(); i += 16) {
      const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)));
      if (high != 0) {
        i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
        break;
      }
    }
#endif
    for (uint64_t w; i + 8 <= s.size(); i += 8) {
      std::memcpy(&w, s.data() + i, 8);
      if ((w & 0x8080808080808080ull) != 0) break;
    }
    if (i >= s.size()) break;
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    if (readSequence(s, i, len) == kInvalidSequence) break;
    i += len;
  }
  return i - start;
}
}  // namespace

bool isValidUTF8(std::string_view s) { return validRun(s, 0) == s.size(); }

void appendSanitizedUTF8(std::string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t run = validRun(s, i);
    out.append(s.substr(i, run));
    i += run;
    if (i < s.size()) {
      size_t len;
      readSequence(s, i, len);
      appendRune(out, kReplacement);
      i += len;
    }
  }
}

std::string sanitizeUTF8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendSanitizedUTF8(out, s);
  return out;
}

size_t runeCount(std::string_view s, Invalid policy) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) readRune(s, i, policy);
  return n;
}

}  // namespace platform::text
