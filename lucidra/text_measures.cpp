// Text measures: whitespace, commas, character counting.
#include "lucidra/text_measures.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lucidra/patterns/patterns.h"

namespace lucidra {

using platform::html::nextInTree;

bool isNonASCIIComma(char32_t c) {
  switch (c) {
    case 0x060C: case 0x2E32: case 0x2E34: case 0x2E41: case 0xFE10: case 0xFE11:
    case 0xFE50: case 0xFF0C:
      return true;
    default:
      return false;
  }
}

void CharCounter::CountText(std::string_view text) {
  int64_t commas = 0;
  add(measureText(text, commas));
}

namespace {

#if defined(__SSE2__)
// Bits set in a byte (the baseline instruction set has no popcount instruction, and the
// library's fallback is a call).
constexpr std::array<uint8_t, 256> kBitsInByte = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(i)));
  return t;
}();

inline int bits16(unsigned m) { return kBitsInByte[m & 0xFF] + kBitsInByte[(m >> 8) & 0xFF]; }
#endif

// A valid two- or three-byte sequence at text[i] (the letters of most non-Latin scripts),
// decoded here with i moved past it; anything else is left to the reader.
constexpr char32_t kNotDecoded = 0xFFFFFFFF;
inline char32_t decodeTwoOrThreeBytes(std::string_view text, size_t& i) {
  const size_t n = text.size();
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned b0 = byte(i);
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (i + 1 >= n || (byte(i + 1) & 0xC0) != 0x80) return kNotDecoded;
    const char32_t c = (b0 & 0x1F) << 6 | (byte(i + 1) & 0x3F);
    i += 2;
    return c;
  }
  if (b0 < 0xE0 || b0 > 0xEF || i + 2 >= n) return kNotDecoded;
  const unsigned b1 = byte(i + 1), b2 = byte(i + 2);
  // Not a continuation, an overlong form (E0 80..9F) or a surrogate (ED A0..BF).
  if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80 || (b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0))
    return kNotDecoded;
  i += 3;
  return (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
}

}  // namespace

TextSeg measureText(std::string_view text, int64_t& commas) {
  TextSeg s;
  bool pending = false;  // whitespace since the last counted character (once one was seen)
  const size_t n = text.size();
  size_t i = 0;
  const auto rune = [&] {
    char32_t c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;  // ASCII (a short word between tags, or what follows a letter of another script)
    } else {
      c = decodeTwoOrThreeBytes(text, i);
      if (c == kNotDecoded) c = readRune(text, i, Invalid::kEachByte);
    }
    if (isUnicodeSpace(c)) {
      if (s.seen) pending = true;
      else s.lead = true;
      return;
    }
    if (isComma(c)) ++commas;
    s.total += (s.seen && pending) ? 2 : 1;
    s.seen = true;
    pending = false;
  };
