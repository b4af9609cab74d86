#include "platform/html/tree_builder_util.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::html {
namespace {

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

uint64_t load32(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// A name's first and last four bytes (of shorter names: the first, middle and last byte).
// For names of up to eight bytes, names of one length have equal words exactly when they
// are equal, so a lookup compares one word; longer names also compare their bytes.
uint64_t nameWord(std::string_view n) {
  const char* p = n.data();
  if (n.size() >= 4) return load32(p) | load32(p + n.size() - 4) << 32;
  return static_cast<unsigned char>(p[0]) | static_cast<uint64_t>(static_cast<unsigned char>(p[n.size() / 2])) << 8 |
         static_cast<uint64_t>(static_cast<unsigned char>(p[n.size() - 1])) << 16;
}

// An open-addressing table from short names to values, built once: the tree builder looks up
// every tag and attribute name, and a probe with one comparison beats a binary search.
template <typename Value>
class NameTable {
 public:
  void add(std::string_view name, Value v) {
    const uint64_t word = nameWord(name);
    size_t i = slot(word, name.size());
    while (!slots_[i].name.empty()) i = (i + 1) & kMask;
    slots_[i] = {name, word, v};
  }
  const Value* find(std::string_view name) const {
    if (name.empty()) return nullptr;
    const uint64_t word = nameWord(name);
    for (size_t i = slot(word, name.size());; i = (i + 1) & kMask) {
      const Slot& s = slots_[i];
      if (s.name.empty()) return nullptr;
      if (s.word == word && s.name.size() == name.size() &&
          (name.size() <= 8 || sameBytes(s.name.data(), name.data(), name.size())))
        return &s.value;
    }
  }

 private:
  static constexpr size_t kSize = 1024;  // at most a quarter full
  static constexpr size_t kMask = kSize - 1;
  struct Slot {
    std::string_view name;
    uint64_t word = 0;
    Value value{};
  };
  static size_t slot(uint64_t word, size_t size) {
    const uint64_t h = (word + size) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 40) & kMask;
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

Tag tagForLongerName(std::string_view name) {
  const Tag* t = tagTable().find(name);
  return t ? *t : Tag::Other;
}

bool startsWithAsciiIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsAsciiIgnoreCase(s.substr(0, prefix.size()), prefix);
}

std::string_view internAttributeName(std::string_view name, Arena& arena) {
  if (const std::string_view* interned = attributeTable().find(name)) return *interned;
  return arena.copy(name);
}

}  // namespace platform::html
