// The document tree: nodes with parent / first / last / prev / next links, owned by an Arena.
//
// A node never frees its storage on its own: detached subtrees stay valid while their arena
// lives, which is what the engine relies on when it moves nodes between containers and keeps
// the containers of earlier passes. Every walk over a tree is iterative (trees may nest a
// million levels deep).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html/link_space.h"
#include "platform/html/tags.h"

namespace platform::html {

enum class NodeKind : uint8_t { Document, Element, Text, Comment, Doctype };
enum class Namespace : uint8_t { HTML, SVG, MathML };
enum class AttrNamespace : uint8_t { None, XLink, XML, XMLNS };

struct Node;

// Bump allocator for nodes, attribute arrays and strings. Freed all at once.
//
// Its normal chunks are aligned to their size and begin with the owning arena, so a node
// finds its arena from its own address instead of holding a pointer to it (nodes always
// come from normal chunks: they are far below the size that gets a chunk of its own).
// All its memory, normal chunks and large ones, is mapped where links reach it.
class Arena {
 public:
  static constexpr size_t kChunkSize = 64 * 1024;
  // The arena whose normal chunk holds p.
  static Arena* ownerOf(const void* p) {
    const uintptr_t chunk = reinterpret_cast<uintptr_t>(p) & ~uintptr_t{kChunkSize - 1};
    return *reinterpret_cast<Arena* const*>(chunk);
  }

  Arena();
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* allocate(size_t size, size_t align) {
    // The common case inline: room left in the current chunk.
    const size_t pad = (align - (reinterpret_cast<uintptr_t>(cur_) & (align - 1))) & (align - 1);
    if (cur_ == nullptr || pad + size > left_) return allocateInNewChunk(size, align);
    char* p = cur_ + pad;
    cur_ = p + size;
    left_ -= pad + size;
    return p;
  }
  std::string_view copy(std::string_view s);
  Node* newNode(NodeKind kind);  // inline, below Node: the parser makes one per element and text

  // Keeps another arena alive as long as this one: needed when nodes of `other` are
  // moved into a tree owned by this arena.
  void adopt(std::shared_ptr<Arena> other);
  // Keeps a text alive as long as this one, so that nodes may point into it instead of
  // holding copies (the parser keeps the page's text this way). Returns a view of it.
  std::string_view keep(std::unique_ptr<std::string> text);

  size_t bytesAllocated() const { return allocated_; }

 private:
  void* allocateInNewChunk(size_t size, size_t align);
  struct Mapping {
    void* at;
    size_t bytes;
  };
  std::vector<void*> slabs_;  // runs of normal chunks, mapped together
  char* slabNext_ = nullptr;   // the next unused chunk of the last slab
  size_t slabLeft_ = 0;        // chunks left in it
  std::vector<Mapping> largeChunks_;  // one large request each
  char* cur_ = nullptr;
  size_t left_ = 0;
  size_t allocated_ = 0;
  std::vector<std::shared_ptr<Arena>> adopted_;
  std::vector<std::unique_ptr<std::string>> kept_;
};

struct Attribute {
  std::string_view key;    // lower case for HTML attributes (as the parser produced it)
  std::string_view value;
  AttrNamespace ns = AttrNamespace::None;
};

// The attributes of an element: this header, then `capacity` attributes in the same
// allocation. Most elements have none, and hold no list at all.
struct AttrList {
  uint32_t count = 0;
  uint32_t capacity : 31 = 0;
  // Set once a second element holds the list (the parser's clones of a formatting
  // element hold their source's): an element copies a shared list before changing it.
  uint32_t shared : 1 = 0;
  Attribute* items() { return reinterpret_cast<Attribute*>(this + 1); }
  const Attribute* items() const { return reinterpret_cast<const Attribute*>(this + 1); }
  static size_t bytesFor(uint32_t capacity) { return sizeof(AttrList) + sizeof(Attribute) * capacity; }
};
static_assert(sizeof(AttrList) % alignof(Attribute) == 0);
// An empty list with room for `capacity` attributes.
AttrList* newAttrList(Arena& a, uint32_t capacity);
// The capacity a list grown one attribute at a time has when it holds `count`.
uint32_t attrCapacityFor(uint32_t count);

struct Node {
  NodeKind kind = NodeKind::Element;
  Namespace ns = Namespace::HTML;
  Tag tag = Tag::Other;  // elements only; derived from the name
  // Bookkeeping of the HTML parser while it builds the tree (which of its lists hold the
  // element); zero once parsing has finished. Occupies what would be padding.
  uint32_t parserSlot_ = 0;

