// IsByline: class-and-id words that mark an author line.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lucidra/patterns/patterns.h"
#include "lucidra/patterns/word_automaton.h"

namespace lucidra::patterns {

namespace {

// Every byline word holds "li", "au" or "tt" in some ASCII case (the automaton folds ASCII
// only), so a text without any of the three pairs, as most class lists are, holds no word.
// Sixteen positions at a time.
bool mayHoldBylineWord(std::string_view s) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i lower = _mm_set1_epi8(0x20);
  const auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  for (; i + 17 <= s.size(); i += 16) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)), lower);
    const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i + 1)), lower);
    const __m128i pairs = _mm_or_si128(_mm_or_si128(_mm_and_si128(eq(a, 'l'), eq(b, 'i')), _mm_and_si128(eq(a, 'a'), eq(b, 'u'))),
                                       _mm_and_si128(eq(a, 't'), eq(b, 't')));
    if (_mm_movemask_epi8(pairs) != 0) return true;
  }
#endif
  for (; i + 1 < s.size(); ++i) {
    const char a = static_cast<char>(s[i] | 0x20), b = static_cast<char>(s[i + 1] | 0x20);
    if ((a == 'l' && b == 'i') || (a == 'a' && b == 'u') || (a == 't' && b == 't')) return true;
  }
  return false;
}

constexpr std::string_view kBylineWords[] = {"byline", "author", "dateline", "writtenby", "p-author"};
constexpr WordAutomaton<shapeOf(kBylineWords)> kByline(kBylineWords);

}  // namespace

bool IsByline(std::string_view s) {
  return mayHoldBylineWord(s) && kByline.containsWord(s);
}

}  // namespace lucidra::patterns
