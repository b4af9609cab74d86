// Small helpers for engine tests: a parsed page and lookups in it.
#pragma once

#include <string>
#include <string_view>

#include "lucidra/parser.h"
#include "platform/html/dom.h"
#include "platform/html/parser.h"
#include "platform/html/serializer.h"

namespace lucidra::testing {

struct Page {
  platform::html::Document doc;

  explicit Page(std::string_view html) : doc(platform::html::parseDocument(html)) {}

  Node* root() const { return doc.root; }
  Node* body() const { return platform::html::firstElementByTag(doc.root, Tag::Body); }
  // The first element whose id is `id`.
  Node* byId(std::string_view id) const {
    for (Node* n = doc.root; n; n = platform::html::nextInTree(n, doc.root))
      if (n->isElement() && n->attr("id") == id) return n;
    return nullptr;
  }
  std::string bodyHTML() const { return platform::html::innerHTML(body()); }
};

// A chain of `depth` nested elements below a fresh document; returns the innermost one.
inline Node* nestedChain(platform::html::Arena& arena, Node* top, Tag tag, size_t depth) {
  Node* cur = top;
  for (size_t i = 0; i < depth; ++i) {
    Node* child = platform::html::createElement(arena, tag);
    platform::html::appendChild(cur, child);
    cur = child;
  }
  return cur;
}

}  // namespace lucidra::testing
