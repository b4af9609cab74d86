// A compact image of a tree, from which fresh copies are built later.
//
// An extraction works on copies of its prepared document, one per pass. Holding the document
// itself for the passes that may follow costs a whole tree (64 bytes a node and more); the
// image holds what a copy needs in a few bytes a node, with the texts and attributes as views.
// So the first pass can work on the document itself while the image stands ready for the
// retries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/html/dom.h"

namespace platform::html {

class TreeImage {
 public:
  // The image of n's subtree. Names, texts and attribute values are not copied: they stay
  // where the tree keeps them (the arena that owns them must outlive the image's copies,
  // which build() arranges); attribute lists are copied, so the tree may be changed freely
  // afterwards as long as no string is written in place.
  static TreeImage of(const Node* n);

  // A new tree as deepCopySharingStrings(n, source, into) would have made it when the
  // image was taken: every node with its kind, tag, name or text and attributes in order;
  // foreign elements become HTML-namespace elements. `into` keeps `source` alive.
  Node* build(std::shared_ptr<Arena> source, Arena& into) const;

  size_t nodeCount() const { return nodes_; }

 private:
  // One record a node, in document order, of variable length (see tree_image.cpp): most
  // nodes of a page of small elements take three or four bytes.
  static constexpr size_t kMaxRecord = 48;
  // The records in blocks: a vector would hold them twice over while it doubles, and their
  // size is not known up front. A record never spans two blocks.
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t used = 0;
  };
  static constexpr size_t kBlockSize = 64 * 1024;

  // Ends the last block (if any) at `end` and starts a new one.
  uint8_t* nextBlock(const uint8_t* end);

  std::vector<Block> blocks_;
  size_t nodes_ = 0;
  // An attribute in 32 bytes rather than 40: a page of millions of links holds millions.
  struct ImageAttr {
    const char* key;
    const char* value;
    uint64_t keySize;
    uint64_t valueSize : 62;
    uint64_t ns : 2;  // an AttrNamespace
  };
  static_assert(sizeof(ImageAttr) == 32);
  static Attribute toAttribute(const ImageAttr& a);
  // In blocks of their own, as the records: a vector would hold up to three halves of them
  // while it doubles. Every block but the last is full.
  static constexpr size_t kAttrsPerBlock = kBlockSize / sizeof(ImageAttr);
  void appendAttrs(std::span<const Attribute> attrs);
  std::vector<std::unique_ptr<ImageAttr[]>> attrBlocks_;
  size_t attrCount_ = 0;
};

}  // namespace platform::html
