#include "platform/html/tree_builder_util.h"

#include <algorithm>
#include <array>

namespace platform::html {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Sorted; looked up by binary search.
constexpr std::array<std::string_view, 40> kCommonAttributeNames = {
    "alt",         "aria-hidden", "aria-label", "async",      "charset",    "class",
    "content",     "crossorigin", "data-id",    "data-src",   "datetime",   "decoding",
    "defer",       "dir",         "height",     "href",       "id",         "integrity",
    "itemprop",    "itemscope",   "itemtype",   "lang",       "loading",    "media",
    "name",        "property",    "rel",        "role",       "sizes",      "src",
    "srcset",      "style",       "tabindex",   "target",     "title",      "type",
    "value",       "viewbox",     "width",      "xmlns"};

}  // namespace

bool equalsAsciiIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool startsWithAsciiIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsAsciiIgnoreCase(s.substr(0, prefix.size()), prefix);
}

std::string_view internAttributeName(std::string_view name, Arena& arena) {
  static_assert(std::is_sorted(kCommonAttributeNames.begin(), kCommonAttributeNames.end()));
  auto it = std::lower_bound(kCommonAttributeNames.begin(), kCommonAttributeNames.end(), name);
  if (it != kCommonAttributeNames.end() && *it == name) return *it;
  return arena.copy(name);
}

}  // namespace platform::html
