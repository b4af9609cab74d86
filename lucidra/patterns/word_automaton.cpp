#include "lucidra/patterns/word_automaton.h"

#include <cstddef>

namespace lucidra::patterns {

namespace {

unsigned char foldASCII(unsigned char b) { return (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b; }

}  // namespace

WordAutomaton::WordAutomaton(std::initializer_list<std::string_view> words) {
  // Alphabet: one class per distinct (folded) byte of the words.
  for (std::string_view w : words) {
    for (unsigned char b : w) {
      unsigned char f = foldASCII(b);
      if (classOf_[f] == 0) classOf_[f] = static_cast<uint8_t>(classCount_++);
    }
  }
  for (unsigned char c = 'a'; c <= 'z'; ++c) classOf_[c - 'a' + 'A'] = classOf_[c];

  // Trie, flat: child[s * classCount_ + c]. 0 is the root and "no edge" is marked by the
  // root too, which is fine while building because the root is never a child.
  const uint32_t k = classCount_;
  std::vector<uint32_t> child(k, 0);
  std::vector<uint8_t> accepting(1, 0);
  for (std::string_view w : words) {
    uint32_t s = 0;
    for (unsigned char b : w) {
      uint32_t c = classOf_[foldASCII(b)];
      if (child[s * k + c] == 0) {
        child[s * k + c] = static_cast<uint32_t>(accepting.size());
        child.resize(child.size() + k, 0);
        accepting.push_back(0);
      }
      s = child[s * k + c];
    }
    accepting[s] = 1;
  }

  // Breadth-first completion of the transitions (classic Aho-Corasick construction):
  // a missing edge goes where the failure state's edge goes.
  const size_t states = accepting.size();
  std::vector<uint32_t> next(states * classCount_, 0);
  std::vector<uint32_t> fail(states, 0), queue;
  queue.reserve(states);
  for (uint32_t c = 0; c < classCount_; ++c) {
    uint32_t t = child[c];
    next[c] = t;
    if (t != 0) queue.push_back(t);
  }
  for (size_t qi = 0; qi < queue.size(); ++qi) {
    uint32_t s = queue[qi];
    if (accepting[fail[s]]) accepting[s] = 1;
    for (uint32_t c = 0; c < classCount_; ++c) {
      uint32_t t = child[s * k + c];
      if (t != 0) {
        fail[t] = next[fail[s] * classCount_ + c];
        next[s * classCount_ + c] = t;
        queue.push_back(t);
      } else {
        next[s * classCount_ + c] = next[fail[s] * classCount_ + c];
      }
    }
  }

  // Renumber: the root stays 0, states where a word ends go last; store rows.
  std::vector<uint32_t> number(states);
  uint32_t counter = 0;
  for (size_t s = 0; s < states; ++s)
    if (!accepting[s]) number[s] = counter++;
  firstAcceptingRow_ = counter * classCount_;
  for (size_t s = 0; s < states; ++s)
    if (accepting[s]) number[s] = counter++;
  next_.assign(states * classCount_, 0);
  for (size_t s = 0; s < states; ++s)
    for (uint32_t c = 0; c < classCount_; ++c)
      next_[number[s] * classCount_ + c] = number[next[s * classCount_ + c]] * classCount_;
}

}  // namespace lucidra::patterns
