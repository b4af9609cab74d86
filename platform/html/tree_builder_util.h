// Small helpers shared by the tree builder files.
#pragma once

#include <string_view>

#include "platform/html/dom.h"
#include "platform/html/tree_builder.h"
#include "platform/text/ascii.h"
#include "platform/text/space.h"

namespace platform::html {

using text::isHtmlSpace;

// Removes and returns the leading space characters of a character token.
inline std::string_view takeLeadingSpace(TreeToken& t) {
  size_t i = 0;
  while (i < t.text.size() && isHtmlSpace(t.text[i])) ++i;
  std::string_view space = t.text.substr(0, i);
  t.text.remove_prefix(i);
  return space;
}

inline void skipLeadingSpace(TreeToken& t) { takeLeadingSpace(t); }

inline bool hasNonSpace(std::string_view s) {
  for (char c : s)
    if (!isHtmlSpace(c)) return true;
  return false;
}

using text::equalsAsciiIgnoreCase;
bool startsWithAsciiIgnoreCase(std::string_view s, std::string_view prefix);

// The interned tag of an exact (lower-case or SVG-cased) name; the same answer as lookupTag,
// faster.
Tag tagForLongerName(std::string_view name);
inline Tag tagForName(std::string_view name) {
  if (name.size() != 1) return tagForLongerName(name);
  // One-letter names (p, a, b, i) are among the commonest: no table probe for them.
  switch (name[0]) {
    case 'a': return Tag::A;
    case 'b': return Tag::B;
    case 'i': return Tag::I;
    case 'p': return Tag::P;
    case 'q': return Tag::Q;
    case 's': return Tag::S;
    case 'u': return Tag::U;
    default: return Tag::Other;
  }
}

// Attribute names that pages use constantly share one static copy; others go to the arena.
std::string_view internAttributeName(std::string_view name, Arena& arena);

}  // namespace platform::html
