// Title rewrites around the separators | - – — \ / > », done by hand the way a global
// replacement with the matching regular expressions does them:
//
// - KeepBeforeLastSeparator: in each line, the text up to the last separator that is
//   followed by a space;
// - KeepAfterFirstSeparator: after the first separator, the rest of its line, repeatedly;
// - RemoveSeparators: every separator removed.
//
// "Line" here means a stretch of characters that "." steps over: anything but a line feed.
// No separator's bytes occur inside another character (they are ASCII, or begin with a
// lead byte), so the scans step byte by byte (see patterns.h on UTF-8).
#include <algorithm>
#include <string>
#include <string_view>

#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

// Length of the separator at s[i]; 0 when none stands there.
size_t separatorAt(std::string_view s, size_t i) {
  switch (static_cast<unsigned char>(s[i])) {
    case '|': case '-': case '\\': case '/': case '>':
      return 1;
    case 0xC2:  // »
      return i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBB ? 2 : 0;
    case 0xE2:  // – —
      return i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                     (static_cast<unsigned char>(s[i + 2]) == 0x93 || static_cast<unsigned char>(s[i + 2]) == 0x94)
                 ? 3
                 : 0;
    default:
      return 0;
  }
}

// The end of the line that begins at i.
size_t lineEnd(std::string_view s, size_t i) { return std::min(s.find('\n', i), s.size()); }

}  // namespace

std::string KeepBeforeLastSeparator(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // One line: remember where its last separator followed by a space stands.
    const size_t begin = i;
    size_t keepEnd = std::string_view::npos;
    for (; i < s.size() && s[i] != '\n'; ++i) {
      const size_t sep = separatorAt(s, i);
      if (sep != 0 && i + sep < s.size() && s[i + sep] == ' ') keepEnd = i;
    }
    out.append(s.substr(begin, (keepEnd == std::string_view::npos ? i : keepEnd) - begin));
    if (i < s.size()) out += s[i++];  // the line feed that ended the line
  }
  return out;
}

std::string KeepAfterFirstSeparator(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    // Up to the next separator, over line feeds too.
    const size_t begin = i;
    size_t sep = 0;
    while (i < s.size() && (sep = separatorAt(s, i)) == 0) ++i;
    if (i == s.size()) {
      out.append(s.substr(begin));
      break;
    }
    // The match runs to the end of the separator's line; its rest is kept.
    const size_t end = lineEnd(s, i + sep);
    out.append(s.substr(i + sep, end - i - sep));
    i = end;
  }
  return out;
}

std::string RemoveSeparators(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t sep = separatorAt(s, i);
    if (sep != 0) {
      i += sep;
    } else {
      out += s[i++];
    }
  }
  return out;
}

}  // namespace lucidra::patterns
