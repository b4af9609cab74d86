/*
 * Maps an element name to its Tag by binary search over a copy of kTagNames, minus the empty entry
 * for Tag::Other, sorted by name on its first use.
 */
#include "platform/html/tags.h"

#include <algorithm>
#include <array>

namespace platform::html {
namespace {

constexpr size_t kCount = static_cast<size_t>(Tag::Count_);

struct Entry {
  std::string_view name;
  Tag tag;
};

// Sorted once at start-up; lookups are a binary search over ~150 short names.
const std::array<Entry, kCount - 1>& sortedTable() {
  static const auto table = [] {
    std::array<Entry, kCount - 1> t{};
    for (size_t i = 1; i < kCount; ++i) t[i - 1] = Entry{kTagNames[i], static_cast<Tag>(i)};
    std::sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return t;
  }();
  return table;
}

}  // namespace

Tag lookupTag(std::string_view name) {
  const auto& t = sortedTable();
  auto it = std::lower_bound(t.begin(), t.end(), name, [](const Entry& e, std::string_view n) { return e.name < n; });
  // lower_bound gives only the first entry not below the name, so an exact match is still
  // required; anything else, including a name that differs only in case, is Tag::Other.
  if (it != t.end() && it->name == name) return it->tag;
  return Tag::Other;
}

}  // namespace platform::html
