// Character counts, comma counts and link densities of many subtrees from one walk.
//
// Candidate selection measures every scored element and every candidate; candidates nest
// (a section inside a section inside a section...), so measuring each subtree on its own
// would visit deep pages quadratically often. The counts compose: a subtree's count
// follows from its children's counts and whether whitespace touches their edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "lucidra/node_index.h"
#include "lucidra/text_measures.h"
#include "platform/html/dom.h"

namespace lucidra {

// The share a scored element hands to its ancestors given its counts; 0 for none.
using ShareOf = double (*)(const CharsAndCommas&);

// What the walk learns for the scored elements, kept only where it is read: most elements
// of a page of millions of short paragraphs hand on no share, and take no room here.
struct ScoredMeasures {
  struct Share {
    size_t entry;  // in the scored list
    double share;  // what shareOf made of its counts, never 0
  };
  // The entries with a share, in the list's order. An entry without an element parent hands
  // on nothing and is not measured.
  std::vector<Share> shares;
  // scored[0, met) are settled; the entries from `met` on were not found in document order
  // (the walk expects the list in document order, a repeated entry next to itself) and are
  // left to be measured apart.
  size_t met = 0;
  // Each element parent up to `levels` levels above an element with a share (and itself
  // below an element): the elements that receive a share, numbered as their walk ends...
  NodeIndex receivers;
  // ...and their link densities, as Parser::getLinkDensity, by that number.
  std::vector<double> linkDensities;
};

// Measures the elements of `scored` (elements in root's subtree, in document order) and the
// elements that receive their shares, in one walk over root's subtree (two when a receiver
// lies far above the first scored element below it).
ScoredMeasures measureScored(const platform::html::Node* root, const std::deque<platform::html::Node*>& scored,
                             ShareOf shareOf, int levels);

}  // namespace lucidra
