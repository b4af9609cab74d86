// Whole-text labels of advertisement and loading placeholders, matched by hand: the text,
// case-folded, must be one of the listed words (for loading, optionally followed by "…" or
// "...").
//
// Case-insensitive matching compares each character with its case-fold orbit. The words'
// letters are Latin (with "é") and Cyrillic; folding maps each member of their orbits onto
// the lower-case letter: ASCII and Latin-1 capitals, Cyrillic capitals А–Я, and the long s
// (U+017F) onto "s". (The Kelvin sign goes onto "k" too, for completeness.) Every listed word
// is valid UTF-8, so a text that is not can never match.
#include <array>
#include <string>
#include <string_view>

#include "lucidra/patterns/patterns.h"
#include "platform/encoding/utf8.h"

namespace lucidra::patterns {

namespace {

constexpr std::array<std::string_view, 10> kAdWords = {
    "ad", "advertising", "advertisement", "pub", "publicit\xC3\xA9", "werb", "werbung",
    "\xE5\xB9\xBF\xE5\x91\x8A",                                       // 广告
    "\xD1\x80\xD0\xB5\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xBC\xD0\xB0",          // реклама
    "anuncio"};

constexpr std::array<std::string_view, 5> kLoadingWords = {
    "loading",
    "\xE6\xAD\xA3\xE5\x9C\xA8\xE5\x8A\xA0\xE8\xBD\xBD",                  // 正在加载
    "\xD0\xB7\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0",  // загрузка
    "chargement", "cargando"};

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

// The longest text that can fold onto a listed word (with suffix) is well below this.
constexpr size_t kMaxLabelBytes = 64;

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

char32_t foldRune(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // À–Þ (not ×)
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;             // А–Я
  if (c == 0x17F) return 's';
  if (c == 0x212A) return 'k';
  return c;
}

// The text with each character folded; false when it is too long or not UTF-8.
bool foldLabel(std::string_view s, std::string& out) {
  if (s.size() > kMaxLabelBytes) return false;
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
    if (rest.empty() || rest == kEllipsis || rest == "...") return true;
  }
  return false;
}

}  // namespace lucidra::patterns
