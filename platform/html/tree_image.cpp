#include "platform/html/tree_image.h"

#include <limits>
#include <new>

namespace platform::html {

TreeImage TreeImage::of(const Node* root) {
  TreeImage img;
  // Sized first: growing by doubling would hold half as much again while it moves.
  size_t nodes = 0, data = 0, attrs = 0;
  for (const Node* n = root; n; n = nextInTree(n, root)) {
    ++nodes;
    data += !(n->kind == NodeKind::Element && n->tag != Tag::Other);
    attrs += n->nattrs_;
  }
  img.entries_.reserve(nodes);
  img.data_.reserve(data);
  img.attrs_.reserve(attrs);
  uint32_t depth = 0;
  for (const Node* n = root; n;) {
    const bool interned = n->kind == NodeKind::Element && n->tag != Tag::Other && n->data_ == tagName(n->tag);
    img.entries_.push_back(Entry{depth, n->nattrs_, n->tag, n->kind, !interned});
    if (!interned) img.data_.push_back(n->data_);
    img.attrs_.insert(img.attrs_.end(), n->attrs_, n->attrs_ + n->nattrs_);
    // Next node in document order, keeping the depth in step.
    if (n->firstChild) {
      n = n->firstChild;
      ++depth;
      continue;
    }
    while (n != root && !n->nextSibling) {
      n = n->parent;
      --depth;
    }
    n = n == root ? nullptr : n->nextSibling;
  }
  return img;
}

Node* TreeImage::build(std::shared_ptr<Arena> source, Arena& into) const {
  into.adopt(std::move(source));
  // The last node built at each depth: the parent of the next node one level down, and the
  // previous sibling of the next node at the same depth.
  std::vector<Node*> last;
  size_t data = 0, attr = 0;
  Node* root = nullptr;
  for (const Entry& e : entries_) {
    uint32_t cap = 0;  // the capacity reserveAttrs would choose
    if (e.nattrs) {
      cap = 4;
      while (cap < e.nattrs) cap *= 2;
    }
    void* mem = into.allocate(sizeof(Node) + sizeof(Attribute) * cap, alignof(Node));
    Attribute* attrs = e.nattrs ? reinterpret_cast<Attribute*>(static_cast<char*>(mem) + sizeof(Node)) : nullptr;
    Node* parent = e.depth ? last[e.depth - 1] : nullptr;
    // A node still remembered at this depth is the previous sibling: a node one level up
    // since then would have cut it from the list.
    Node* prev = e.depth && e.depth < last.size() ? last[e.depth] : nullptr;
    Node* n = new (mem) Node{.kind = e.kind,
                             .ns = Namespace::HTML,
                             .tag = e.tag,
                             .parent = parent,
                             .prevSibling = prev,
                             .arena = &into,
                             .data_ = e.hasData ? data_[data++] : tagName(e.tag),
                             .attrs_ = attrs,
                             .nattrs_ = e.nattrs,
                             .attrCap_ = cap};
    for (uint32_t i = 0; i < e.nattrs; ++i) new (&attrs[i]) Attribute(attrs_[attr++]);
    if (parent) {
      if (prev) prev->nextSibling = n;
      else parent->firstChild = n;
      parent->lastChild = n;
    } else {
      root = n;
    }
    if (e.depth < last.size()) last.resize(e.depth + 1);
    else last.push_back(n);
    last[e.depth] = n;
  }
  return root;
}

}  // namespace platform::html
