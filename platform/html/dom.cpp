#include "platform/html/dom.h"

#include <cstring>
#include <new>

namespace platform::html {

// ---------------------------------------------------------------------------------------------
// Arena

namespace {
constexpr size_t kChunkSize = 64 * 1024;
}

Arena::Arena() = default;
Arena::~Arena() = default;

void* Arena::allocateInNewChunk(size_t size, size_t align) {
  // Large requests get a chunk of their own so the current chunk keeps its free space.
  const size_t chunk = size + align > kChunkSize / 4 ? size + align : kChunkSize;
  chunks_.emplace_back(new char[chunk]);
  allocated_ += chunk;
  char* base = chunks_.back().get();
  const size_t pad = (align - (reinterpret_cast<uintptr_t>(base) & (align - 1))) & (align - 1);
  if (chunk != kChunkSize) return base + pad;
  char* p = base + pad;
  cur_ = p + size;
  left_ = chunk - (pad + size);
  return p;
}

std::string_view Arena::copy(std::string_view s) {
  if (s.empty()) return {};
  char* p = static_cast<char*>(allocate(s.size(), 1));
  std::memcpy(p, s.data(), s.size());
  return {p, s.size()};
}

void Arena::adopt(std::shared_ptr<Arena> other) {
  if (other && other.get() != this) adopted_.push_back(std::move(other));
}

std::string_view Arena::keep(std::unique_ptr<std::string> text) {
  if (!text) return {};
  allocated_ += text->size();
  kept_.push_back(std::move(text));
  return *kept_.back();
}

// ---------------------------------------------------------------------------------------------
// Node

void Node::setData(std::string_view d) { data_ = arena->copy(d); }

void Node::rename(std::string_view newName) {
  Tag t = lookupTag(newName);
  data_ = t != Tag::Other ? tagName(t) : arena->copy(newName);
  tag = t;
}

void Node::rename(Tag t) {
  tag = t;
  data_ = tagName(t);
}

void Node::reserveAttrs(uint32_t n) {
  if (n <= attrCap_) return;
  uint32_t cap = attrCap_ ? attrCap_ * 2 : 4;
  while (cap < n) cap *= 2;
  auto* fresh = static_cast<Attribute*>(arena->allocate(sizeof(Attribute) * cap, alignof(Attribute)));
  for (uint32_t i = 0; i < nattrs_; ++i) new (&fresh[i]) Attribute(attrs_[i]);
  attrs_ = fresh;
  attrCap_ = cap;
}

void Node::setAttr(std::string_view key, std::string_view value) {
  if (Attribute* a = findAttr(key)) {
    a->value = arena->copy(value);
    return;
  }
  appendAttr(key, value);
}

void Node::appendAttr(std::string_view key, std::string_view value, AttrNamespace ans) {
  reserveAttrs(nattrs_ + 1);
  new (&attrs_[nattrs_]) Attribute{arena->copy(key), arena->copy(value), ans};
  ++nattrs_;
}

void Node::removeAttrAt(size_t i) {
  if (i >= nattrs_) return;
  for (size_t j = i + 1; j < nattrs_; ++j) attrs_[j - 1] = attrs_[j];
  --nattrs_;
}

bool Node::removeAttr(std::string_view key) {
  for (uint32_t i = 0; i < nattrs_; ++i) {
    if (attrs_[i].key == key) {
      removeAttrAt(i);
      return true;
    }
  }
  return false;
}

void Node::removeAllAttrs(std::string_view key) {
  uint32_t out = 0;
  for (uint32_t i = 0; i < nattrs_; ++i)
    if (attrs_[i].key != key) attrs_[out++] = attrs_[i];
  nattrs_ = out;
}

Node* Node::firstElementChild() const {
  for (Node* c = firstChild; c; c = c->nextSibling)
    if (c->isElement()) return c;
  return nullptr;
}

Node* Node::lastElementChild() const {
  for (Node* c = lastChild; c; c = c->prevSibling)
    if (c->isElement()) return c;
  return nullptr;
}

Node* Node::nextElementSibling() const {
  for (Node* c = nextSibling; c; c = c->nextSibling)
    if (c->isElement()) return c;
  return nullptr;
}

Node* Node::prevElementSibling() const {
  for (Node* c = prevSibling; c; c = c->prevSibling)
    if (c->isElement()) return c;
  return nullptr;
}

size_t Node::childElementCount() const {
  size_t n = 0;
  for (Node* c = firstChild; c; c = c->nextSibling)
    if (c->isElement()) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Creation

Node* createDocument(Arena& a) { return a.newNode(NodeKind::Document); }

Node* createElement(Arena& a, std::string_view name, Namespace ns) {
  Node* n = a.newNode(NodeKind::Element);
  n->ns = ns;
  n->rename(name);
  return n;
}

Node* createElement(Arena& a, Tag tag) {
  Node* n = a.newNode(NodeKind::Element);
  n->rename(tag);
  return n;
}

Node* createText(Arena& a, std::string_view data) {
  Node* n = a.newNode(NodeKind::Text);
  n->data_ = a.copy(data);
  return n;
}

Node* createComment(Arena& a, std::string_view data) {
  Node* n = a.newNode(NodeKind::Comment);
  n->data_ = a.copy(data);
  return n;
}

Node* createDoctype(Arena& a, std::string_view name) {
  Node* n = a.newNode(NodeKind::Doctype);
  n->data_ = a.copy(name);
  return n;
}

// ---------------------------------------------------------------------------------------------
// Mutation

void detach(Node* n) {
  Node* p = n->parent;
  if (!p) {
    n->prevSibling = n->nextSibling = nullptr;
    return;
  }
  if (n->prevSibling) n->prevSibling->nextSibling = n->nextSibling;
  else p->firstChild = n->nextSibling;
  if (n->nextSibling) n->nextSibling->prevSibling = n->prevSibling;
  else p->lastChild = n->prevSibling;
  n->parent = n->prevSibling = n->nextSibling = nullptr;
}

void appendChild(Node* parent, Node* child) { insertBefore(parent, child, nullptr); }

void insertBefore(Node* parent, Node* child, Node* ref) {
  if (child == ref) return;
  detach(child);
  child->parent = parent;
  if (ref) {
    child->nextSibling = ref;
    child->prevSibling = ref->prevSibling;
    if (ref->prevSibling) ref->prevSibling->nextSibling = child;
    else parent->firstChild = child;
    ref->prevSibling = child;
  } else {
    child->prevSibling = parent->lastChild;
    if (parent->lastChild) parent->lastChild->nextSibling = child;
    else parent->firstChild = child;
    parent->lastChild = child;
  }
}

void replaceChild(Node* parent, Node* newChild, Node* oldChild) {
  if (newChild == oldChild) return;
  insertBefore(parent, newChild, oldChild);
  detach(oldChild);
}

void moveChildren(Node* from, Node* to) {
  while (Node* c = from->firstChild) appendChild(to, c);
}

// ---------------------------------------------------------------------------------------------
// Reading

void appendTextContent(const Node* n, std::string& out) {
  for (const Node* c = n; c; c = nextInTree(c, n))
    if (c->isText()) out.append(c->data_);
}

std::string textContent(const Node* n) {
  std::string out;
  appendTextContent(n, out);
  return out;
}

std::vector<Node*> getElementsByTag(const Node* n, Tag tag) {
  std::vector<Node*> out;
  for (const Node* c = nextInTree(n, n); c; c = nextInTree(c, n))
    if (c->kind == NodeKind::Element && c->tag == tag) out.push_back(const_cast<Node*>(c));
  return out;
}

std::vector<Node*> getElementsByName(const Node* n, std::string_view name) {
  Tag t = lookupTag(name);
  if (t != Tag::Other) return getElementsByTag(n, t);
  std::vector<Node*> out;
  for (const Node* c = nextInTree(n, n); c; c = nextInTree(c, n))
    if (c->kind == NodeKind::Element && c->data_ == name) out.push_back(const_cast<Node*>(c));
  return out;
}

Node* firstElementByTag(const Node* n, Tag tag) {
  for (const Node* c = nextInTree(n, n); c; c = nextInTree(c, n))
    if (c->kind == NodeKind::Element && c->tag == tag) return const_cast<Node*>(c);
  return nullptr;
}

size_t countElements(const Node* n) {
  size_t count = 0;
  for (const Node* c = n; c; c = nextInTree(c, n))
    if (c->isElement()) ++count;
  return count;
}

// ---------------------------------------------------------------------------------------------
// Copying

namespace {
// Each copy gets its node and its attribute list from one allocation, written once with its
// links already in place: a copy is made for every node of the page on every pass.
static_assert(sizeof(Node) % alignof(Node) == 0 && sizeof(Attribute) % alignof(Node) == 0 &&
              alignof(Attribute) <= alignof(Node));

// Hands out node-aligned storage from blocks taken from the arena, so that the per-node
// bookkeeping stays in registers. A block's unused tail is at most one node's storage.
class CopyStorage {
 public:
  explicit CopyStorage(Arena& into) : into_(into) {}
  void* take(size_t size) {
    if (size > left_) {
      if (size > kBlock / 4) return into_.allocate(size, alignof(Node));
      cur_ = static_cast<char*>(into_.allocate(kBlock, alignof(Node)));
      left_ = kBlock;
    }
    char* p = cur_;
    cur_ += size;
    left_ -= size;
    return p;
  }

 private:
  static constexpr size_t kBlock = 8 * 1024;
  Arena& into_;
  char* cur_ = nullptr;
  size_t left_ = 0;
};

// `kShareStrings`: names, texts and attribute values stay where the source keeps them.
// Inlined into the walk below: a call per node costs as much as the rest of the copy.
template <bool kShareStrings>
[[gnu::always_inline]] inline Node* copyNode(const Node* src, Arena& into, CopyStorage& storage, Node* parent, Node* prev) {
  const uint32_t count = src->nattrs_;
  // The capacity reserveAttrs would choose.
  uint32_t cap = 0;
  if (count) {
    cap = 4;
    while (cap < count) cap *= 2;
  }
  void* mem = storage.take(sizeof(Node) + sizeof(Attribute) * cap);
  Attribute* attrs = count ? reinterpret_cast<Attribute*>(static_cast<char*>(mem) + sizeof(Node)) : nullptr;
  std::string_view data = src->data_;
  // Interned tag names are static; everything else is copied into the new arena unless shared.
  if (!kShareStrings && !(src->kind == NodeKind::Element && src->tag != Tag::Other)) data = into.copy(data);
  Node* n = new (mem) Node{.kind = src->kind,
                           .ns = Namespace::HTML,
                           .tag = src->tag,
                           .parent = parent,
                           .prevSibling = prev,
                           .arena = &into,
                           .data_ = data,
                           .attrs_ = attrs,
                           .nattrs_ = count,
                           .attrCap_ = cap};
  for (uint32_t i = 0; i < count; ++i) {
    const Attribute& a = src->attrs_[i];
    if (kShareStrings) new (&attrs[i]) Attribute(a);
    else new (&attrs[i]) Attribute{into.copy(a.key), into.copy(a.value), a.ns};
  }
  return n;
}

template <bool kShareStrings>
Node* copyTree(const Node* src, Arena& into) {
  CopyStorage storage(into);
  Node* root = copyNode<kShareStrings>(src, into, storage, nullptr, nullptr);
  // Walk the source in document order, keeping the copy's current node in step. Each copy
  // is linked in as the last child of its parent directly (it is new: nothing to detach).
  const Node* s = src;
  Node* d = root;
  while (true) {
    const Node* next;
    Node* parent;
    Node* prev;
    if (s->firstChild) {
      next = s->firstChild;
      parent = d;
      prev = nullptr;
    } else {
      while (s != src && !s->nextSibling) {
        s = s->parent;
        d = d->parent;
      }
      if (s == src) break;
      next = s->nextSibling;
      parent = d->parent;
      prev = d;
    }
    Node* c = copyNode<kShareStrings>(next, into, storage, parent, prev);
    if (prev) prev->nextSibling = c;
    else parent->firstChild = c;
    parent->lastChild = c;
    s = next;
    d = c;
  }
  return root;
}

}  // namespace

Node* deepCopy(const Node* src, Arena& into) { return copyTree<false>(src, into); }

Node* deepCopySharingStrings(const Node* src, std::shared_ptr<Arena> source, Arena& into) {
  into.adopt(std::move(source));
  return copyTree<true>(src, into);
}

}  // namespace platform::html
