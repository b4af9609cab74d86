// Finding where a plain run inside a JSON string ends, sixteen bytes at a time: long strings
// (a page's HTML) are mostly such runs, and a byte-at-a-time loop would cost several
// instructions per byte. SSE2 (part of every x86-64) checks a block in a few instructions;
// elsewhere the same block is checked byte by byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::json {

// The bytes that end a plain run: the closing quote, a backslash, a control byte (not allowed
// raw in a string) and, when the run's text is decoded, a byte >= 0x80 (whose UTF-8 must be
// checked). A run that is only validated can step over non-ASCII bytes.
constexpr bool endsRun(unsigned char c, bool decoding) {
  return c == '"' || c == '\\' || c < 0x20 || (decoding && c >= 0x80);
}

constexpr size_t kBlock = 16;

// Bit k is set when p[k] ends a run, for the kBlock bytes at p.
template <bool kDecoding>
inline uint32_t blockRunEndsPortable(const char* p) {
  uint32_t ends = 0;
  for (size_t k = 0; k < kBlock; ++k) ends |= uint32_t{endsRun(static_cast<unsigned char>(p[k]), kDecoding)} << k;
  return ends;
}

template <bool kDecoding>
inline uint32_t blockRunEnds(const char* p) {
#if defined(__SSE2__)
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
  if constexpr (kDecoding) {
    // Compared as signed bytes, those >= 0x80 are negative: below 0x20 as well.
    ends = _mm_or_si128(ends, _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
  } else {
    // Unsigned v < 0x20 exactly when min(v, 0x1F) == v.
    ends = _mm_or_si128(ends, _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v));
  }
  return static_cast<uint32_t>(_mm_movemask_epi8(ends));
#else
  return blockRunEndsPortable<kDecoding>(p);
#endif
}

// The index of the first byte at or after `i` that ends a run, or s.size().
template <bool kDecoding>
inline size_t findRunEnd(std::string_view s, size_t i) {
  for (; i + kBlock <= s.size(); i += kBlock)
    if (uint32_t ends = blockRunEnds<kDecoding>(s.data() + i)) return i + std::countr_zero(ends);
  while (i < s.size() && !endsRun(static_cast<unsigned char>(s[i]), kDecoding)) ++i;
  return i;
}

// Where the string whose body starts at s[start] ends: the first quote not escaped by an odd
// number of backslashes, or s.size(). Found with memchr, far faster than decoding, so the
// decoder can size its output once instead of growing it step by step.
inline size_t closingQuote(std::string_view s, size_t start) {
  for (size_t i = start;;) {
    const void* quote = std::memchr(s.data() + i, '"', s.size() - i);
    if (!quote) return s.size();
    size_t at = static_cast<size_t>(static_cast<const char*>(quote) - s.data()), k = at;
    while (k > start && s[k - 1] == '\\') --k;
    if ((at - k) % 2 == 0) return at;
    i = at + 1;
  }
}

}  // namespace platform::json
