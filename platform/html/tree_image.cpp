#include "platform/html/tree_image.h"

#include <algorithm>
#include <new>

#include "platform/html/copy_storage.h"

namespace platform::html {

// A record:
//   a head byte: the node kind (bits 0-2), a text follows (bit 3), a tag follows (bit 4), the
//     attribute count (bits 5-7; 7: the count follows);
//   the climb: 0 for the first child of the node before, otherwise one more than the number
//     of levels from the node before up to this node's previous sibling;
//   the tag, when it is not Tag::Other;
//   after a count of 7: the count times two, plus one when the element's attributes are
//     those of the last list stored (the adoption agency's clones of a link repeat their
//     original's list a million times on some pages); otherwise the attributes are the next
//     ones stored;
//   the text (a name, or a node's data, unless it is the interned tag's name): its start as
//     a distance from the end of the text before (texts mostly follow each other in the
//     page), and its length.
// Numbers are little-endian base-128 varints; distances are zigzag-coded.
namespace {

constexpr uint8_t kHasText = 1 << 3;
constexpr uint8_t kHasTag = 1 << 4;
constexpr unsigned kAttrShift = 5;
constexpr unsigned kManyAttrs = 7;

uint8_t* putVarint(uint8_t* p, uint64_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<uint8_t>(v);
  return p;
}

uint64_t getVarint(const uint8_t*& p) {
  // Most numbers here take one or two bytes.
  if (p[0] < 0x80) return *p++;
  if (p[1] < 0x80) {
    const uint64_t v = (p[0] & 0x7Fu) | (static_cast<uint64_t>(p[1]) << 7);
    p += 2;
    return v;
  }
  uint64_t v = 0;
  for (unsigned shift = 0;; shift += 7) {
    const uint8_t b = *p++;
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) return v;
  }
}

// The same attributes, the same strings: the clones of one element share them. Values are
// compared first: most lists differ there, while their keys are the same interned names.
inline bool sameAttributes(std::span<const Attribute> a, std::span<const Attribute> b) {
  if (a.size() != b.size() || a[0].value.data() != b[0].value.data()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].value.data() != b[i].value.data() || a[i].value.size() != b[i].value.size() ||
        a[i].key.data() != b[i].key.data() || a[i].key.size() != b[i].key.size() || a[i].ns != b[i].ns)
      return false;
  }
  return true;
}

uint64_t zigzag(uint64_t d) { return (d << 1) ^ (0 - (d >> 63)); }
uint64_t unzigzag(uint64_t z) { return (z >> 1) ^ (0 - (z & 1)); }

}  // namespace

uint8_t* TreeImage::nextBlock(const uint8_t* end) {
  if (!blocks_.empty()) blocks_.back().used = static_cast<size_t>(end - blocks_.back().bytes.get());
  blocks_.push_back(Block{std::unique_ptr<uint8_t[]>(new uint8_t[kBlockSize]), 0});
  return blocks_.back().bytes.get();
}

Attribute TreeImage::toAttribute(const ImageAttr& a) {
  return Attribute{std::string_view(a.key, a.keySize), std::string_view(a.value, a.valueSize),
                   static_cast<AttrNamespace>(a.ns)};
}

void TreeImage::appendAttrs(std::span<const Attribute> attrs) {
  for (const Attribute& a : attrs) {
    const size_t at = attrCount_ % kAttrsPerBlock;
    if (at == 0) attrBlocks_.emplace_back(new ImageAttr[kAttrsPerBlock]);
    attrBlocks_.back()[at] = ImageAttr{a.key.data(), a.value.data(), a.key.size(), a.value.size(), static_cast<uint64_t>(a.ns)};
    ++attrCount_;
  }
}

