// Text measures: whitespace, commas, UTF-8 decoding, character counting.
#include "lucidra/utils.h"

#include <array>
#include <charconv>
#include <cmath>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lucidra/patterns/patterns.h"

namespace lucidra {

using platform::html::nextInTree;
using platform::html::Tag;

bool isNonASCIIComma(char32_t c) {
  switch (c) {
    case 0x060C: case 0x2E32: case 0x2E34: case 0x2E41: case 0xFE10: case 0xFE11:
    case 0xFE50: case 0xFF0C:
      return true;
    default:
      return false;
  }
}

void charCounter::CountText(std::string_view text) {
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

}  // namespace

TextSeg measureText(std::string_view text, int64_t& commas) {
  TextSeg s;
  bool pending = false;  // whitespace since the last counted character (once one was seen)
  const size_t n = text.size();
  size_t i = 0;
  const auto rune = [&] {
    char32_t c = readRune(text, i, Invalid::kEachByte);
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

namespace {

// a * 10^4 rounded to an integer (an exact half to even), for 0 <= a < 1e14.
uint64_t fixed4Units(double a) {
  // The usual score: the product rounds to a whole number below 2^52. It is then the exact
  // product rounded, which lies within a quarter of it (half a unit in the last place).
  if (const double t = a * 10000.0; t < 4503599627370496.0) {
    const auto whole = static_cast<int64_t>(t);
    if (static_cast<double>(whole) == t) return static_cast<uint64_t>(whole);
  }
  // a = m * 2^-shift exactly, m below 2^53; a below 2^47 makes shift at least 6. Then
  // a * 10^4 = m * 10^4 / 2^shift, whose integer part and remainder are exact in 128 bits.
  int exp = 0;
  const double frac = std::frexp(a, &exp);
  const auto m = static_cast<uint64_t>(std::ldexp(frac, 53));
  const int shift = 53 - exp;
  uint64_t q = 0;  // a * 10^4, rounded
  if (m != 0 && shift <= 67) {  // beyond that m * 10^4 < 2^67 is under half a unit: q is 0
    const unsigned __int128 p = static_cast<unsigned __int128>(m) * 10000u;
    q = static_cast<uint64_t>(p >> shift);
    const unsigned __int128 rem = p - (static_cast<unsigned __int128>(q) << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rem > half || (rem == half && (q & 1))) ++q;
  }
  return q;
}

}  // namespace

size_t formatFixed4(double x, char* out) {
  const double a = std::fabs(x);
  if (!(a < 1e14)) {  // large or not finite: the library's general path
    auto res = std::to_chars(out, out + kFixed4Room, x, std::chars_format::fixed, 4);
    return static_cast<size_t>(res.ptr - out);
  }
  const uint64_t q = fixed4Units(a);
  char* o = out;
  if (std::signbit(x)) *o++ = '-';
  char digits[24];
  int nd = 0;
  uint64_t whole = q / 10000;
  do {
    digits[nd++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  while (nd > 0) *o++ = digits[--nd];
  *o++ = '.';
  const auto part = static_cast<unsigned>(q % 10000);
  *o++ = static_cast<char>('0' + part / 1000);
  *o++ = static_cast<char>('0' + part / 100 % 10);
  *o++ = static_cast<char>('0' + part / 10 % 10);
  *o++ = static_cast<char>('0' + part % 10);
  return static_cast<size_t>(o - out);
}

bool roundTripFixed4(double x, double& out) {
  const double a = std::fabs(x);
  if (!(a < 1e10)) return false;
  // formatFixed4 writes the units q with the sign of x; at most ten digits before the point
  // keep the text within what parseFixed4 reads, which returns q / 10^4 with that sign.
  const double v = static_cast<double>(fixed4Units(a)) / 10000.0;
  out = std::signbit(x) ? -v : v;
  return true;
}

bool parseFixed4(std::string_view text, double& x) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  uint64_t q = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    q = q * 10 + static_cast<uint64_t>(text[i++] - '0');
    ++digits;
  }
  if (digits == 0 || i + 5 != text.size() || text[i] != '.') return false;
  for (++i; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    q = q * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (digits + 4 > 15) return false;
  // q is below 10^15 < 2^53 and so is 10^4: the division is exact up to one correct
  // rounding, the nearest double to the decimal value.
  const double v = static_cast<double>(q) / 10000.0;
  x = negative ? -v : v;
  return true;
}

charsAndCommas countCharsAndCommas(const Node* n) {
  charCounter counter;
  charsAndCommas out;
  for (const Node* c = n; c; c = nextInTree(c, n))
    if (c->isText()) counter.add(measureText(c->data(), out.commas));
  out.chars = counter.Total;
  return out;
}

bool hasContent(std::string_view text) {
  size_t i = 0;
#if defined(__SSE2__)
  // Indentation between tags is runs of ASCII white space: sixteen bytes at a time, the last
  // block ending at the text's end (overlapping bytes already found to be white space), and
  // a short text copied into a block of spaces. In a block that holds anything else, the
  // first such byte starts a code point (only ASCII bytes precede it): an ASCII one is
  // content, anything else is decoded from there on.
  const __m128i nine = _mm_set1_epi8(0x09), four = _mm_set1_epi8(0x0D - 0x09), space = _mm_set1_epi8(' ');
  const auto nonSpaceBits = [&](__m128i v) {
    // 0x09..0x0D: (v - 9) is at most 4 as an unsigned byte.
    const __m128i control = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, nine), four), _mm_setzero_si128());
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, space)))) & 0xFFFFu;
  };
  const size_t n = text.size();
  unsigned others = 0;
  size_t base = 0;
  if (n < 16) {
    alignas(16) char block[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(block), space);
    if (n != 0) std::memcpy(block, text.data(), n);
    others = nonSpaceBits(_mm_load_si128(reinterpret_cast<const __m128i*>(block)));
  } else {
    for (; base + 16 < n && others == 0; base += 16)
      others = nonSpaceBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + base)));
    if (others != 0) {
      base -= 16;
    } else {
      base = n - 16;
      others = nonSpaceBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + base)));
    }
  }
  if (others == 0) return false;
  i = base + static_cast<size_t>(std::countr_zero(others));
  if (static_cast<unsigned char>(text[i]) < 0x80) return true;
