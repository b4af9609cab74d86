// The first "<digits>x<digits>" of a text, matched by hand. A match begins at the first
// digit of a run (any later digit of the run would lead to the same "x"), and both numbers
// are taken whole. "x" has no case partner outside ASCII.
#include <string_view>

#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t digitsEnd(std::string_view s, size_t i) {
  while (i < s.size() && isDigit(s[i])) ++i;
  return i;
}

}  // namespace

std::optional<SizePair> FirstSizePair(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (!isDigit(s[i])) {
      ++i;
      continue;
    }
    const size_t x = digitsEnd(s, i);
    if (x + 1 < s.size() && (s[x] == 'x' || s[x] == 'X') && isDigit(s[x + 1])) {
      const size_t end = digitsEnd(s, x + 1);
      return SizePair{s.substr(i, x - i), s.substr(x + 1, end - x - 1)};
    }
    i = x;  // s[x] is no digit: the next run starts later
  }
  return std::nullopt;
}

}  // namespace lucidra::patterns
