#include "platform/html/tree_image.h"

#include <new>

namespace platform::html {

TreeImage TreeImage::of(const Node* root, size_t expectedNodes) {
  TreeImage img;
  img.entries_.reserve(expectedNodes);
  uint32_t depth = 0;
  for (const Node* n = root; n;) {
    // An interned tag's name is the static text tagName gives: the same pointer, no compare.
    const std::string_view name = n->kind == NodeKind::Element && n->tag != Tag::Other ? tagName(n->tag) : "";
    const std::string_view data = n->data();
    const bool interned = !name.empty() && data.data() == name.data() && data.size() == name.size();
    const std::span<const Attribute> attrs = n->attrs();
    img.entries_.push_back(Entry{depth, static_cast<uint32_t>(attrs.size()), n->tag, n->kind, !interned});
    if (!interned) img.addText(data);
    img.attrs_.insert(img.attrs_.end(), attrs.begin(), attrs.end());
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

void TreeImage::addLongText(std::string_view text) {
  data_.push_back(Text{text.data(), kLongText});
  longTexts_.push_back(text);
}

Node* TreeImage::build(std::shared_ptr<Arena> source, Arena& into) const {
  into.adopt(std::move(source));
  Node* root = nullptr;
  Node* cur = nullptr;  // the node built last
  uint32_t curDepth = 0;
  size_t attr = 0, longText = 0;
  auto text = data_.begin();
  // Nodes and their attribute lists come from blocks taken from the arena, as the copy's do.
  constexpr size_t kBlock = 8 * 1024;
  char* block = nullptr;
  size_t left = 0;
  auto take = [&](size_t size) -> void* {
    if (size > kBlock / 4) return into.allocate(size, alignof(Node));
    if (size > left) {
      block = static_cast<char*>(into.allocate(kBlock, alignof(Node)));
      left = kBlock;
    }
    void* mem = block;
    block += size;
    left -= size;
    return mem;
  };
  for (const Entry& e : entries_) {
    // One level down: the first child of the node built last. Otherwise the node built last,
    // or its ancestor at this depth, is the previous sibling (each climb passes a node whose
    // subtree is complete, so the climbs add up to the number of nodes).
    Node* parent = nullptr;
    Node* prev = nullptr;
    if (cur && e.depth > curDepth) {
      parent = cur;
    } else if (cur) {
      prev = cur;
      for (uint32_t d = curDepth; d > e.depth; --d) prev = prev->parent;
      parent = prev->parent;
    }
    // The image keeps texts as the node does (a pointer and a 32-bit size), so they are
    // stored as they are; a long one keeps its whole view, as setDataView does.
    Text t{nullptr, 0};
    if (e.hasData) t = *text++;
    else if (const std::string_view name = tagName(e.tag); !name.empty()) t = Text{name.data(), static_cast<uint32_t>(name.size())};
    Node* n = new (take(sizeof(Node))) Node{.kind = e.kind,
                                            .ns = Namespace::HTML,
                                            .tag = e.tag,
                                            .parent = parent,
                                            .prev_ = prev,
                                            .dataChars_ = t.data,
                                            .dataSize_ = t.size};
    if (t.size == kLongText) [[unlikely]]
      n->setDataView(longTexts_[longText++]);
    if (e.nattrs) {
      const uint32_t cap = attrCapacityFor(e.nattrs);  // as reserveAttrs would have grown it
      AttrList* list = new (take(AttrList::bytesFor(cap))) AttrList{e.nattrs, cap};
      for (uint32_t i = 0; i < e.nattrs; ++i) new (&list->items()[i]) Attribute(attrs_[attr++]);
      n->attrs_ = list;
    }
    const Link<Node> linked = n;
    if (prev) {
      prev->nextSibling = linked;
      if (parent) parent->firstChild->prev_ = linked;  // the last child so far
    } else if (parent) {
      parent->firstChild = linked;
      n->prev_ = linked;
    } else {
      root = n;
    }
    cur = n;
    curDepth = e.depth;
  }
  return root;
}

}  // namespace platform::html
