// A deterministic automaton that answers "does any word of a fixed list occur in the text",
// ASCII case-insensitively, in one forward pass over the bytes.
//
// The classifiers run for many elements on every extraction pass, so they avoid the regular
// expression engine: the word list is compiled once into an Aho-Corasick automaton whose
// transitions are complete (no failure links are followed at scan time), over a small
// alphabet of byte classes so the table stays in the first-level cache.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace lucidra::patterns {

class WordAutomaton {
 public:
  explicit WordAutomaton(std::initializer_list<std::string_view> words);

  // True when some word occurs in the text.
  bool containsWord(std::string_view text) const {
    uint32_t row = 0;
    for (unsigned char b : text) {
      row = next_[row + classOf_[b]];
      if (row >= firstAcceptingRow_) return true;
    }
    return false;
  }

  // The same scan, with a check run at every byte position before that byte is consumed;
  // a true check ends the scan with true. Lets a classifier combine a second rule into the
  // same single pass.
  template <typename PositionCheck>
  bool containsWordOr(std::string_view text, PositionCheck&& check) const {
    uint32_t row = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (check(i)) return true;
      row = next_[row + classOf_[static_cast<unsigned char>(text[i])]];
      if (row >= firstAcceptingRow_) return true;
    }
    return false;
  }

 private:
  // Byte -> alphabet class. Class 0 is every byte that occurs in no word; A-Z share the
  // class of a-z. Bytes outside ASCII only ever match themselves, and no word holds one.
  std::array<uint8_t, 256> classOf_{};
  uint32_t classCount_ = 1;
  // Transitions: next_[row + class] is the row of the next state, where a state's row is
  // its number times classCount_ (so the scan needs no multiplication). States in which a
  // word ends are numbered last, so "a word was seen" is one comparison.
  std::vector<uint32_t> next_;
  uint32_t firstAcceptingRow_ = 0;
};

}  // namespace lucidra::patterns