  // 32-bit links (see link_space.h): they read and assign like Node pointers.
  Link<Node> parent{};
  Link<Node> firstChild{};
  Link<Node> nextSibling{};
  // The first child's previous link holds its parent's last child, so no node needs a link
  // of its own to its last child: the last child's next link is null, and no other is.
  Node* lastChild() const {
    Node* first = firstChild;
    return first ? first->prev_.get() : nullptr;
  }
  Node* prevSibling() const {
    Node* prev = prev_;
    return prev && prev->nextSibling.raw() != 0 ? prev : nullptr;
  }

  Arena* arena() const { return Arena::ownerOf(this); }  // owner of this node's storage

  // ---- kind tests ----
  bool isElement() const { return kind == NodeKind::Element; }
  bool isText() const { return kind == NodeKind::Text; }
  bool isComment() const { return kind == NodeKind::Comment; }
  bool isDocument() const { return kind == NodeKind::Document; }
  bool isDoctype() const { return kind == NodeKind::Doctype; }
  // An element with this tag (any namespace).
  bool is(Tag t) const { return kind == NodeKind::Element && tag == t; }
  // An element with exactly this name (use for names that are not interned).
  bool isNamed(std::string_view n) const { return kind == NodeKind::Element && data() == n; }

  // ---- data ----
  // Element: the tag name. Text / comment: the characters. Doctype: the doctype name.
  std::string_view data() const {
    if (dataSize_ == kLongText) [[unlikely]]
      return longData();
    return {dataChars_, dataSize_};
  }
  std::string_view name() const { return data(); }
  // A copy of d in the node's arena becomes its data.
  void setData(std::string_view d);
  // The node's data becomes d itself, which must outlive the node's arena (or be kept alive
  // by it).
  void setDataView(std::string_view d) {
    if (d.size() >= kLongText) [[unlikely]]
      return setLongData(d);
    dataChars_ = d.data();
    dataSize_ = static_cast<uint32_t>(d.size());
  }
  // Element only: a new tag name (attributes, children and position stay).
  void rename(std::string_view newName);
  void rename(Tag t);

  // ---- attributes (lookups take the first attribute with the key, any namespace) ----
  // The attributes to change in place (the list becomes the element's own first).
  std::span<Attribute> editAttrs() {
    ownAttrs();
    return attrs_ ? std::span<Attribute>{attrs_->items(), attrs_->count} : std::span<Attribute>{};
  }
  std::span<const Attribute> attrs() const {
    return attrs_ ? std::span<const Attribute>{attrs_->items(), attrs_->count} : std::span<const Attribute>{};
  }
  uint32_t attrCount() const { return attrs_ ? attrs_->count : 0; }
  uint32_t attrCapacity() const { return attrs_ ? attrs_->capacity : 0; }
  // Inline: lookups with a literal key then compare against a known length.
  const Attribute* findAttr(std::string_view key) const {
    if (!attrs_) return nullptr;
    const Attribute* a = attrs_->items();
    for (uint32_t i = 0, n = attrs_->count; i < n; ++i)
      if (a[i].key == key) return &a[i];
    return nullptr;
  }
  std::string_view attr(std::string_view key) const {  // "" when missing
    const Attribute* a = findAttr(key);
    return a ? a->value : std::string_view();
  }
  bool hasAttr(std::string_view key) const { return findAttr(key) != nullptr; }
  // First attribute with the key gets the value, or a new attribute is appended.
  void setAttr(std::string_view key, std::string_view value);
  void appendAttr(std::string_view key, std::string_view value, AttrNamespace ns = AttrNamespace::None);
  // Removes the first attribute with the key; false when there was none.
  bool removeAttr(std::string_view key);
  // Removes every attribute with the key.
  void removeAllAttrs(std::string_view key);
  // Removes the attribute at index i (order of the others kept).
  void removeAttrAt(size_t i);
  void clearAttrs() {
    ownAttrs();
    if (attrs_) attrs_->count = 0;
  }
  // The element holds src's attribute list too, instead of a copy of it (both copy it
  // before a change).
  void shareAttrsOf(const Node* src);

  // ---- navigation ----
  // Inline, as the next: the engine's walks ask for them at every element.
  Node* firstElementChild() const {
    for (Node* c = firstChild; c; c = c->nextSibling)
      if (c->isElement()) return c;
    return nullptr;
  }
  Node* lastElementChild() const;
  Node* nextElementSibling() const {
    for (Node* c = nextSibling; c; c = c->nextSibling)
      if (c->isElement()) return c;
    return nullptr;
  }
  Node* prevElementSibling() const;
  size_t childElementCount() const;
  bool hasChildNodes() const { return firstChild != nullptr; }

