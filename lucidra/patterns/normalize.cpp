// NormalizeSpaces: runs of two or more ASCII spaces (tab, LF, FF, CR, space) become one
// space; a lone one is left as it is.
#include "lucidra/patterns/patterns.h"
#include "platform/text/space.h"

namespace lucidra::patterns {

using platform::text::isHtmlSpace;

std::string NormalizeSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    if (!isHtmlSpace(s[i])) {
      // Copy the whole stretch without spaces at once.
      size_t j = i + 1;
      while (j < n && !isHtmlSpace(s[j])) ++j;
      out.append(s.data() + i, j - i);
      i = j;
      continue;
    }
    size_t j = i + 1;
    while (j < n && isHtmlSpace(s[j])) ++j;
    if (j - i == 1)
      out.push_back(s[i]);
    else
      out.push_back(' ');
    i = j;
  }
  return out;
}

}  // namespace lucidra::patterns
