// A compact image of a tree, from which fresh copies are built later.
//
// An extraction works on copies of its prepared document, one per pass. Holding the document
// itself for the passes that may follow costs a whole tree (about 90 bytes a node); the image
// holds what a copy needs in 12 bytes a node, plus the texts and attributes as views. So the
// first pass can work on the document itself while the image stands ready for the retries.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/html/dom.h"

namespace platform::html {

class TreeImage {
 public:
  // The image of n's subtree. Names, texts and attribute values are not copied: they stay
  // where the tree keeps them (the arena that owns them must outlive the image's copies,
  // which build() arranges); attribute lists are copied, so the tree may be changed freely
  // afterwards as long as no string is written in place.
  // `expectedNodes` sizes the image up front (an estimate: more nodes are taken all the
  // same), so that a page of millions of nodes does not hold its image twice while it grows.
  static TreeImage of(const Node* n, size_t expectedNodes = 0);

  // A new tree as deepCopySharingStrings(n, source, into) would have made it when the
  // image was taken: every node with its kind, tag, name or text and attributes in order;
  // foreign elements become HTML-namespace elements. `into` keeps `source` alive.
  Node* build(std::shared_ptr<Arena> source, Arena& into) const;

  size_t nodeCount() const { return entries_.size(); }

 private:
  struct Entry {
    uint32_t depth;   // below the image's root (0)
    uint32_t nattrs;  // the next nattrs of attrs_, in order
    Tag tag;
    NodeKind kind;
    bool hasData;     // the next of data_; otherwise the name of the interned tag
  };
  static_assert(sizeof(Entry) == 12);

  // A text as a pointer and a 32-bit length: twelve bytes, not sixteen, for each of the
  // millions of texts of a large page. A text of 4 GiB or more keeps its whole view in
  // `longTexts_` and is marked by the largest length.
#pragma pack(push, 4)
  struct Text {
    const char* data;
    uint32_t size;
  };
#pragma pack(pop)
  static_assert(sizeof(Text) == 12);
  static constexpr uint32_t kLongText = UINT32_MAX;

  void addText(std::string_view text) {
    if (text.size() < kLongText) data_.push_back(Text{text.data(), static_cast<uint32_t>(text.size())});
    else addLongText(text);
  }
  void addLongText(std::string_view text);

  std::vector<Entry> entries_;
  // In blocks: a vector would hold its texts twice over while it doubles, and their number
  // is not known up front.
  std::deque<Text> data_;
  std::vector<std::string_view> longTexts_;
  std::vector<Attribute> attrs_;
};

}  // namespace platform::html
