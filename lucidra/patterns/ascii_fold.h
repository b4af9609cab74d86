// ASCII case folding for the classifiers' fixed words, which the lists hold in lower case.
#pragma once

#include <cstddef>
#include <string_view>

namespace lucidra::patterns {

constexpr unsigned char foldASCII(unsigned char b) { return (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b; }

// The lower-case `word` stands at s[i], in any ASCII case.
constexpr bool wordAtFolded(std::string_view s, size_t i, std::string_view word) {
  if (s.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (foldASCII(static_cast<unsigned char>(s[i + k])) != static_cast<unsigned char>(word[k])) return false;
  return true;
}

}  // namespace lucidra::patterns
