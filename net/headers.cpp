/*
 * Keeps HTTP headers as an ordered list of name/value pairs plus a count per lower-case name. has
 * and get consult the count map first, so an absent name costs no scan of the list. add and set
 * store names in canonical capitalisation, while del and delAll remove from both structures to
 * keep them in step.
 */
#include "net/headers.h"

#include "platform/text/ascii.h"

namespace net {

using platform::text::equalsAsciiIgnoreCase;
using platform::text::lowerAscii;

bool isTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // OR-ing 0x20 folds ASCII upper case onto lower, so one range test accepts both cases.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*':
    case '+': case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

std::string canonicalHeaderName(std::string_view name) {
  for (unsigned char c : name)
    if (!isTokenChar(c)) return std::string(name);
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (!upper) c = lowerAscii(c);
    // A letter right after a hyphen is upper-cased and the rest lowered: "x-FOO-bar" becomes
    // "X-Foo-Bar".
    upper = c == '-';
  }
  return out;
}

std::string Headers::get(std::string_view name) const {
  if (!has(name)) return "";
  for (const auto& [k, v] : entries_)
    if (equalsAsciiIgnoreCase(k, name)) return v;
  return "";
}

bool Headers::has(std::string_view name) const { return counts_.contains(lowerAscii(name)); }

void Headers::set(std::string_view name, std::string_view value) {
  del(name);
  add(name, value);
}

void Headers::add(std::string_view name, std::string_view value) {
  entries_.emplace_back(canonicalHeaderName(name), std::string(value));
  ++counts_[lowerAscii(name)];
}

void Headers::del(std::string_view name) {
  auto it = counts_.find(lowerAscii(name));
  if (it == counts_.end()) return;
  counts_.erase(it);
  // Matching ignores case, so canonically stored names still match the caller's spelling.
  std::erase_if(entries_, [&](const auto& e) { return equalsAsciiIgnoreCase(e.first, name); });
}

void Headers::delAll(const std::unordered_set<std::string>& lowerNames) {
  std::erase_if(entries_, [&](const auto& e) { return lowerNames.contains(lowerAscii(e.first)); });
  for (const std::string& n : lowerNames) counts_.erase(n);
}

}  // namespace net