  // ---- internal storage (used by the parser and deep copy) ----
  Link<Node> prev_{};  // see prevSibling() and lastChild()
  // The data as a pointer and a 32-bit size: a text of 4 GiB or more (beyond any page
  // budget, but possible for a caller's own tree) keeps its whole view in the arena, and
  // the size says so.
  static constexpr uint32_t kLongText = UINT32_MAX;
  const char* dataChars_ = nullptr;
  uint32_t dataSize_ = 0;
  Link<AttrList> attrs_{};  // null while the element has never had an attribute
  void reserveAttrs(uint32_t n);

 private:
  // A shared list is replaced by a copy of its own.
  void ownAttrs() {
    if (attrs_ && attrs_->shared) [[unlikely]]
      copySharedAttrs();
  }
  void copySharedAttrs();
  std::string_view longData() const { return *reinterpret_cast<const std::string_view*>(dataChars_); }
  void setLongData(std::string_view d);
};
// A page of small elements is mostly nodes: their size is the tree's size.
static_assert(sizeof(Node) == 40);

// An owned tree: the arena and its root (a Document node).
struct Document {
  std::shared_ptr<Arena> arena;
  Node* root = nullptr;
};

// ---- creation ----
Node* createDocument(Arena& a);
Node* createElement(Arena& a, std::string_view name, Namespace ns = Namespace::HTML);
Node* createElement(Arena& a, Tag tag);
Node* createText(Arena& a, std::string_view data);
Node* createComment(Arena& a, std::string_view data);
// Public and system identifiers are kept as the attributes "public" and "system" when present.
Node* createDoctype(Arena& a, std::string_view name);

// ---- mutation ----
// Appends child as the last child of parent, detaching it from where it was.
void appendChild(Node* parent, Node* child);
// Inserts child before ref (ref == nullptr appends), detaching child from where it was.
void insertBefore(Node* parent, Node* child, Node* ref);
// newChild takes oldChild's place; oldChild is detached. newChild is detached first.
void replaceChild(Node* parent, Node* newChild, Node* oldChild);
// Unlinks the node from its parent and siblings; its own subtree stays intact.
void detach(Node* n);
// Moves every child of `from` to the end of `to`, in order.
void moveChildren(Node* from, Node* to);

// ---- reading ----
// Concatenated text of all text nodes below (and including) n, in document order.
std::string textContent(const Node* n);
void appendTextContent(const Node* n, std::string& out);
// Descendant elements (never n itself) with the tag, in document order.
std::vector<Node*> getElementsByTag(const Node* n, Tag tag);
std::vector<Node*> getElementsByName(const Node* n, std::string_view name);
// First descendant element with the tag, or nullptr.
Node* firstElementByTag(const Node* n, Tag tag);
// Next node in document order after n, within the subtree of `root` (nullptr at the end).
// Inline: every walk takes this step once per node.
inline const Node* nextInTree(const Node* n, const Node* root) {
  if (n->firstChild) return n->firstChild;
  while (n && n != root) {
    if (n->nextSibling) return n->nextSibling;
    n = n->parent;
  }
  return nullptr;
}
inline Node* nextInTree(Node* n, const Node* root) {
  return const_cast<Node*>(nextInTree(static_cast<const Node*>(n), root));
}
// Next node in document order after n's subtree, within root.
inline Node* nextSkippingChildren(Node* n, const Node* root) {
  while (n && n != root) {
    if (n->nextSibling) return n->nextSibling;
    n = n->parent;
  }
  return nullptr;
}
inline Node* Arena::newNode(NodeKind kind) {
  Node* n = new (allocate(sizeof(Node), alignof(Node))) Node();
  n->kind = kind;
  return n;
}

// Number of element nodes in the subtree of n (n included when it is an element).
size_t countElements(const Node* n);

// ---- copying ----
// Copies n and its subtree into `into`: kind, name/data and attributes in order. The copy
// shares nothing with the source; foreign elements become HTML-namespace elements.
Node* deepCopy(const Node* n, Arena& into);
// As deepCopy, but names, texts and attribute values are not copied: the copy's point into
// `source`, the arena that holds them, which `into` keeps alive from now on. Nodes, child
// links and attribute lists are the copy's own, so the copy can be restructured and its
// attributes set freely; the strings themselves are never written in place.
Node* deepCopySharingStrings(const Node* n, std::shared_ptr<Arena> source, Arena& into);

}  // namespace platform::html
