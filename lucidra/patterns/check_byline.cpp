// IsByline: class-and-id words that mark an author line.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lucidra/patterns/patterns.h"
#include "lucidra/patterns/word_automaton.h"

namespace lucidra::patterns {

namespace {

// Every byline word holds "li", "au" or "tt" in some ASCII case (the automaton folds ASCII
// only), so a text without any of the three pairs, as most class lists are, holds no word.
// Sixteen positions at a time: the last block ends at the text's end (overlapping positions
// seen before), and a short text is copied into a block of zero bytes, which form no pair.
bool mayHoldBylineWord(std::string_view s) {
#if defined(__SSE2__)
  const __m128i lower = _mm_set1_epi8(0x20);
  const auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  // Whether a pair starts at one of the sixteen positions from p (p[0] to p[16] are read).
  const auto pairsAt = [&](const char* p) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lower);
    const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), lower);
    const __m128i pairs = _mm_or_si128(_mm_or_si128(_mm_and_si128(eq(a, 'l'), eq(b, 'i')), _mm_and_si128(eq(a, 'a'), eq(b, 'u'))),
                                       _mm_and_si128(eq(a, 't'), eq(b, 't')));
    return _mm_movemask_epi8(pairs) != 0;
  };
  const size_t n = s.size();
  if (n < 2) return false;
  if (n < 17) {
    char block[32] = {};
    std::memcpy(block, s.data(), n);
    return pairsAt(block);
  }
  for (size_t i = 0; i + 17 <= n; i += 16)
    if (pairsAt(s.data() + i)) return true;
  return pairsAt(s.data() + n - 17);
#else
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const char a = static_cast<char>(s[i] | 0x20), b = static_cast<char>(s[i + 1] | 0x20);
    if ((a == 'l' && b == 'i') || (a == 'a' && b == 'u') || (a == 't' && b == 't')) return true;
  }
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
