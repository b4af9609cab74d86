// A deterministic automaton that answers "does any word of a fixed list occur in the text",
// ASCII case-insensitively, in one forward pass over the bytes.
//
// The classifiers run for many elements on every extraction pass, so they avoid the regular
// expression engine: the word list is compiled into an Aho-Corasick automaton whose
// transitions are complete (no failure links are followed at scan time), over a small
// alphabet of byte classes so the table stays in the first-level cache. The lists are fixed,
// so the tables are built by the compiler: a run pays nothing to set them up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lucidra/patterns/ascii_fold.h"

namespace lucidra::patterns {

namespace automaton_detail {

// The first `len` bytes of a and b are equal after folding.
constexpr bool samePrefix(std::string_view a, std::string_view b, size_t len) {
  for (size_t i = 0; i < len; ++i)
    if (foldASCII(static_cast<unsigned char>(a[i])) != foldASCII(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace automaton_detail

// Sizes of the automaton for a word list: trie states (the root included) and byte classes.
struct WordAutomatonShape {
  size_t states = 1;
  uint32_t classes = 1;
};

constexpr WordAutomatonShape shapeOf(std::span<const std::string_view> words) {
  WordAutomatonShape shape;
  std::array<bool, 256> seen{};
  for (size_t w = 0; w < words.size(); ++w) {
    for (size_t len = 1; len <= words[w].size(); ++len) {
      const unsigned char f = foldASCII(static_cast<unsigned char>(words[w][len - 1]));
      if (!seen[f]) {
        seen[f] = true;
        ++shape.classes;
      }
      // One state per distinct prefix: counted at its first word.
      bool earlier = false;
      for (size_t v = 0; v < w && !earlier; ++v)
        earlier = words[v].size() >= len && automaton_detail::samePrefix(words[v], words[w], len);
      if (!earlier) ++shape.states;
    }
  }
  return shape;
}

template <WordAutomatonShape Shape>
class WordAutomaton {
 public:
  constexpr explicit WordAutomaton(std::span<const std::string_view> words) { build(words); }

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
  static constexpr size_t kStates = Shape.states;
  static constexpr uint32_t kClasses = Shape.classes;

  constexpr void build(std::span<const std::string_view> words) {
      // Alphabet: one class per distinct (folded) byte of the words.
    uint32_t classCount = 1;
    for (std::string_view w : words) {
      for (char ch : w) {
        const unsigned char f = foldASCII(static_cast<unsigned char>(ch));
        if (classOf_[f] == 0) classOf_[f] = static_cast<uint8_t>(classCount++);
      }
    }
    for (unsigned char c = 'a'; c <= 'z'; ++c) classOf_[c - 'a' + 'A'] = classOf_[c];

    // Trie, flat: child[s * kClasses + c]. 0 is the root and "no edge" is marked by the
    // root too, which is fine while building because the root is never a child.
    std::array<uint32_t, kStates * kClasses> child{};
    std::array<bool, kStates> accepting{};
    size_t states = 1;
    for (std::string_view w : words) {
      size_t s = 0;
      for (char ch : w) {
        const uint32_t c = classOf_[foldASCII(static_cast<unsigned char>(ch))];
        if (child[s * kClasses + c] == 0) child[s * kClasses + c] = static_cast<uint32_t>(states++);
        s = child[s * kClasses + c];
      }
      accepting[s] = true;
    }

    // Breadth-first completion of the transitions (classic Aho-Corasick construction):
    // a missing edge goes where the failure state's edge goes.
    std::array<uint32_t, kStates * kClasses> next{};
    std::array<uint32_t, kStates> fail{}, queue{};
    size_t queued = 0;
    for (uint32_t c = 0; c < kClasses; ++c) {
      next[c] = child[c];
      if (child[c] != 0) queue[queued++] = child[c];
    }
    for (size_t qi = 0; qi < queued; ++qi) {
      const uint32_t s = queue[qi];
      if (accepting[fail[s]]) accepting[s] = true;
      for (uint32_t c = 0; c < kClasses; ++c) {
        const uint32_t t = child[s * kClasses + c];
        if (t != 0) {
          fail[t] = next[fail[s] * kClasses + c];
          next[s * kClasses + c] = t;
          queue[queued++] = t;
        } else {
          next[s * kClasses + c] = next[fail[s] * kClasses + c];
        }
      }
    }

    // Renumber: the root stays 0, states where a word ends go last; store rows.
    std::array<uint32_t, kStates> number{};
    uint32_t counter = 0;
    for (size_t s = 0; s < kStates; ++s)
      if (!accepting[s]) number[s] = counter++;
    firstAcceptingRow_ = counter * kClasses;
    for (size_t s = 0; s < kStates; ++s)
      if (accepting[s]) number[s] = counter++;
    for (size_t s = 0; s < kStates; ++s)
      for (uint32_t c = 0; c < kClasses; ++c)
        next_[number[s] * kClasses + c] = number[next[s * kClasses + c]] * kClasses;
  }

  // Byte -> alphabet class. Class 0 is every byte that occurs in no word; A-Z share the
  // class of a-z. Bytes outside ASCII only ever match themselves, and no word holds one.
  std::array<uint8_t, 256> classOf_{};
  // Transitions: next_[row + class] is the row of the next state, where a state's row is
  // its number times the class count (so the scan needs no multiplication). States in which
  // a word ends are numbered last, so "a word was seen" is one comparison.
  std::array<uint32_t, kStates * kClasses> next_{};
  uint32_t firstAcceptingRow_ = 0;
};

}  // namespace lucidra::patterns
