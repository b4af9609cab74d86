#include "cli/article_json.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/space.h"
#include "platform/text/utf8.h"

namespace cli {
namespace {

// Bytes that cannot stand in a JSON string as they are: the quote, the backslash, control
// bytes, and every byte of a multi-byte sequence (checked apart, as UTF-8).
constexpr bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

void appendEscaped(std::string& out, unsigned char c) {
  static const char hex[] = "0123456789abcdef";
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
  out.append(u, 6);
}

// Whether the sequence at `i` (a byte above 0x7f) is valid UTF-8; `len` becomes its length
// (for an invalid one, the maximal subpart the replacement character stands for).
bool validSequenceAt(std::string_view s, size_t i, size_t& len) {
  const char32_t cp = platform::text::decodeRune(s, i, len, platform::text::Invalid::kMaximalSubpart);
  if (len == 0) len = 1;
  return cp != 0xFFFD || (len == 3 && s.compare(i, 3, "\xEF\xBF\xBD") == 0);
}

// The end of the run of bytes from `i` that go out as they are: ASCII bytes other than
// the quote, the backslash and control bytes, and valid UTF-8 sequences. ASCII goes sixteen
// bytes at a time; a multi-byte sequence is checked where it stands, so the text is read
// once, with no pass of its own to check its encoding.
size_t plainRunEnd(std::string_view s, size_t i) {
  const size_t n = s.size();
  while (i < n) {
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
      const __m128i quoteOrBackslash = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
      const auto stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, quoteOrBackslash)) | _mm_movemask_epi8(v));
      if (stop != 0) {
        i += static_cast<size_t>(std::countr_zero(stop));
        break;
      }
    }
    if (i >= n) break;
#endif
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (plain(c)) {
      ++i;
      continue;
    }
    size_t len = 0;
    if (c < 0x80 || !validSequenceAt(s, i, len)) break;
    i += len;
  }
  return i;
}

}  // namespace

void appendJSONString(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + s.size() / 16 + 2);
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    // A run of bytes that need nothing is copied in one piece: articles are mostly that.
    const size_t run = plainRunEnd(s, i);
    out.append(s.data() + i, run - i);
    i = run;
    if (i == s.size()) break;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      appendEscaped(out, c);
      ++i;
      continue;
    }
    size_t len = 0;
    validSequenceAt(s, i, len);
    out += "\xEF\xBF\xBD";  // an invalid sequence, replaced
    i += len;
  }
  out += '"';
}

namespace {

// The ASCII bytes that separate words: the space and \t \n \v \f \r.
constexpr std::array<bool, 128> kAsciiSpace = [] {
  std::array<bool, 128> t{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = true;
  return t;
}();

#if defined(__SSE2__)
// Bits set in a byte (the baseline instruction set has no popcount instruction).
constexpr std::array<uint8_t, 256> kBitsInByte = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(i)));
  return t;
}();

// The words that begin among sixteen ASCII bytes: every byte that is not white space and
// follows one that is (the first byte follows the text before the block). `inWord` is
// whether the text before ends inside a word, and becomes whether the block does.
inline size_t wordsBegunIn(__m128i v, bool& inWord) {
  const __m128i control = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, _mm_set1_epi8('\t')), _mm_set1_epi8('\r' - '\t')),
                                         _mm_setzero_si128());
  const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))));
  const unsigned others = ~spaces & 0xFFFFu;
  const unsigned begun = others & ~((others << 1) | (inWord ? 1u : 0u));
  inWord = (others >> 15) != 0;
  return kBitsInByte[begun & 0xFF] + kBitsInByte[begun >> 8];
}
#endif

}  // namespace

size_t wordCount(std::string_view text) {
  size_t words = 0;
  bool inWord = false;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
#if defined(__SSE2__)
    // Articles are mostly ASCII: sixteen bytes at a time while none is above 0x7f.
    if (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      if (_mm_movemask_epi8(v) == 0) {
        words += wordsBegunIn(v, inWord);
        i += 16;
        continue;
      }
    }
#endif
    const unsigned char c = static_cast<unsigned char>(text[i]);
    bool space;
    if (c < 0x80) {
      space = kAsciiSpace[c];
      ++i;
    } else {
      size_t len = 0;
      space = platform::text::isUnicodeSpace(platform::text::decodeRune(text, i, len, platform::text::Invalid::kMaximalSubpart));
      i += len ? len : 1;
    }
    words += !space & !inWord;
    inWord = !space;
  }
  return words;
}

namespace {

void appendField(std::string& out, const char* name, std::string_view value) {
  out += ",\"";
  out += name;
  out += "\":";
  appendJSONString(out, value);
}

}  // namespace

void appendArticleLine(std::string& out, const std::string* input, const lucidra::Extracted& page) {
  const lucidra::Metadata& m = page.metadata;
  if (input) {
    out += "{\"input\":";
    appendJSONString(out, *input);
    appendField(out, "url", page.url);
  } else {
    out += "{\"url\":";
    appendJSONString(out, page.url);
  }
  appendField(out, "title", m.Title);
  appendField(out, "byline", m.Byline);
  appendField(out, "excerpt", m.Excerpt);
  appendField(out, "siteName", m.SiteName);
  appendField(out, "image", m.Image);
  appendField(out, "favicon", m.Favicon);
  appendField(out, "language", m.Language);
  appendField(out, "publishedTime", m.PublishedTime);
  appendField(out, "modifiedTime", m.ModifiedTime);
  appendField(out, "html", page.html);
  appendField(out, "text", page.text);
  out += ",\"wordCount\":";
  out += std::to_string(wordCount(page.text));
  out += "}\n";
}

void appendErrorLine(std::string& out, std::string_view input, std::string_view error) {
  out += "{\"input\":";
  appendJSONString(out, input);
  out += ",\"error\":";
  appendJSONString(out, error);
  out += "}\n";
}

}  // namespace cli
