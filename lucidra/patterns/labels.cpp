// Whole-text labels of advertisement and loading placeholders, matched by hand: the text,
// case-folded (see label_words.h), must be one of the listed words (for loading, optionally
// followed by "…" or "..."). Every listed word is valid UTF-8, so a text that is not can
// never match.
#include <string>
#include <string_view>

#include "lucidra/patterns/label_words.h"
#include "lucidra/patterns/patterns.h"
#include "platform/encoding/utf8.h"

namespace lucidra::patterns {

namespace {

using labels::foldRune;
using labels::kAdWords;
using labels::kLoadingSuffixes;
using labels::kLoadingWords;

// The code point at s[i] and its length in bytes, or length 0 for bytes that are not
// well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
struct Rune {
  char32_t cp;
  size_t len;
};

Rune decodeStrict(std::string_view s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const auto cont = [&](size_t k) { return i + k < s.size() && (at(k) & 0xC0) == 0x80; };
  const unsigned char b = at(0);
  if (b < 0x80) return {b, 1};
  if (b >= 0xC2 && b <= 0xDF && cont(1)) return {static_cast<char32_t>(((b & 0x1F) << 6) | (at(1) & 0x3F)), 2};
  if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
    char32_t cp = ((b & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, 3};
  }
  if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    char32_t cp = ((b & 0x07) << 18) | ((at(1) & 0x3F) << 12) | ((at(2) & 0x3F) << 6) | (at(3) & 0x3F);
    if (cp < 0x10000 || cp > 0x10FFFF) return {0, 0};
    return {cp, 4};
  }
  return {0, 0};
}

// The text with each character folded; false when it is too long or not UTF-8.
bool foldLabel(std::string_view s, std::string& out) {
  if (s.size() > labels::kMaxLabelRunes * 4) return false;
  for (size_t i = 0; i < s.size();) {
    const Rune r = decodeStrict(s, i);
    if (r.len == 0) return false;
    platform::encoding::appendRune(out, foldRune(r.cp));
    i += r.len;
  }
  return true;
}

}  // namespace

bool IsAdLabel(std::string_view s) {
  std::string folded;
  if (!foldLabel(s, folded)) return false;
  for (std::string_view word : kAdWords)
    if (folded == word) return true;
  return false;
}

bool IsLoadingLabel(std::string_view s) {
  std::string folded;
  if (!foldLabel(s, folded)) return false;
  std::string_view text = folded;
  for (std::string_view word : kLoadingWords) {
    if (!text.starts_with(word)) continue;
    const std::string_view rest = text.substr(word.size());
    if (rest.empty()) return true;
    for (std::string_view suffix : kLoadingSuffixes)
      if (rest == suffix) return true;
  }
  return false;
}

}  // namespace lucidra::patterns