#if defined(__SSE2__)
  const __m128i nine = _mm_set1_epi8(0x09), four = _mm_set1_epi8(0x0D - 0x09), space = _mm_set1_epi8(' ');
  const __m128i comma = _mm_set1_epi8(',');
  // The ASCII bytes at positions lo to hi - 1 of v, which continue the text; the others are
  // ignored. (Inlined at every use: it runs for every sixteen bytes of text.)
  const auto block = [&](__m128i v, int lo, int hi) __attribute__((always_inline)) {
    const unsigned valid = ((1u << hi) - 1) & ~((1u << lo) - 1);
    const __m128i control = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, nine), four), _mm_setzero_si128());
    const unsigned spaces =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, space)))) & valid;
    const unsigned others = ~spaces & valid;
    const unsigned commaBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma))) & valid;
    if (commaBits != 0) commas += bits16(commaBits);
    if (others == 0) {
      if (s.seen) pending = true;
      else s.lead = true;
      return;
    }
    // A counted character right after whitespace counts twice unless it is the first one.
    unsigned afterSpace = others & ((spaces << 1) | (pending ? 1u << lo : 0u));
    if (!s.seen) {
      const int first = std::countr_zero(others);
      if (first > lo) s.lead = true;
      afterSpace &= ~((2u << first) - 1);
    }
    s.total += bits16(others) + bits16(afterSpace);
    s.seen = true;
    pending = 31 - std::countl_zero(others) < hi - 1;  // whitespace after the last counted one
  };
  // Sixteen bytes at a time; once fewer are left, the last sixteen of the text with the ones
  // already counted masked off. The ASCII bytes before the first other byte of a block are
  // counted as a block, then code points one at a time up to the next ASCII byte.
  const auto step = [&](const char* at, int lo) __attribute__((always_inline)) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v)) & (0xFFFFu << lo);
    if (high == 0) {
      block(v, lo, 16);
      i += static_cast<size_t>(16 - lo);
      return;
    }
    const int ascii = std::countr_zero(high);
    if (ascii > lo) block(v, lo, ascii);
    i += static_cast<size_t>(ascii - lo);
    do rune();
    while (i < n && static_cast<unsigned char>(text[i]) >= 0x80);
  };
  if (n >= 16) {
    while (i < n) {
      if (i + 16 <= n) step(text.data() + i, 0);
      else step(text.data() + n - 16, static_cast<int>(i + 16 - n));
    }
  } else if (n >= 4) {
    // A short text (most texts between tags are a line break and some indentation), copied
    // out so nothing past it is read.
    alignas(16) char copy[16] = {};
    std::memcpy(copy, text.data(), n);
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(copy));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const int ascii = high == 0 ? static_cast<int>(n) : std::countr_zero(high);
    if (ascii > 0) block(v, 0, ascii);
    i = static_cast<size_t>(ascii);
  }
#endif
  while (i < n) rune();
  s.trail = s.seen ? pending : s.lead;
  return s;
}

CharsAndCommas countCharsAndCommas(const Node* n) {
  CharCounter counter;
  CharsAndCommas out;
  for (const Node* c = n; c; c = nextInTree(c, n))
    if (c->isText()) counter.add(measureText(c->data(), out.commas));
  out.chars = counter.Total;
  return out;
}

bool hasContentFromStart(std::string_view text) {
  const size_t n = text.size();
  size_t i = 0;
  if (n < 16) {
    // A short text (a word, or a line break and some indentation): byte by byte up to the
    // first one outside ASCII, which is decoded from there on.
    for (; i < n; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b >= 0x80) break;
      if (b != ' ' && (b < 0x09 || b > 0x0D)) return true;
    }
  }
#if defined(__SSE2__)
  else {
    // Indentation between tags is runs of ASCII white space: sixteen bytes at a time, the last
    // block ending at the text's end (overlapping bytes already found to be white space). In
    // a block that holds anything else, the first such byte starts a code point (only ASCII
    // bytes precede it): an ASCII one is content, anything else is decoded from there on.
    const __m128i nine = _mm_set1_epi8(0x09), four = _mm_set1_epi8(0x0D - 0x09), space = _mm_set1_epi8(' ');
    const auto nonSpaceBits = [&](__m128i v) {
      // 0x09..0x0D: (v - 9) is at most 4 as an unsigned byte.
      const __m128i control = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, nine), four), _mm_setzero_si128());
      return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, space)))) & 0xFFFFu;
    };
    unsigned others = 0;
    size_t base = 0;
    for (; base + 16 < n && others == 0; base += 16)
      others = nonSpaceBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + base)));
    if (others != 0) {
      base -= 16;
    } else {
      base = n - 16;
      others = nonSpaceBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + base)));
    }
    if (others == 0) return false;
    i = base + static_cast<size_t>(std::countr_zero(others));
    if (static_cast<unsigned char>(text[i]) < 0x80) return true;
  }
#endif
  while (i < n)
    if (!isUnicodeSpace(readRune(text, i, Invalid::kEachByte))) return true;
  return false;
}

bool hasTextContent(const Node* n) {
  for (const Node* c = n; c; c = nextInTree(c, n))
    if (c->isText() && hasContent(c->data())) return true;
  return false;
}

std::string normalizeWhitespace(std::string_view text) {
  return patterns::NormalizeSpaces(trimUnicodeSpace(text));
}

double getLinkDensityCoefficient(const Node* a) {
  std::string_view href = trimUnicodeSpace(a->attr("href"));
  return (href.size() > 1 && href[0] == '#') ? 0.3 : 1.0;
}

}  // namespace lucidra