#endif
  while (i < text.size())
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

bool isCollapsedASCII(std::string_view s) {
  if (s.empty()) return true;
  if (s.front() == ' ' || s.back() == ' ') return false;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, each with the byte after it (s ends in a non-space, so a space
  // is never last): every byte printable ASCII, or a space followed by a non-space.
  const __m128i space = _mm_set1_epi8(' ');
  for (; i + 17 <= s.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i + 1));
    const __m128i printable = _mm_cmpgt_epi8(v, space);  // bytes from 0x80 are negative
    const __m128i single = _mm_andnot_si128(_mm_cmpeq_epi8(next, space), _mm_cmpeq_epi8(v, space));
    if (_mm_movemask_epi8(_mm_or_si128(printable, single)) != 0xFFFF) return false;
  }
#endif
  for (; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c > ' ' && c < 0x80) continue;
    if (c != ' ' || s[i + 1] == ' ') return false;  // s[i + 1] exists: s ends in a non-space
  }
  return true;
}

void appendCollapsed(std::string_view raw, std::string& out) {
  if (isCollapsedASCII(raw)) {
    out.append(raw);
    return;
  }
  std::string_view s = trimUnicodeSpace(raw);
  // Most class lists are plain ASCII, whose only white space is ASCII's: collapsed word by
  // word without decoding.
  bool ascii = true;
  for (char c : s) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    const auto space = [&](size_t k) { return isUnicodeSpace(static_cast<unsigned char>(s[k])); };
    for (size_t i = 0; i < s.size();) {
      size_t end = i;
      while (end < s.size() && !space(end)) ++end;
      out.append(s.substr(i, end - i));
      if (end == s.size()) break;
      out.push_back(' ');  // s is trimmed: a word follows the run
      for (i = end; space(i);) ++i;
    }
    return;
  }
  bool inSpace = false;
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    char32_t c = readRune(s, i, Invalid::kEachByte);
    if (isUnicodeSpace(c)) {
      inSpace = true;
      continue;
    }
    if (inSpace) out.push_back(' ');
    inSpace = false;
    out.append(s.substr(start, i - start));
  }
}

std::string getClassName(const Node* n) {
  std::string out;
  appendCollapsed(n->attr("class"), out);
  return out;
}

std::string_view classNameView(const Node* n, std::string& scratch) {
  std::string_view raw = n->attr("class");
  if (isCollapsedASCII(raw)) return raw;
  scratch.clear();
  appendCollapsed(raw, scratch);
  return scratch;
}

std::string_view getId(const Node* n) { return trimUnicodeSpace(n->attr("id")); }

namespace {

using TagSet = std::array<bool, static_cast<size_t>(Tag::Count_)>;

constexpr TagSet makeTagSet(std::initializer_list<Tag> tags) {
  TagSet set{};
  for (Tag t : tags) set[static_cast<size_t>(t)] = true;
  return set;
}

constexpr TagSet kBlockLevelTags = makeTagSet({Tag::Blockquote, Tag::Dl, Tag::Div, Tag::Img, Tag::Ol,
                                               Tag::P, Tag::Pre, Tag::Table, Tag::Ul, Tag::Select});

constexpr TagSet kPhrasingTags = makeTagSet(
    {Tag::A,      Tag::Abbr,     Tag::Acronym,  Tag::Area,   Tag::Audio,  Tag::B,        Tag::Bdi,
     Tag::Bdo,    Tag::Big,      Tag::Blink,    Tag::Br,     Tag::Button, Tag::Canvas,   Tag::Cite,
     Tag::Code,   Tag::Data,     Tag::Datalist, Tag::Del,    Tag::Dfn,    Tag::Em,       Tag::Embed,
     Tag::Font,   Tag::I,        Tag::Img,      Tag::Input,  Tag::Ins,    Tag::Kbd,      Tag::Label,
     Tag::Link,   Tag::Map,      Tag::Mark,     Tag::Marquee, Tag::Meta,  Tag::Meter,    Tag::Noscript,
     Tag::Object, Tag::Output,   Tag::Progress, Tag::Q,      Tag::Ruby,   Tag::S,        Tag::Samp,
     Tag::Script, Tag::Select,   Tag::Slot,     Tag::Small,  Tag::Span,   Tag::Strike,   Tag::Strong,
     Tag::Sub,    Tag::Sup,      Tag::Template, Tag::Textarea, Tag::Time, Tag::Tt,       Tag::U,
     Tag::Var,    Tag::Wbr});

}  // namespace

bool isBlockLevelTag(Tag t) { return kBlockLevelTags[static_cast<size_t>(t)]; }
bool isPhrasingTag(Tag t) { return kPhrasingTags[static_cast<size_t>(t)]; }

}  // namespace lucidra
