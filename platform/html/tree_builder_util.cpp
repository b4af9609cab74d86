#include "platform/html/tree_builder_util.h"

#include <algorithm>
#include <array>
#include <vector>

namespace platform::html {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

constexpr std::array<std::string_view, 40> kCommonAttributeNames = {
    "alt",         "aria-hidden", "aria-label", "async",      "charset",    "class",
    "content",     "crossorigin", "data-id",    "data-src",   "datetime",   "decoding",
    "defer",       "dir",         "height",     "href",       "id",         "integrity",
    "itemprop",    "itemscope",   "itemtype",   "lang",       "loading",    "media",
    "name",        "property",    "rel",        "role",       "sizes",      "src",
    "srcset",      "style",       "tabindex",   "target",     "title",      "type",
    "value",       "viewbox",     "width",      "xmlns"};

// Names are short: a loop beats a call of memcmp.
bool sameBytes(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// An open-addressing table from short names to values, built once: the tree builder looks up
// every tag and attribute name, and a probe with one comparison beats a binary search.
template <typename Value>
class NameTable {
 public:
  void add(std::string_view name, Value v) {
    size_t i = slot(name);
    while (!slots_[i].name.empty()) i = (i + 1) & kMask;
    slots_[i] = {name, v};
  }
  const Value* find(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (size_t i = slot(name);; i = (i + 1) & kMask) {
      const Slot& s = slots_[i];
      if (s.name.empty()) return nullptr;
      if (s.name.size() == name.size() && sameBytes(s.name.data(), name.data(), name.size())) return &s.value;
    }
  }

 private:
  static constexpr size_t kSize = 1024;  // at most a quarter full
  static constexpr size_t kMask = kSize - 1;
  struct Slot {
    std::string_view name;
    Value value{};
  };
  static size_t slot(std::string_view n) {
    size_t h = n.size() * 0x9E3779B1u;
    h ^= static_cast<unsigned char>(n[0]) * 0x85EBCA77u;
    h ^= static_cast<unsigned char>(n[n.size() - 1]) * 0xC2B2AE3Du;
    h ^= static_cast<unsigned char>(n[n.size() / 2]) * 0x27D4EB2Fu;
    return (h ^ (h >> 15)) & kMask;
  }
  std::vector<Slot> slots_ = std::vector<Slot>(kSize);
};

const NameTable<Tag>& tagTable() {
  static const NameTable<Tag> table = [] {
    NameTable<Tag> t;
    for (size_t i = 1; i < static_cast<size_t>(Tag::Count_); ++i) t.add(tagName(static_cast<Tag>(i)), static_cast<Tag>(i));
    return t;
  }();
  return table;
}

const NameTable<std::string_view>& attributeTable() {
  static const NameTable<std::string_view> table = [] {
    NameTable<std::string_view> t;
    for (std::string_view name : kCommonAttributeNames) t.add(name, name);
    return t;
  }();
  return table;
}

}  // namespace

Tag tagForName(std::string_view name) {
  const Tag* t = tagTable().find(name);
  return t ? *t : Tag::Other;
}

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
  if (const std::string_view* interned = attributeTable().find(name)) return *interned;
  return arena.copy(name);
}

}  // namespace platform::html
