// "display: none" and "visibility: hidden" in a style attribute, matched by hand: in any
// case, with any run of tab, line feed, form feed, carriage return or space on either side
// of the colon, anywhere in the text.
//
// Case-insensitive matching compares each character with its case-fold orbit. Among the
// letters of the four words only "s" has a partner outside ASCII: the long s (U+017F).
#include <string_view>

#include "lucidra/patterns/ascii_fold.h"
#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

// `property`, spaces, ":", spaces, `value`. The spaces after one occurrence of the property
// end before the next can begin, so the scan stays linear.
bool hasDeclaration(std::string_view s, std::string_view property, std::string_view value) {
  const unsigned char first = static_cast<unsigned char>(property[0]);
  for (size_t i = 0; i < s.size(); ++i) {
    if (foldASCII(static_cast<unsigned char>(s[i])) != first) continue;
    const size_t len = foldedWordLength(s, i, property);
    if (len == 0) continue;
    size_t j = skipPatternSpaces(s, i + len);
    if (j == s.size() || s[j] != ':') continue;
    j = skipPatternSpaces(s, j + 1);
    if (foldedWordLength(s, j, value) != 0) return true;
  }
  return false;
}

}  // namespace

bool HasDisplayNone(std::string_view style) { return hasDeclaration(style, "display", "none"); }

bool HasVisibilityHidden(std::string_view style) { return hasDeclaration(style, "visibility", "hidden"); }

}  // namespace lucidra::patterns
