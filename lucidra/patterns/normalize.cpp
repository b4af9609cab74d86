// NormalizeSpaces: runs of two or more ASCII spaces (tab, LF, FF, CR, space) become one
// space; a lone one is left as it is.
#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {
inline bool isASCIISpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
}  // namespace

std::string NormalizeSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    if (!isASCIISpace(s[i])) {
      // Copy the whole stretch without spaces at once.
      size_t j = i + 1;
      while (j < n && !isASCIISpace(s[j])) ++j;
      out.append(s.data() + i, j - i);
      i = j;
      continue;
    }
    size_t j = i + 1;
    while (j < n && isASCIISpace(s[j])) ++j;
    if (j - i == 1)
      out.push_back(s[i]);
    else
      out.push_back(' ');
    i = j;
  }
  return out;
}

}  // namespace lucidra::patterns
