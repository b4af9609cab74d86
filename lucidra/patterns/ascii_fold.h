// ASCII case folding for the classifiers' fixed words, which the lists hold in lower case.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text/ascii.h"
#include "platform/text/space.h"

namespace lucidra::patterns {

constexpr unsigned char foldASCII(unsigned char b) {
  return static_cast<unsigned char>(platform::text::lowerAscii(static_cast<char>(b)));
}

// The lower-case `word` stands at s[i], in any ASCII case.
constexpr bool wordAtFolded(std::string_view s, size_t i, std::string_view word) {
  if (s.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (foldASCII(static_cast<unsigned char>(s[i + k])) != static_cast<unsigned char>(word[k])) return false;
  return true;
}

// The white space of the patterns' \s: tab, line feed, form feed, carriage return, space
// (not the vertical tab).
constexpr bool isPatternSpace(char c) { return platform::text::isHtmlSpace(c); }

constexpr size_t skipPatternSpaces(std::string_view s, size_t i) {
  while (i < s.size() && isPatternSpace(s[i])) ++i;
  return i;
}

// Length of the lower-case `word` (ASCII letters without "k", and other ASCII bytes) standing
// at s[i], read case-insensitively as a pattern reads it: an "s" also as the long s (U+017F,
// the only code point outside ASCII that folds onto one of those letters). 0 when the word
// does not stand there.
constexpr size_t foldedWordLength(std::string_view s, size_t i, std::string_view word) {
  size_t j = i;
  for (char c : word) {
    if (j < s.size() && foldASCII(static_cast<unsigned char>(s[j])) == static_cast<unsigned char>(c)) {
      ++j;
    } else if (c == 's' && j + 1 < s.size() && s[j] == '\xC5' && s[j + 1] == '\xBF') {
      j += 2;
    } else {
      return 0;
    }
  }
  return j - i;
}

}  // namespace lucidra::patterns
