// The list of active formatting elements, with markers and the Noah's Ark clause.
//
// Per-section counters (a section is the part of the list after one marker) answer "is there
// an <a> after the last marker?" and "are there already three identical elements?" without a
// walk in the usual case, so a page of a million distinct unclosed <b> tags stays linear.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/html/dom.h"

namespace platform::html {

class FormattingList {
 public:
  static constexpr long kNone = -1;

  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  // nullptr for a marker.
  Node* at(size_t i) const { return entries_[i].node; }

  void pushMarker();
  // Appends the element, first removing the earliest of three identical ones after the
  // last marker.
  void push(Node* n);
  void clearToLastMarker();
  // Empties the list (at the end of parsing).
  void clear();

  bool contains(const Node* n) const;
  long indexOf(const Node* n) const;
  void removeAt(size_t i);
  void remove(const Node* n);
  // Replaces the element at i by a clone of it.
  void replaceAt(size_t i, Node* n);
  // Inserts an element into the last section at position i.
  void insertAt(size_t i, Node* n);
  // The last element after the last marker with this HTML name, or kNone.
  long lastAfterMarker(std::string_view name) const;

 private:
  struct Entry {
    Node* node;      // nullptr: marker
    uint64_t sig;    // name and attributes, order-independent
    uint32_t depth;  // number of markers before the entry
  };
  static uint64_t signature(const Node* n);
  static uint64_t nameKey(std::string_view name, uint32_t depth);
  static uint64_t sigKey(uint64_t sig, uint32_t depth);
  void count(const Entry& e, int delta);

  std::vector<Entry> entries_;
  uint32_t depth_ = 0;
  std::unordered_map<uint64_t, uint32_t> counts_;
};

}  // namespace platform::html
