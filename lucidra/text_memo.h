// Small answers about texts, remembered by the texts' content.
//
// The class weight of an element depends on its class name and its id alone, and the same
// names come back on element after element, in the cleaning passes, and in every extraction
// pass (each works on a fresh copy of the same page). The classifiers read every byte of a
// name several times over; a lookup hashes it once and compares it once. The table keeps
// its own copy of each text, so it holds no reference into any document; it grows with the
// distinct texts it is given (at most the page's own attribute text) until cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lucidra {

class TextMemo {
 public:
  // The answer remembered for the text, or else compute(text), remembered.
  template <class Compute>
  int valueOf(std::string_view text, Compute compute) {
    const size_t hash = std::hash<std::string_view>{}(text);
    if (slots_.empty()) slots_.resize(64);
    size_t i = hash & (slots_.size() - 1);
    for (; slots_[i].used; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.hash == hash && keyOf(s) == text) return s.value;
    }
    const int value = compute(text);
    if ((count_ + 1) * 4 > slots_.size() * 3) {
      grow();
      i = hash & (slots_.size() - 1);
      while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = Slot{hash, bytes_.size(), text.size(), value, true};
    bytes_.append(text);
    ++count_;
    return value;
  }

  void clear() {
    slots_.clear();
    bytes_.clear();
    count_ = 0;
  }

 private:
  struct Slot {
    size_t hash = 0;
    size_t offset = 0;  // of the text's copy in bytes_
    size_t length = 0;
    int value = 0;
    bool used = false;
  };

  std::string_view keyOf(const Slot& s) const { return std::string_view(bytes_).substr(s.offset, s.length); }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old) {
      if (!s.used) continue;
      size_t i = s.hash & (slots_.size() - 1);
      while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::string bytes_;
  size_t count_ = 0;
};

}  // namespace lucidra
