// Whole-text labels of advertisement and loading placeholders, matched by hand: the text,
// case-folded (see label_words.h), must be one of the listed words (for loading, optionally
// followed by "…" or "...").
#include <string>
#include <string_view>

#include "lucidra/patterns/label_words.h"
#include "lucidra/patterns/patterns.h"
#include "platform/text/utf8.h"

namespace lucidra::patterns {

namespace {

using labels::foldRune;
using labels::kAdWords;
using labels::kLoadingSuffixes;
using labels::kLoadingWords;

// The text with each character folded; false when it is too long to be a label.
bool foldLabel(std::string_view s, std::string& out) {
  if (s.size() > labels::kMaxLabelRunes * 4) return false;
  using platform::text::Invalid;
  for (size_t i = 0, len = 0; i < s.size(); i += len)
    platform::text::appendRune(out, foldRune(platform::text::decodeRune(s, i, len, Invalid::kMaximalSubpart)));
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
