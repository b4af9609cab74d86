// IsByline: class-and-id words that mark an author line.
#include <cstring>
#include <iterator>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lucidra/patterns/patterns.h"
#include "lucidra/patterns/word_automaton.h"

namespace lucidra::patterns {

namespace {

constexpr std::string_view kBylineWords[] = {"byline", "author", "dateline", "writtenby", "p-author"};
constexpr WordAutomaton<shapeOf(kBylineWords)> kByline(kBylineWords);

// Every byline word holds one of these triples (lower-case ASCII) and is no shorter than
// kShortestWord; mayHoldBylineWord relies on both.
constexpr std::string_view kTriples[] = {"yli", "uth", "eli", "nby"};
constexpr size_t kShortestWord = 6;

constexpr bool triplesCoverTheWords() {
  for (std::string_view word : kBylineWords) {
    bool holds = false;
    for (std::string_view t : kTriples) holds = holds || word.find(t) != std::string_view::npos;
    if (!holds || word.size() < kShortestWord) return false;
  }
  for (std::string_view t : kTriples)
    for (char c : t)
      if (c < 'a' || c > 'z') return false;
  return true;
}
static_assert(triplesCoverTheWords(), "a byline word escapes mayHoldBylineWord: update kTriples or kShortestWord");

// A text without any of the triples (in some ASCII case; the automaton folds ASCII only),
// as nearly all class lists are, holds no word. Sixteen positions at a time: the last block
// ends at the text's end (overlapping positions seen before), and a short text is copied
// into a block of zero bytes, which form no triple.
bool mayHoldBylineWord(std::string_view s) {
  const size_t n = s.size();
  if (n < kShortestWord) return false;
#if defined(__SSE2__)
  const __m128i lower = _mm_set1_epi8(0x20);
  const auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  // Whether a triple starts at one of the sixteen positions from p (p[0] to p[17] are read).
  const auto triplesAt = [&](const char* p) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lower);
    const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), lower);
    const __m128i c = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), lower);
    const auto triple = [&](std::string_view t) { return _mm_and_si128(_mm_and_si128(eq(a, t[0]), eq(b, t[1])), eq(c, t[2])); };
    static_assert(std::size(kTriples) == 4);
    const __m128i any = _mm_or_si128(_mm_or_si128(triple(kTriples[0]), triple(kTriples[1])),
                                     _mm_or_si128(triple(kTriples[2]), triple(kTriples[3])));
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
  const auto at = [&](size_t i, std::string_view t) {
    return (s[i] | 0x20) == t[0] && (s[i + 1] | 0x20) == t[1] && (s[i + 2] | 0x20) == t[2];
  };
  for (size_t i = 0; i + 2 < n; ++i)
    for (std::string_view t : kTriples)
      if (at(i, t)) return true;
  return false;
#endif
}

}  // namespace

bool IsByline(std::string_view s) {
  return mayHoldBylineWord(s) && kByline.containsWord(s);
}

}  // namespace lucidra::patterns
