// Small answers about texts, remembered by the texts' content.
//
// The class weight of an element depends on its class name and its id alone, and the same
// names come back on element after element, in the cleaning passes, and in every extraction
// pass (each works on a fresh copy of the same page). The classifiers read every byte of a
// name several times over; a lookup samples it for the hash and compares it once. The table
// keeps its own copy of each text, so it holds no reference into any document; it grows
// with the distinct texts it is given (at most the page's own attribute text) until cleared.
//
// The hash reads the length and three eight-byte samples, so texts built to collide cost at
// most kMaxProbes comparisons each: a text whose probe run is longer is answered without
// being remembered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace lucidra {

class TextMemo {
 public:
  // The answer remembered for the text, or else compute(text), remembered.
  template <class Compute>
  int valueOf(std::string_view text, Compute compute) {
    const uint64_t hash = sampleHash(text);
    if (slots_.empty()) slots_.resize(64);
    size_t i = hash & (slots_.size() - 1);
    for (int probes = 0;; ++probes, i = (i + 1) & (slots_.size() - 1)) {
      if (probes == kMaxProbes) return compute(text);
      const Slot& s = slots_[i];
      if (!s.used) break;
      if (s.hash == hash && keyOf(s) == text) return s.value;
    }
    const int value = compute(text);
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    insert(Slot{hash, bytes_.size(), text.size(), value, true}, text);
    return value;
  }

  void clear() {
    slots_.clear();
    bytes_.clear();
    count_ = 0;
  }

 private:
  static constexpr int kMaxProbes = 8;

  struct Slot {
    uint64_t hash = 0;
    size_t offset = 0;  // of the text's copy in bytes_
    size_t length = 0;
    int value = 0;
    bool used = false;
  };

  static uint64_t sampleHash(std::string_view t) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const auto load8 = [](const char* p) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      return v;
    };
    uint64_t h = (t.size() + 1) * kMul;
    if (t.size() >= 8) {
      h = (h ^ load8(t.data())) * kMul;
      h = (h ^ load8(t.data() + (t.size() - 8) / 2)) * kMul;
      h = (h ^ load8(t.data() + t.size() - 8)) * kMul;
    } else {
      uint64_t v = 0;
      std::memcpy(&v, t.data(), t.size());
      h = (h ^ v) * kMul;
    }
    return h ^ (h >> 29);
  }

  std::string_view keyOf(const Slot& s) const { return std::string_view(bytes_).substr(s.offset, s.length); }

  // Places a slot within its probe run, and a new text's copy at its offset; a slot that
  // finds no room there is dropped (its text is simply computed again when asked).
  void insert(const Slot& s, std::string_view newText) {
    size_t i = s.hash & (slots_.size() - 1);
    for (int probes = 0; probes < kMaxProbes; ++probes, i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].used) continue;
      slots_[i] = s;
      bytes_.append(newText);
      ++count_;
      return;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    count_ = 0;
    for (const Slot& s : old)
      if (s.used) insert(s, {});
  }

  std::vector<Slot> slots_;
  std::string bytes_;
  size_t count_ = 0;
};

}  // namespace lucidra
