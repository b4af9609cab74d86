// Title rewrites around the separators | - – — \ / > », done by hand the way a global
// replacement with the matching regular expressions does them:
//
// - KeepBeforeLastSeparator: in each line, the text up to the last separator that is
//   followed by a space;
// - KeepAfterFirstSeparator: after the first separator, the rest of its line, repeatedly;
// - RemoveSeparators: every separator removed.
//
// "Line" here means a stretch of characters that "." steps over: anything but a line feed
// or bytes that do not form a character. "." accepts the lenient byte shapes of UTF-8 (a
// lead byte C2–DF, E0–EF or F0–F4 with the right number of continuation bytes, overlong
// forms and surrogates included), while "any character but a separator" accepts only
// well-formed characters, line feeds included. A match can begin at any byte; bytes that
// neither class accepts are passed over one at a time and kept.
#include <string>
#include <string_view>

#include "lucidra/patterns/lenient_utf8.h"
#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

// Length of the character "." takes at s[i]; 0 when none.
size_t anyCharAt(std::string_view s, size_t i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return b == '\n' ? 0 : 1;
  return lenientCharLength(s, i);
}

// Length of the well-formed character at s[i]; 0 when the bytes there form none.
size_t wellFormedCharAt(std::string_view s, size_t i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  const size_t len = lenientCharLength(s, i);
  if (len == 0) return 0;
  const unsigned char b1 = static_cast<unsigned char>(s[i + 1]);
  if (b == 0xE0 && b1 < 0xA0) return 0;  // overlong
  if (b == 0xF0 && b1 < 0x90) return 0;  // overlong
  if (b == 0xF4 && b1 > 0x8F) return 0;  // past U+10FFFF
  return len;
}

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
size_t lineEnd(std::string_view s, size_t i) {
  while (i < s.size()) {
    const size_t len = anyCharAt(s, i);
    if (len == 0) break;
    i += len;
  }
  return i;
}

}  // namespace

std::string KeepBeforeLastSeparator(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // One line: remember where its last separator followed by a space stands.
    const size_t begin = i;
    size_t keepEnd = std::string_view::npos;
    while (i < s.size()) {
      const size_t len = anyCharAt(s, i);
      if (len == 0) break;
      const size_t sep = separatorAt(s, i);
      if (sep != 0 && i + sep < s.size() && s[i + sep] == ' ') keepEnd = i;
      i += len;
    }
    out.append(s.substr(begin, (keepEnd == std::string_view::npos ? i : keepEnd) - begin));
    if (i < s.size()) out += s[i++];  // the line feed or stray byte that ended the line
  }
  return out;
}

std::string KeepAfterFirstSeparator(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    // Up to the next separator, over line feeds too; a stray byte ends the attempt.
    const size_t begin = i;
    size_t sep = 0;
    while (i < s.size() && (sep = separatorAt(s, i)) == 0) {
      const size_t len = wellFormedCharAt(s, i);
      if (len == 0) break;
      i += len;
    }
    if (i == s.size()) {
      out.append(s.substr(begin));
      break;
    }
    if (sep == 0) {  // a stray byte: no match begins before it or at it
      out.append(s.substr(begin, i + 1 - begin));
      ++i;
      continue;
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
