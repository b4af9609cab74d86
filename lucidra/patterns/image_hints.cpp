// Attribute values that hint at an image source, read as a srcset or as a single source.
// No letter of the four extensions has a case partner outside ASCII.
#include <string_view>

#include "lucidra/patterns/ascii_fold.h"
#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

// Length of ".jpg", ".jpeg", ".png" or ".webp" at s[i]; 0 when none stands there.
size_t imageExtensionAt(std::string_view s, size_t i) {
  for (std::string_view ext : {".jpg", ".jpeg", ".png", ".webp"})
    if (wordAtFolded(s, i, ext)) return ext.size();
  return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// An extension, one or more spaces, a digit. The spaces after one extension end before the
// next extension can begin, so the scan is linear.
bool HasSrcsetHint(std::string_view s) {
  for (size_t i = s.find('.'); i != std::string_view::npos; i = s.find('.', i + 1)) {
    const size_t len = imageExtensionAt(s, i);
    if (len == 0) continue;
    const size_t j = skipPatternSpaces(s, i + len);
    if (j > i + len && j < s.size() && isDigit(s[j])) return true;
  }
  return false;
}

// The whole value, spaces around it aside, is one run of non-space characters holding an
// extension after at least one character. ASCII bytes never occur inside a multi-byte
// character, so the run splits at the extension wherever it stands, and it is checked
// byte by byte.
bool IsSrcHint(std::string_view s) {
  size_t begin = skipPatternSpaces(s, 0), end = s.size();
  while (end > begin && isPatternSpace(s[end - 1])) --end;
  bool extension = false;
  for (size_t i = begin; i < end; ++i) {
    if (isPatternSpace(s[i])) return false;
    if (!extension && i > begin && s[i] == '.' && imageExtensionAt(s, i) != 0) extension = true;
  }
  return extension;
}

}  // namespace lucidra::patterns
