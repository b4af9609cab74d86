#include "lucidra/selection_helpers.h"

#include "lucidra/utils.h"

namespace lucidra::sel {

namespace {

// Appends the value trimmed, every inner whitespace run collapsed to one space.
void appendCollapsed(std::string_view raw, std::string& out) {
  // Most values are already collapsed: plain ASCII words with single spaces between them.
  bool collapsed = true;
  for (size_t i = 0; i < raw.size() && collapsed; ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c > ' ' && c < 0x80) continue;
    collapsed = c == ' ' && i > 0 && i + 1 < raw.size() && raw[i + 1] != ' ';
  }
  if (collapsed) {
    out.append(raw);
    return;
  }
  std::string_view s = trimSpace(raw);
  // Class lists are read for every element on every pass; most are plain ASCII, whose only
  // white space is ASCII's, so they are collapsed word by word without decoding.
  bool ascii = true;
  for (char c : s) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    const auto space = [&](size_t k) { return isUnicodeSpace(static_cast<unsigned char>(s[k])); };
    for (size_t i = 0; i < s.size();) {
      size_t end = i;
      while (end < s.size() && !space(end)) ++end;
      out.append(s.substr(i, end - i));
      if (end == s.size()) break;
      out.push_back(' ');  // s is trimmed: a word follows the run
      for (i = end; space(i);) ++i;
    }
    return;
  }
  bool inSpace = false;
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    char32_t c = decodeRune(s, i);
    if (isUnicodeSpace(c)) {
      inSpace = true;
      continue;
    }
    if (inSpace) out.push_back(' ');
    inSpace = false;
    out.append(s.substr(start, i - start));
  }
}

}  // namespace

std::string className(const Node* n) {
  std::string out;
  appendCollapsed(n->attr("class"), out);
  return out;
}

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
