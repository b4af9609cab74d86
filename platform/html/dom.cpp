#include "platform/html/dom.h"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>
#include <cstring>
#include <new>

#include "platform/html/copy_storage.h"

namespace platform::html {

// ---------------------------------------------------------------------------------------------
// Arena

namespace {
// A normal chunk begins with its owner; allocations start after it.
constexpr size_t kChunkHeader = 16;
// Chunks come in slabs of 1, 2, 4, ... up to this many: each mapping costs system calls and
// an entry in the kernel's map, so a large tree takes few of them, and a small one little.
constexpr size_t kMaxSlabChunks = 32;
constexpr size_t kSlabSizes = 6;  // 1, 2, 4, 8, 16 and 32 chunks
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The number of chunks in an arena's i-th slab.
size_t slabChunks(size_t i) { return size_t{1} << std::min<size_t>(i, kSlabSizes - 1); }
static_assert(size_t{1} << (kSlabSizes - 1) == kMaxSlabChunks);

// Slabs an arena gives back serve the next arenas. A program that extracts page after
// page in one process (the batch workers, the library) then reuses its mapped blocks,
// already faulted in, instead of mapping new ones for each page.
class SlabPool {
 public:
  // A slab of 2^k chunks, or nullptr when none is free.
  void* take(size_t k) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_[k].empty()) return nullptr;
    void* slab = free_[k].back();
    free_[k].pop_back();
    bytes_ -= (size_t{1} << k) * Arena::kChunkSize;
    return slab;
  }
  // False when the pool is full: the caller frees the slab.
  bool give(void* slab, size_t k) {
    if (kAddressSanitizer) return false;  // let it see a use of a tree that is gone
    const size_t bytes = (size_t{1} << k) * Arena::kChunkSize;
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes_ + bytes > kMaxPooledBytes || free_[k].size() == free_[k].capacity()) return false;
    free_[k].push_back(slab);
    bytes_ += bytes;
    return true;
  }
  SlabPool() {
    for (auto& list : free_) list.reserve(kMaxPooledBytes / Arena::kChunkSize);
  }

 private:
  // Enough for the trees of a few large pages; what a hostile page used beyond that goes
  // back to the system.
  static constexpr size_t kMaxPooledBytes = 32 * 1024 * 1024;
  std::mutex mutex_;
  std::array<std::vector<void*>, kSlabSizes> free_;
  size_t bytes_ = 0;
};

// Never destroyed: arenas may outlive static destruction (a detached thread, an exit path).
SlabPool& slabPool() {
  static SlabPool* pool = new SlabPool;
  return *pool;
}

size_t log2Chunks(size_t chunks) { return static_cast<size_t>(std::countr_zero(chunks)); }
}  // namespace

Arena::Arena() = default;

Arena::~Arena() {
  for (size_t i = 0; i < slabs_.size(); ++i) {
    const size_t chunks = slabChunks(i);
    if (!slabPool().give(slabs_[i], log2Chunks(chunks))) unmapLinkable(slabs_[i], chunks * kChunkSize);
  }
  for (const Mapping& m : largeChunks_) unmapLinkable(m.at, m.bytes);
}

