#include "lucidra/class_names.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/space.h"
#include "platform/text/utf8.h"

namespace lucidra {

using platform::text::Invalid;
using platform::text::isUnicodeSpace;
using platform::text::readRune;
using platform::text::trimUnicodeSpace;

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

}  // namespace lucidra
