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

Node* Arena::newNode(NodeKind kind) {
  void* mem = allocate(sizeof(Node), alignof(Node));
  Node* n = new (mem) Node();
  n->kind = kind;
  n->arena = this;
  return n;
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

const Attribute* Node::findAttr(std::string_view key) const {
  for (uint32_t i = 0; i < nattrs_; ++i)
    if (attrs_[i].key == key) return &attrs_[i];
  return nullptr;
}

Attribute* Node::findAttr(std::string_view key) {
  for (uint32_t i = 0; i < nattrs_; ++i)
    if (attrs_[i].key == key) return &attrs_[i];
  return nullptr;
}

std::string_view Node::attr(std::string_view key) const {
  const Attribute* a = findAttr(key);
  return a ? a->value : std::string_view();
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

const Node* nextInTree(const Node* n, const Node* root) {
  if (n->firstChild) return n->firstChild;
  while (n && n != root) {
    if (n->nextSibling) return n->nextSibling;
    n = n->parent;
  }
  return nullptr;
}

Node* nextInTree(Node* n, const Node* root) {
  return const_cast<Node*>(nextInTree(static_cast<const Node*>(n), root));
}

Node* nextSkippingChildren(Node* n, const Node* root) {
  while (n && n != root) {
    if (n->nextSibling) return n->nextSibling;
    n = n->parent;
  }
  return nullptr;
}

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
// `shareStrings`: names, texts and attribute values stay where the source keeps them.
Node* copyNode(const Node* src, Arena& into, bool shareStrings) {
  // As Arena::newNode, inline: a copy is made for every node of the page on every pass.
  Node* n = new (into.allocate(sizeof(Node), alignof(Node))) Node();
  n->kind = src->kind;
  n->arena = &into;
  n->tag = src->tag;
  n->ns = Namespace::HTML;
  // Interned tag names are static; everything else is copied into the new arena.
  const bool interned = src->kind == NodeKind::Element && src->tag != Tag::Other;
  n->data_ = (interned || shareStrings) ? src->data_ : into.copy(src->data_);
  if (const uint32_t count = src->nattrs_) {
    // The capacity reserveAttrs would choose, allocated once.
    uint32_t cap = 4;
    while (cap < count) cap *= 2;
    auto* attrs = static_cast<Attribute*>(into.allocate(sizeof(Attribute) * cap, alignof(Attribute)));
    for (uint32_t i = 0; i < count; ++i) {
      const Attribute& a = src->attrs_[i];
      if (shareStrings) new (&attrs[i]) Attribute{a.key, a.value, a.ns};
      else new (&attrs[i]) Attribute{into.copy(a.key), into.copy(a.value), a.ns};
    }
    n->attrs_ = attrs;
    n->attrCap_ = cap;
    n->nattrs_ = count;
  }
  return n;
}

Node* copyTree(const Node* src, Arena& into, bool shareStrings) {
  Node* root = copyNode(src, into, shareStrings);
  // Walk the source in document order, keeping the copy's current node in step. Each copy
  // is linked in as the last child of its parent directly (it is new: nothing to detach).
  const Node* s = src;
  Node* d = root;
  while (true) {
    if (s->firstChild) {
      s = s->firstChild;
      Node* c = copyNode(s, into, shareStrings);
      c->parent = d;
      d->firstChild = d->lastChild = c;
      d = c;
      continue;
    }
    while (s != src && !s->nextSibling) {
      s = s->parent;
      d = d->parent;
    }
    if (s == src) break;
    s = s->nextSibling;
    Node* c = copyNode(s, into, shareStrings);
    c->parent = d->parent;
    c->prevSibling = d;
    d->nextSibling = c;
    d->parent->lastChild = c;
    d = c;
  }
  return root;
}

}  // namespace

Node* deepCopy(const Node* src, Arena& into) { return copyTree(src, into, false); }

Node* deepCopySharingStrings(const Node* src, std::shared_ptr<Arena> source, Arena& into) {
  into.adopt(std::move(source));
  return copyTree(src, into, true);
}

}  // namespace platform::html