void* Arena::allocateInNewChunk(size_t size, size_t align) {
  // Large requests get a chunk of their own so the current chunk keeps its free space.
  if (size + align > kChunkSize / 4) {
    largeChunks_.reserve(largeChunks_.size() + 1);
    void* chunk = mapLinkable(size, align);
    largeChunks_.push_back({chunk, size});
    allocated_ += size;
    return chunk;
  }
  if (slabLeft_ == 0) {
    const size_t chunks = slabChunks(slabs_.size());
    slabs_.reserve(slabs_.size() + 1);
    slabNext_ = static_cast<char*>(slabPool().take(log2Chunks(chunks)));
    if (!slabNext_) slabNext_ = static_cast<char*>(mapLinkable(chunks * kChunkSize, kChunkSize));
    slabs_.push_back(slabNext_);
    slabLeft_ = chunks;
  }
  char* base = slabNext_;
  slabNext_ += kChunkSize;
  --slabLeft_;
  allocated_ += kChunkSize;
  *reinterpret_cast<Arena**>(base) = this;
  cur_ = base + kChunkHeader;
  left_ = kChunkSize - kChunkHeader;
  return allocate(size, align);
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

void Node::setData(std::string_view d) { setDataView(arena()->copy(d)); }

void Node::setLongData(std::string_view d) {
  void* view = arena()->allocate(sizeof(std::string_view), alignof(std::string_view));
  dataChars_ = reinterpret_cast<const char*>(new (view) std::string_view(d));
  dataSize_ = kLongText;
}

void Node::rename(std::string_view newName) {
  Tag t = lookupTag(newName);
  setDataView(t != Tag::Other ? tagName(t) : arena()->copy(newName));
  tag = t;
}

void Node::rename(Tag t) {
  tag = t;
  setDataView(tagName(t));
}

// Aligned for the attributes that follow the header, not just for the header itself.
AttrList* newAttrList(Arena& a, uint32_t capacity) {
  return new (a.allocate(AttrList::bytesFor(capacity), alignof(Attribute))) AttrList{0, capacity};
}

uint32_t attrCapacityFor(uint32_t count) {
  if (count == 0) return 0;
  uint32_t cap = 4;
  while (cap < count) cap *= 2;
  return cap;
}

void Node::copySharedAttrs() {
  const AttrList* from = attrs_;
  AttrList* fresh = newAttrList(*arena(), from->capacity);
  for (uint32_t i = 0; i < from->count; ++i) new (&fresh->items()[i]) Attribute(from->items()[i]);
  fresh->count = from->count;
  attrs_ = fresh;
}

void Node::shareAttrsOf(const Node* src) {
  AttrList* list = src->attrs_;
  if (list) list->shared = 1;
  attrs_ = list;
}

void Node::reserveAttrs(uint32_t n) {
  ownAttrs();
  const uint32_t have = attrCapacity();
  if (n <= have) return;
  uint32_t cap = have ? have * 2 : 4;
  while (cap < n) cap *= 2;
  AttrList* fresh = newAttrList(*arena(), cap);
  if (attrs_) {
    for (uint32_t i = 0; i < attrs_->count; ++i) new (&fresh->items()[i]) Attribute(attrs_->items()[i]);
    fresh->count = attrs_->count;
  }
  attrs_ = fresh;
}

void Node::setAttr(std::string_view key, std::string_view value) {
  for (Attribute& a : editAttrs()) {
    if (a.key == key) {
      a.value = arena()->copy(value);
      return;
    }
  }
  appendAttr(key, value);
}

void Node::appendAttr(std::string_view key, std::string_view value, AttrNamespace ans) {
  reserveAttrs(attrCount() + 1);
  Arena& a = *arena();
  new (&attrs_->items()[attrs_->count]) Attribute{a.copy(key), a.copy(value), ans};
  ++attrs_->count;
}

void Node::removeAttrAt(size_t i) {
  std::span<Attribute> list = editAttrs();
  if (i >= list.size()) return;
  for (size_t j = i + 1; j < list.size(); ++j) list[j - 1] = list[j];
  --attrs_->count;
}

bool Node::removeAttr(std::string_view key) {
  std::span<const Attribute> list = attrs();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].key == key) {
      removeAttrAt(i);
      return true;
    }
  }
  return false;
}

void Node::removeAllAttrs(std::string_view key) {
  if (!attrs_) return;
  std::span<Attribute> list = editAttrs();
  uint32_t out = 0;
  for (const Attribute& a : list)
    if (a.key != key) list[out++] = a;
  attrs_->count = out;
}

Node* Node::lastElementChild() const {
  for (Node* c = lastChild(); c; c = c->prevSibling())
    if (c->isElement()) return c;
  return nullptr;
}

Node* Node::prevElementSibling() const {
  for (Node* c = prevSibling(); c; c = c->prevSibling())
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
  n->setDataView(a.copy(data));
  return n;
}

Node* createComment(Arena& a, std::string_view data) {
  Node* n = a.newNode(NodeKind::Comment);
  n->setDataView(a.copy(data));
  return n;
}

Node* createDoctype(Arena& a, std::string_view name) {
  Node* n = a.newNode(NodeKind::Doctype);
  n->setDataView(a.copy(name));
  return n;
}

// ---------------------------------------------------------------------------------------------
// Mutation

// Links kept in step: the first child's prev_ is the last child (see Node::lastChild).
void detach(Node* n) {
  Node* p = n->parent;
  if (!p) {
    n->prev_ = n->nextSibling = nullptr;
    return;
  }
  Node* first = p->firstChild;
  Node* last = first->prev_;
  if (n == first) {
    p->firstChild = n->nextSibling;
    if (n->nextSibling) n->nextSibling->prev_ = first->prev_;  // the last child
  } else {
    n->prev_->nextSibling = n->nextSibling;
    if (n == last) first->prev_ = n->prev_;
    else n->nextSibling->prev_ = n->prev_;
  }
  n->parent = n->prev_ = n->nextSibling = nullptr;
}

