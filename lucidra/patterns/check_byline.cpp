// IsByline: class-and-id words that mark an author line.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lucidra/patterns/patterns.h"
#include "lucidra/patterns/word_automaton.h"

namespace lucidra::patterns {

namespace {

// Every byline word holds "yli", "uth", "eli" or "nby" in some ASCII case (the automaton
// folds ASCII only), so a text without any of the four, as nearly all class lists are,
// holds no word. Sixteen positions at a time: the last block ends at the text's end
// (overlapping positions seen before), and a short text is copied into a block of zero
// bytes, which form no triple.
bool mayHoldBylineWord(std::string_view s) {
  const size_t n = s.size();
  if (n < 6) return false;  // shorter than every word
#if defined(__SSE2__)
  const __m128i lower = _mm_set1_epi8(0x20);
  const auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  // Whether a triple starts at one of the sixteen positions from p (p[0] to p[17] are read).
  const auto triplesAt = [&](const char* p) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lower);
    const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), lower);
    const __m128i c = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), lower);
    const auto triple = [&](char x, char y, char z) { return _mm_and_si128(_mm_and_si128(eq(a, x), eq(b, y)), eq(c, z)); };
    const __m128i any = _mm_or_si128(_mm_or_si128(triple('y', 'l', 'i'), triple('u', 't', 'h')),
                                     _mm_or_si128(triple('e', 'l', 'i'), triple('n', 'b', 'y')));
    return _mm_movemask_epi8(any) != 0;
  };
  if (n < 18) {
    char block[32] = {};
    std::memcpy(block, s.data(), n);
    return triplesAt(block);
  }
  for (size_t i = 0; i + 18 <= n; i += 16)
    if (triplesAt(s.data() + i)) return true;
  return triplesAt(s.data() + n - 18);
#else
  const auto at = [&](size_t i, const char* t) {
    return (s[i] | 0x20) == t[0] && (s[i + 1] | 0x20) == t[1] && (s[i + 2] | 0x20) == t[2];
  };
  for (size_t i = 0; i + 2 < n; ++i)
    if (at(i, "yli") || at(i, "uth") || at(i, "eli") || at(i, "nby")) return true;
  return false;
#endif
}

constexpr std::string_view kBylineWords[] = {"byline", "author", "dateline", "writtenby", "p-author"};
constexpr WordAutomaton<shapeOf(kBylineWords)> kByline(kBylineWords);

}  // namespace

bool IsByline(std::string_view s) {
  return mayHoldBylineWord(s) && kByline.containsWord(s);
}

}  // namespace lucidra::patterns