TreeImage TreeImage::of(const Node* root) {
  TreeImage img;
  uintptr_t textEnd = 0;  // where the text before ended
  uint64_t climb = 0;
  uint8_t* p = img.nextBlock(nullptr);
  const uint8_t* limit = p + kBlockSize;
  std::span<const Attribute> lastStored;  // the attributes stored last
  for (const Node* n = root; n;) {
    // An interned tag's name is the static text tagName gives: the same pointer, no compare.
    const std::string_view name = n->kind == NodeKind::Element && n->tag != Tag::Other ? tagName(n->tag) : "";
    const std::string_view data = n->data();
    const bool interned = !name.empty() && data.data() == name.data() && data.size() == name.size();
    const std::span<const Attribute> attrs = n->attrs();
    const uint64_t nattrs = attrs.size();
    const bool repeated = nattrs != 0 && sameAttributes(attrs, lastStored);
    const uint64_t countCode = repeated ? kManyAttrs : std::min<uint64_t>(nattrs, kManyAttrs);
    if (static_cast<size_t>(limit - p) < kMaxRecord) {
      p = img.nextBlock(p);
      limit = p + kBlockSize;
    }
    uint8_t* head = p++;
    *head = static_cast<uint8_t>(static_cast<unsigned>(n->kind) | (interned ? 0 : kHasText) |
                                 (n->tag != Tag::Other ? kHasTag : 0) |
                                 (countCode << kAttrShift));
    p = putVarint(p, climb);
    if (n->tag != Tag::Other) p = putVarint(p, static_cast<uint64_t>(n->tag));
    if (countCode == kManyAttrs) p = putVarint(p, nattrs << 1 | (repeated ? 1 : 0));
    if (!interned) {
      const auto start = reinterpret_cast<uintptr_t>(data.data());
      p = putVarint(p, zigzag(start - textEnd));
      p = putVarint(p, data.size());
      textEnd = start + data.size();
    }
    ++img.nodes_;
    if (nattrs != 0 && !repeated) {
      img.appendAttrs(attrs);
      lastStored = attrs;
    }
    // Next node in document order, counting the levels climbed on the way.
    if (n->firstChild) {
      n = n->firstChild;
      climb = 0;
      continue;
    }
    climb = 1;
    while (n != root && !n->nextSibling) {
      n = n->parent;
      ++climb;
    }
    n = n == root ? nullptr : n->nextSibling;
  }
  img.blocks_.back().used = static_cast<size_t>(p - img.blocks_.back().bytes.get());
  return img;
}

Node* TreeImage::build(std::shared_ptr<Arena> source, Arena& into) const {
  into.adopt(std::move(source));
  Node* root = nullptr;
  Node* cur = nullptr;  // the node built last
  size_t attr = 0;       // the next attribute's number
  size_t lastStored = 0;  // the number of the first attribute of the list stored last
  Node* lastStoredBy = nullptr;  // the element built with that list
  uintptr_t textEnd = 0;
  // Nodes and their attribute lists come from blocks taken from the arena, as the copy's do.
  CopyStorage storage(into);

  for (const Block& b : blocks_) {
    for (const uint8_t *p = b.bytes.get(), *end = p + b.used; p < end;) {
      const uint8_t head = *p++;
      const uint64_t climb = getVarint(p);
      const Tag tag = (head & kHasTag) ? static_cast<Tag>(getVarint(p)) : Tag::Other;
      uint64_t nattrs = head >> kAttrShift;
      bool repeated = false;
      if (nattrs == kManyAttrs) {
        const uint64_t v = getVarint(p);
        nattrs = v >> 1;
        repeated = (v & 1) != 0;
      }
      std::string_view data;
      if (head & kHasText) {
        const uintptr_t start = textEnd + unzigzag(getVarint(p));
        const uint64_t size = getVarint(p);
        data = std::string_view(reinterpret_cast<const char*>(start), size);
        textEnd = start + size;
      } else {
        data = tagName(tag);
      }
      // Climb 0: the first child of the node built last. Otherwise the node built last, or
      // its ancestor climb - 1 levels up, is the previous sibling (each climb passes a node
      // whose subtree is complete, so the climbs add up to the number of nodes).
      Node* parent = nullptr;
      Node* prev = nullptr;
      if (cur && climb == 0) {
        parent = cur;
      } else if (cur) {
        prev = cur;
        for (uint64_t up = 1; up < climb; ++up) prev = prev->parent;
        parent = prev->parent;
      }
      Node* n = new (storage.take(sizeof(Node))) Node{.kind = static_cast<NodeKind>(head & 7),
                                              .ns = Namespace::HTML,
                                              .tag = tag,
                                              .parent = parent,
                                              .prev_ = prev};
      n->setDataView(data);
      if (nattrs && repeated && lastStoredBy) {
        // A clone's list again: held by both elements, as the parser had it.
        n->shareAttrsOf(lastStoredBy);
      } else if (nattrs) {
        const auto count = static_cast<uint32_t>(nattrs);
        const uint32_t cap = attrCapacityFor(count);  // as reserveAttrs would have grown it
        n->attrs_ = new (storage.take(AttrList::bytesFor(cap))) AttrList{count, cap};
        if (!repeated) {
          lastStored = attr;
          attr += count;
        }
        for (uint32_t i = 0; i < count; ++i) {
          const size_t at = lastStored + i;
          new (&n->attrs_->items()[i]) Attribute(toAttribute(attrBlocks_[at / kAttrsPerBlock][at % kAttrsPerBlock]));
        }
        lastStoredBy = n;
      }
      if (prev) prev->nextSibling = n;
      else if (parent) parent->firstChild = n;
      if (parent) parent->firstChild->prev_ = n;  // the last child so far
      else root = n;
      cur = n;
    }
  }
  return root;
}

}  // namespace platform::html
