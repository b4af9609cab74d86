// Numbers for a set of nodes, looked up by address.
//
// The passes keep facts about thousands of elements at a time (the elements to measure, the
// measures themselves). A node-keyed std::unordered_map allocates a list node per entry and
// hashes through a prime modulus; this table is flat (open addressing, linear probing, a
// power-of-two size), so adding or finding a node is a multiply and a probe or two. Each
// node added gets the next number (0, 1, 2, ...), which the caller uses to index its own
// vectors of facts. Nothing is ever removed; numbers stay valid as nodes move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/html/dom.h"

namespace lucidra {

class NodeIndex {
 public:
  static constexpr uint32_t npos = UINT32_MAX;

  explicit NodeIndex(size_t expected = 0) {
    nodes_.reserve(expected);
    rehash(capacityFor(expected));
  }

  // The node's number, given now when the node is new.
  uint32_t add(const platform::html::Node* n) {
    if ((nodes_.size() + 1) * 4 > slots_.size() * 3) rehash(slots_.size() * 2);
    const uint64_t h = hashOf(n);
    size_t i = slotOf(h);
    while (slots_[i].numberPlusOne != 0) {
      if (holds(slots_[i], h, n)) return slots_[i].numberPlusOne - 1;
      i = (i + 1) & mask_;
    }
    const auto number = static_cast<uint32_t>(nodes_.size());
    slots_[i] = {number + 1, check(h)};
    nodes_.push_back(n);
    return number;
  }

  // The node's number, or npos when it was never added.
  uint32_t find(const platform::html::Node* n) const {
    const uint64_t h = hashOf(n);
    for (size_t i = slotOf(h); slots_[i].numberPlusOne != 0; i = (i + 1) & mask_)
      if (holds(slots_[i], h, n)) return slots_[i].numberPlusOne - 1;
    return npos;
  }

  size_t size() const { return nodes_.size(); }
  // The nodes in the order they were added (nodes()[k] has number k).
  const std::vector<const platform::html::Node*>& nodes() const { return nodes_; }

 private:
  // Eight bytes, not a node pointer and a number (sixteen): a page of millions of scored
  // paragraphs has millions of slots. The node is found through its number; the low bits
  // of the hash, which the slot position does not give, rule out most other nodes first.
  struct Slot {
    uint32_t numberPlusOne = 0;  // 0: empty
    uint32_t check = 0;
  };

  static uint64_t hashOf(const platform::html::Node* n) {
    // Nodes are arena-allocated structs of a few cache lines: the low bits carry nothing.
    return (reinterpret_cast<uintptr_t>(n) >> 4) * 0x9E3779B97F4A7C15ull;
  }
  static uint32_t check(uint64_t h) { return static_cast<uint32_t>(h); }
  bool holds(const Slot& s, uint64_t h, const platform::html::Node* n) const {
    return s.check == check(h) && nodes_[s.numberPlusOne - 1] == n;
  }

  static size_t capacityFor(size_t expected) {
    size_t cap = 16;
    while (cap * 3 < expected * 4 + 4) cap *= 2;
    return cap;
  }

  size_t slotOf(uint64_t h) const { return static_cast<size_t>(h >> 32) & mask_; }

  void rehash(size_t capacity) {
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    for (uint32_t k = 0; k < nodes_.size(); ++k) {
      const uint64_t h = hashOf(nodes_[k]);
      size_t i = slotOf(h);
      while (slots_[i].numberPlusOne != 0) i = (i + 1) & mask_;
      slots_[i] = {k + 1, check(h)};
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  std::vector<const platform::html::Node*> nodes_;
};

}  // namespace lucidra
