// The words of the advertisement and loading labels (whole texts such as "Advertisement" or
// "Loading…"), their case folding, and the quick test that rules most texts out before they
// are folded. The quick test is a table of its own, for speed; the checks at the end of this
// file hold it to the words, so a new word cannot slip past it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace lucidra::patterns::labels {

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

// What may follow a loading word: nothing, "…" or "...".
constexpr std::array<std::string_view, 2> kLoadingSuffixes = {"\xE2\x80\xA6", "..."};

// The case folding of the words' letters: each member of their case-fold orbits goes onto the
// lower-case letter. The letters are Latin (with "é") and Cyrillic: ASCII and Latin-1
// capitals, Cyrillic capitals А–Я, and the long s (U+017F) onto "s". (The Kelvin sign goes
// onto "k" too, for completeness.) No code point from kFoldedBelow on is changed.
constexpr char32_t foldRune(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // À–Þ (not ×)
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;             // А–Я
  if (c == 0x17F) return 's';
  if (c == 0x212A) return 'k';
  return c;
}
constexpr char32_t kFoldedBelow = 0x212B;

// No text longer than this many code points folds onto a word (with its suffix).
constexpr size_t kMaxLabelRunes = 13;

// False for most texts that are no label: too long, or beginning with a byte that begins no
// character folding onto a word's first letter. Those letters are 'a', 'c', 'l', 'p', 'w',
// 广 and 正 (lead bytes E5, E6), р and з (lead byte D1 or D0); of them only the ASCII ones and
// the Cyrillic have case partners, and those are the other case of the same script.
constexpr bool MayBeLabel(std::string_view label) {
  if (label.empty() || label.size() > kMaxLabelRunes * 4) return false;
  switch (static_cast<unsigned char>(label[0])) {
    case 'a': case 'A': case 'c': case 'C': case 'l': case 'L': case 'p': case 'P': case 'w': case 'W':
    case 0xD0: case 0xD1: case 0xE5: case 0xE6:
      return true;
    default:
      return false;
  }
}

namespace checks {

// The code point that begins a word (the words are valid UTF-8).
constexpr char32_t firstRune(std::string_view w) {
  const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(w[k])); };
  if (b(0) < 0x80) return b(0);
  if (b(0) < 0xE0) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (b(0) < 0xF0) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
}

constexpr size_t runeCount(std::string_view w) {
  size_t n = 0;
  for (char c : w) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

constexpr char leadByte(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c < 0x800) return static_cast<char>(0xC0 | c >> 6);
  if (c < 0x10000) return static_cast<char>(0xE0 | c >> 12);
  return static_cast<char>(0xF0 | c >> 18);
}

// Every character that folds onto the word's first letter, the letter itself included,
// passes MayBeLabel.
constexpr bool quickTestAdmits(std::string_view word) {
  const char32_t first = firstRune(word);
  const auto admits = [](char32_t c) {
    const char lead[1] = {leadByte(c)};
    return MayBeLabel(std::string_view(lead, 1));
  };
  if (!admits(first)) return false;
  for (char32_t c = 0; c < kFoldedBelow; ++c)
    if (foldRune(c) == first && !admits(c)) return false;
  return true;
}

constexpr bool quickTestAdmitsAll() {
  for (std::string_view w : kAdWords)
    if (runeCount(w) > kMaxLabelRunes || !quickTestAdmits(w)) return false;
  for (std::string_view w : kLoadingWords) {
    for (std::string_view suffix : kLoadingSuffixes)
      if (runeCount(w) + runeCount(suffix) > kMaxLabelRunes) return false;
    if (!quickTestAdmits(w)) return false;
  }
  return true;
}

static_assert(quickTestAdmitsAll(), "MayBeLabel rejects a text that may fold onto a label word: update its table");

}  // namespace checks

}  // namespace lucidra::patterns::labels
