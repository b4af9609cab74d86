#include "platform/html/input_stream.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/utf8.h"

namespace platform::html {
namespace {

// The index of the first byte at or after `i` that is a CR or not ASCII (or the end):
// sixteen (or eight) bytes at a time, since most of a page is plain ASCII.
size_t plainRunEnd(std::string_view input, size_t i) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  // Two blocks per step while neither holds a stop: half the loop's work per byte.
  for (; i + 32 <= input.size(); i += 32) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input.data() + i));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input.data() + i + 16));
    const __m128i either = _mm_or_si128(_mm_or_si128(v, _mm_cmpeq_epi8(v, cr)), _mm_or_si128(w, _mm_cmpeq_epi8(w, cr)));
    if (_mm_movemask_epi8(either) != 0) break;  // the loop below finds the byte
  }
  for (; i + 16 <= input.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input.data() + i));
    // The top bit of each byte: set for a non-ASCII byte, and for a CR after the compare.
    if (const int mask = _mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, cr))))
      return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  while (i + 8 <= input.size()) {
    uint64_t w;
    std::memcpy(&w, input.data() + i, 8);
    const uint64_t cr = w ^ (kOnes * '\r');
    if (((w | ((cr - kOnes) & ~cr)) & kHigh) != 0) break;  // a non-ASCII byte or a CR
    i += 8;
  }
  while (i < input.size()) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (c == '\r' || c >= 0x80) break;
    ++i;
  }
  return i;
}

constexpr std::string_view kReplacementUTF8 = "\xEF\xBF\xBD";

}  // namespace

std::string_view preprocessInput(std::string_view input, std::string& storage, InputText kind) {
  // Fast path: most pages are valid UTF-8 without CR and are used as they are.
  size_t i = 0;
  size_t len = 0;
  if (kind == InputText::ValidUTF8) {
    const void* cr = input.empty() ? nullptr : std::memchr(input.data(), '\r', input.size());
    i = cr ? static_cast<size_t>(static_cast<const char*>(cr) - input.data()) : input.size();
  } else {
    while (true) {
      i = plainRunEnd(input, i);
      if (i >= input.size() || input[i] == '\r') break;
      if (text::readSequence(input, i, len) == text::kInvalidSequence) break;
      i += len;
    }
  }
  if (i == input.size()) return input;

  storage.clear();
  storage.reserve(input.size() + 16);
  storage.append(input.substr(0, i));
  while (i < input.size()) {
    const size_t end = plainRunEnd(input, i);
    storage.append(input.substr(i, end - i));
    i = end;
    if (i >= input.size()) break;
    if (input[i] == '\r') {
      storage.push_back('\n');
      i += (i + 1 < input.size() && input[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // An invalid sequence's maximal subpart becomes one U+FFFD.
    if (text::readSequence(input, i, len) == text::kInvalidSequence) storage.append(kReplacementUTF8);
    else storage.append(input.substr(i, len));
    i += len;
  }
  return storage;
}

}  // namespace platform::html
