#include "lucidra/selection_helpers.h"

#include "lucidra/utils.h"

namespace lucidra::sel {

std::string className(const Node* n) { return getClassName(n); }

std::string idOf(const Node* n) { return std::string(trimSpace(n->attr("id"))); }

std::string matchString(const Node* n) {
  std::string_view cls = n->attr("class");
  std::string_view id = trimSpace(n->attr("id"));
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
    decodeRune(s, i);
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
      decodeRune(d, i);
      ++count;
    }
  }
  return count;
}

std::vector<std::vector<Node*>> elementsByTags(Node* n, std::initializer_list<Tag> tags) {
  std::vector<std::vector<Node*>> out(tags.size());
  for (Node* d = platform::html::nextInTree(n, n); d; d = platform::html::nextInTree(d, n)) {
    if (!d->isElement()) continue;
    size_t i = 0;
    for (Tag t : tags) {
      if (d->tag == t) out[i].push_back(d);
      ++i;
    }
  }
  return out;
}

}  // namespace lucidra::sel