void appendChild(Node* parent, Node* child) { insertBefore(parent, child, nullptr); }

void insertBefore(Node* parent, Node* child, Node* ref) {
  if (child == ref) return;
  detach(child);
  // Links are copied as they are where they can be, and the child encoded once.
  const Link<Node> linked = child;
  child->parent = parent;
  Node* first = parent->firstChild;
  if (ref) {
    child->nextSibling = ref;
    child->prev_ = ref->prev_;
    if (ref == first) parent->firstChild = linked;
    else ref->prev_->nextSibling = linked;
    ref->prev_ = linked;
  } else if (first) {
    child->prev_ = first->prev_;
    first->prev_->nextSibling = linked;
    first->prev_ = linked;
  } else {
    parent->firstChild = linked;
    child->prev_ = linked;
  }
}

void replaceChild(Node* parent, Node* newChild, Node* oldChild) {
  if (newChild == oldChild) return;
  detach(newChild);
  // newChild takes over oldChild's links as they are.
  const Link<Node> linked = newChild;
  Node* first = parent->firstChild;
  Node* next = oldChild->nextSibling;
  newChild->parent = parent;
  newChild->nextSibling = oldChild->nextSibling;
  newChild->prev_ = oldChild == first && !next ? linked : oldChild->prev_;
  if (oldChild == first) parent->firstChild = linked;
  else oldChild->prev_->nextSibling = linked;
  if (next) next->prev_ = linked;
  else if (oldChild != first) first->prev_ = linked;  // the last child
  oldChild->parent = oldChild->prev_ = oldChild->nextSibling = nullptr;
}

void moveChildren(Node* from, Node* to) {
  while (Node* c = from->firstChild) appendChild(to, c);
}

// ---------------------------------------------------------------------------------------------
// Reading

void appendTextContent(const Node* n, std::string& out) {
  for (const Node* c = n; c; c = nextInTree(c, n))
    if (c->isText()) out.append(c->data());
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
    if (c->kind == NodeKind::Element && c->data() == name) out.push_back(const_cast<Node*>(c));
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
// Each copy gets its node and its attribute list from blocks of the arena, written once with
// its links already in place: a copy is made for every node of the page on every pass.
static_assert(sizeof(Node) % alignof(Node) == 0 && sizeof(Attribute) % alignof(Node) == 0 &&
              sizeof(AttrList) % alignof(Node) == 0 && alignof(Attribute) <= alignof(Node));

// `kShareStrings`: names, texts and attribute values stay where the source keeps them.
// Inlined into the walk below: a call per node costs as much as the rest of the copy.
template <bool kShareStrings>
[[gnu::always_inline]] inline Node* copyNode(const Node* src, Arena& into, CopyStorage& storage, Node* parent, Node* prev) {
  // Interned tag names are static, and shared strings stay where they are: the data is taken
  // as the source holds it (a long text's view too, in the arena the copy keeps alive).
  // Everything else is copied into the new arena.
  Node* n = new (storage.take(sizeof(Node))) Node{.kind = src->kind,
                                                  .ns = Namespace::HTML,
                                                  .tag = src->tag,
                                                  .parent = parent,
                                                  .prev_ = prev,
                                                  .dataChars_ = src->dataChars_,
                                                  .dataSize_ = src->dataSize_};
  if (!kShareStrings && !(src->kind == NodeKind::Element && src->tag != Tag::Other)) n->setDataView(into.copy(src->data()));
  const uint32_t count = src->attrCount();
  if (count) {
    const uint32_t cap = attrCapacityFor(count);
    AttrList* list = new (storage.take(AttrList::bytesFor(cap))) AttrList{count, cap};
    const Attribute* from = src->attrs_->items();
    Attribute* to = list->items();
    for (uint32_t i = 0; i < count; ++i) {
      if (kShareStrings) new (&to[i]) Attribute(from[i]);
      else new (&to[i]) Attribute{into.copy(from[i].key), into.copy(from[i].value), from[i].ns};
    }
    n->attrs_ = list;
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
    const Link<Node> linked = c;
    if (prev) {
      prev->nextSibling = linked;
      parent->firstChild->prev_ = linked;  // the last child so far
    } else {
      parent->firstChild = linked;
      c->prev_ = linked;
    }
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
