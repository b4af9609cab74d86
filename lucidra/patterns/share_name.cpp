// "share" or "sharedaddy" as a word of a class or id, in any case: at each end either a
// word boundary or an underscore. The boundary is ASCII's: letters, digits and "_" are word
// characters, every byte from 0x80 up is not. So a word spelt with the long s (U+017F, whose
// lead byte is no word character) meets a boundary where a word character precedes it.
#include <string_view>

#include "lucidra/patterns/ascii_fold.h"
#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

constexpr bool isWordByte(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
}

bool wordByteAt(std::string_view s, size_t i) { return i < s.size() && isWordByte(static_cast<unsigned char>(s[i])); }

// A word may begin at i: a boundary there, or an underscore just before.
bool mayBegin(std::string_view s, size_t i) {
  if (i == 0) return wordByteAt(s, 0);
  return s[i - 1] == '_' || wordByteAt(s, i - 1) != wordByteAt(s, i);
}

// A word ending in a word character may end at i: a boundary there, or an underscore next.
bool mayEnd(std::string_view s, size_t i) { return !wordByteAt(s, i) || s[i] == '_'; }

}  // namespace

bool NamesSharing(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (foldASCII(b) != 's' && b != 0xC5) continue;
    const size_t len = foldedWordLength(s, i, "share");
    if (len == 0 || !mayBegin(s, i)) continue;
    if (mayEnd(s, i + len)) return true;
    const size_t more = foldedWordLength(s, i + len, "daddy");
    if (more != 0 && mayEnd(s, i + len + more)) return true;
  }
  return false;
}

}  // namespace lucidra::patterns
