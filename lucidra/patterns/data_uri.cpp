// A base64 data URI at the start of a source: "data:", its media type, ";base64,", spaces
// allowed around each part, in any case ("s" also as the long s, U+017F). The media type is
// the longest run of characters other than spaces, ";" and ","; a shorter one would leave
// such a character where only spaces or ";" may follow.
#include <optional>
#include <string_view>

#include "lucidra/patterns/ascii_fold.h"
#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

std::optional<std::string_view> DataURIMediaType(std::string_view src) {
  if (!wordAtFolded(src, 0, "data:")) return std::nullopt;
  const size_t begin = skipPatternSpaces(src, 5);
  // The stops are ASCII, so the run is found byte by byte (see patterns.h on UTF-8).
  size_t end = begin;
  while (end < src.size() && !isPatternSpace(src[end]) && src[end] != ';' && src[end] != ',') ++end;
  if (end == begin) return std::nullopt;
  size_t i = skipPatternSpaces(src, end);
  if (i == src.size() || src[i] != ';') return std::nullopt;
  i = skipPatternSpaces(src, i + 1);
  const size_t len = foldedWordLength(src, i, "base64");
  if (len == 0) return std::nullopt;
  i = skipPatternSpaces(src, i + len);
  if (i == src.size() || src[i] != ',') return std::nullopt;
  return src.substr(begin, end - begin);
}

}  // namespace lucidra::patterns
