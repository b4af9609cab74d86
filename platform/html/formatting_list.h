// The list of active formatting elements, with markers and the Noah's Ark clause.
//
// Per-section counters (a section is the part of the list after one marker) answer "is there
// an <a> after the last marker?" and "are there already three identical elements?" without a
// walk in the usual case, so a page of a million distinct unclosed <b> tags stays linear.
#pragma once

#include <cstdint>
#include <string_view>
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
  // The last HTML element after the last marker with this tag (a formatting element's, so
  // never Tag::Other), or kNone.
  long lastAfterMarker(Tag tag) const;

 private:
  struct Entry {
    Node* node;           // nullptr: marker
    uint64_t sig;         // name and attributes, order-independent (when hasSig)
    uint32_t depth;       // number of markers before the entry
    bool hasSig = false;  // sig computed and counted
  };
  static uint64_t signature(const Node* n);
  static uint64_t nameKey(Tag tag, uint32_t depth);
  static uint64_t sigKey(uint64_t sig, uint32_t depth);
  // Counts the element's name; returns whether the element is to be signed.
  bool countName(uint64_t nk);
  void sign(Entry& e);
  void signSection(uint64_t nk);
  void uncount(const Entry& e);
  long earliestOfThreeLike(const Entry& e) const;

  // Counters by hashed key in one flat array (open addressing, linear probing): every
  // push and removal touches two of them, and a node-based map allocated and freed a node
  // for most of them. Counters that drop to zero stay until the next rebuild, which keeps
  // only live ones, so the table stays within a small multiple of the live counters.
  class Counts {
   public:
    struct State {
      uint32_t count;
      bool marked;
    };
    // The counter for the key, 0 when there is none.
    uint32_t get(uint64_t key) const;
    // Adds to the counter; returns its new state.
    State add(uint64_t key, int delta);
    // The key's counter, made if there is none; valid until the next insertion.
    uint32_t& counter(uint64_t key);
    // A mark on a key stays (even at count 0) until clear().
    void mark(uint64_t key);
    void clear();

   private:
    struct Slot {
      uint64_t key = 0;
      uint32_t count = 0;
      bool used = false;
      bool marked = false;
    };
    size_t findOrInsert(uint64_t key);
    size_t slotOf(uint64_t key) const;
    void rebuild();
    std::vector<Slot> slots_ = std::vector<Slot>(kInitialSlots);
    size_t used_ = 0;
    static constexpr size_t kInitialSlots = 64;
  };

  std::vector<Entry> entries_;
  uint32_t depth_ = 0;
  Counts counts_;
};

}  // namespace platform::html
