#include "platform/encoding/normalize.h"

#include <algorithm>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::encoding {
namespace {

constexpr std::string_view kSoftHyphen = "\xC2\xAD";

std::string removeSoftHyphens(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t from = 0;
  for (size_t at = s.find(kSoftHyphen); at != std::string_view::npos; at = s.find(kSoftHyphen, from)) {
    out.append(s.substr(from, at - from));
    from = at + kSoftHyphen.size();
  }
  out.append(s.substr(from));
  return out;
}

// On an ICU failure (which valid UTF-8 never causes) the text is kept as it was.
std::string normalize(const icu::Normalizer2& form, std::string_view s) {
  std::string out;
  out.reserve(s.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode err = U_ZERO_ERROR;
  form.normalizeUTF8(0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink, nullptr, err);
  if (U_FAILURE(err)) return std::string(s);
  return out;
}

constexpr size_t kJoinGap = 64;

// Whether the UTF-8 byte starts a code point below U+0300 (ASCII, or a lead byte C2..CB).
bool startsLowCodePoint(unsigned char b) { return b < 0x80 || (b >= 0xC0 && b < 0xCC); }

// The index of the first byte of 0xCC or above in [i, limit), or `limit`: sixteen bytes at
// a time, as pages written in Latin script hold few such bytes far apart.
size_t findHighByte(std::string_view s, size_t i, size_t limit) {
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi8(static_cast<char>(0xCB));
  for (; i + 16 <= limit; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const int high = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, low), low)) ^ 0xFFFF;
    if (high) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
  }
#endif
  for (; i < limit; ++i)
    if (static_cast<unsigned char>(s[i]) >= 0xCC) return i;
  return limit;
}

}  // namespace

bool isNFC(std::string_view utf8) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
  if (U_FAILURE(err)) return false;
  // A code point below U+0300 has combining class 0 and never combines with what comes
  // before it, so NFC never works across the place just before one: the text is in NFC
  // exactly when every stretch between such places is. Stretches of code points below
  // U+0300 alone are in NFC already; ICU is asked only about the others, each taken from
  // the code point before its first byte >= 0xCC (which may compose with what follows)
  // to the next code point below U+0300. On mostly-ASCII pages that is a small part of
  // the text.
  const size_t n = utf8.size();
  for (size_t i = 0; i < n; ++i) {
    i = findHighByte(utf8, i, n);
    if (i >= n) break;
    size_t start = i;
    if (start > 0)
      for (--start; start > 0 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80;) --start;
    // Stretches a few bytes apart (words of a non-Latin text between spaces) are asked
    // about together: one call per stretch would cost more than the bytes between them.
    size_t end = i + 1;
    for (;;) {
      while (end < n && !startsLowCodePoint(static_cast<unsigned char>(utf8[end]))) ++end;
      const size_t limit = std::min(n, end + kJoinGap);
      const size_t next = findHighByte(utf8, end, limit);
      if (next >= limit) break;
      end = next + 1;
    }
    const std::string_view stretch = utf8.substr(start, end - start);
    const bool normalized =
        nfc->isNormalizedUTF8(icu::StringPiece(stretch.data(), static_cast<int32_t>(stretch.size())), err);
    if (U_FAILURE(err) || !normalized) return false;
    i = end - 1;
  }
  return true;
}

std::string normalizeWithoutSoftHyphens(std::string_view utf8) { return normalizeWithoutSoftHyphens(std::string(utf8)); }

std::string normalizeWithoutSoftHyphens(std::string&& utf8) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
  if (U_FAILURE(err)) return std::move(utf8);
  // NFC of the NFD form equals NFC of the text: without soft hyphens one step suffices.
  // Most pages are in NFC already and are handed back as they came.
  if (utf8.find(kSoftHyphen) == std::string_view::npos) {
    if (isNFC(utf8)) return std::move(utf8);
    return normalize(*nfc, utf8);
  }
  return normalize(*nfc, removeSoftHyphens(normalize(*nfd, utf8)));
}

}  // namespace platform::encoding
