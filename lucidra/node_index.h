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

  explicit NodeIndex(size_t expected = 0) { rehash(capacityFor(expected)); }

  // The node's number, given now when the node is new.
  uint32_t add(const platform::html::Node* n) {
    if ((nodes_.size() + 1) * 4 > slots_.size() * 3) rehash(slots_.size() * 2);
    size_t i = slotOf(n);
    while (slots_[i].node != nullptr) {
      if (slots_[i].node == n) return slots_[i].number;
      i = (i + 1) & mask_;
    }
    const auto number = static_cast<uint32_t>(nodes_.size());
    slots_[i] = {n, number};
    nodes_.push_back(n);
    return number;
  }

  // The node's number, or npos when it was never added.
  uint32_t find(const platform::html::Node* n) const {
    for (size_t i = slotOf(n); slots_[i].node != nullptr; i = (i + 1) & mask_)
      if (slots_[i].node == n) return slots_[i].number;
    return npos;
  }

  size_t size() const { return nodes_.size(); }
  // The nodes in the order they were added (nodes()[k] has number k).
  const std::vector<const platform::html::Node*>& nodes() const { return nodes_; }

 private:
  struct Slot {
    const platform::html::Node* node = nullptr;
    uint32_t number = 0;
  };

  static size_t capacityFor(size_t expected) {
    size_t cap = 16;
    while (cap * 3 < expected * 4 + 4) cap *= 2;
    return cap;
  }

  size_t slotOf(const platform::html::Node* n) const {
    // Nodes are arena-allocated structs of a few cache lines: the low bits carry nothing.
    const uint64_t h = (reinterpret_cast<uintptr_t>(n) >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & mask_;
  }

  void rehash(size_t capacity) {
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    for (uint32_t k = 0; k < nodes_.size(); ++k) {
      size_t i = slotOf(nodes_[k]);
      while (slots_[i].node != nullptr) i = (i + 1) & mask_;
      slots_[i] = {nodes_[k], k};
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  std::vector<const platform::html::Node*> nodes_;
};

}  // namespace lucidra
