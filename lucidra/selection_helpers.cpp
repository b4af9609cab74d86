#include "lucidra/selection_helpers.h"

#include <array>

#include "lucidra/class_names.h"
#include "platform/text/utf8.h"

namespace lucidra::sel {

using platform::text::Invalid;
using platform::text::readRune;

std::string className(const Node* n) { return getClassName(n); }

std::string idOf(const Node* n) { return std::string(getId(n)); }

std::string matchString(const Node* n) {
  std::string_view cls = n->attr("class");
  std::string_view id = getId(n);
  std::string s;
  s.reserve(cls.size() + 1 + id.size());
  appendCollapsed(cls, s);
  s.push_back(' ');
  s.append(id);
  return s;
}

int64_t codePoints(std::string_view s) {
  int64_t count = 0;
  for (size_t i = 0; i < s.size();) {
    readRune(s, i, Invalid::kEachByte);
    ++count;
  }
  return count;
}

bool hasAncestorTag(const Node* n, Tag tag, int levels) {
  const Node* a = n->parent;
  for (int i = 0; i < levels && a; ++i, a = a->parent)
    if (a->is(tag)) return true;
  return false;
}

int64_t textCodePointsUpTo(const Node* n, int64_t limit) {
  int64_t count = 0;
  for (const Node* c = n; c && count < limit; c = platform::html::nextInTree(c, n)) {
    if (!c->isText()) continue;
    std::string_view d = c->data();
    for (size_t i = 0; i < d.size() && count < limit;) {
      readRune(d, i, Invalid::kEachByte);
      ++count;
    }
  }
  return count;
}

std::vector<std::vector<Node*>> elementsByTags(Node* n, std::initializer_list<Tag> tags) {
  std::vector<std::vector<Node*>> out(tags.size());
  // Each element finds its list by one table lookup instead of a comparison with every tag.
  // A tag named twice goes into each of its lists (and a list of hundreds of tags does not
  // fit the table): only then is every tag compared.
  constexpr uint8_t kNone = 0xFF;
  std::array<uint8_t, static_cast<size_t>(Tag::Count_)> slot;
  slot.fill(kNone);
  bool compareAll = tags.size() >= kNone;
  uint8_t i = 0;
  for (Tag t : tags) {
    if (compareAll) break;
    uint8_t& s = slot[static_cast<size_t>(t)];
    if (s != kNone) compareAll = true;
    else s = i++;
  }
  for (Node* d = platform::html::nextInTree(n, n); d; d = platform::html::nextInTree(d, n)) {
    if (!d->isElement()) continue;
    if (!compareAll) {
      if (const uint8_t s = slot[static_cast<size_t>(d->tag)]; s != kNone) out[s].push_back(d);
      continue;
    }
    size_t k = 0;
    for (Tag t : tags) {
      if (d->tag == t) out[k].push_back(d);
      ++k;
    }
  }
  return out;
}

}  // namespace lucidra::sel
