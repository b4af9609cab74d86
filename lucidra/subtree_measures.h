// Character counts, comma counts and link densities of many subtrees from one walk.
//
// Candidate selection measures every scored element and every candidate; candidates nest
// (a section inside a section inside a section...), so measuring each subtree on its own
// would visit deep pages quadratically often. The counts compose: a subtree's count
// follows from its children's counts and whether whitespace touches their edges.
#pragma once

#include <cstdint>
#include <vector>

#include "lucidra/node_index.h"
#include "platform/html/dom.h"

namespace lucidra {

// Twenty-four bytes: a page of millions of scored paragraphs has a measure for each, so
// "not measured" is a negative count rather than a flag that would pad the struct to 32.
struct SubtreeMeasure {
  int64_t chars = -1;        // as countCharsAndCommas; -1 when not measured
  int64_t commas = 0;        // as countCharsAndCommas
  double linkDensity = 0;    // as Parser::getLinkDensity

  // The element lies in the walked subtree.
  bool measured() const { return chars >= 0; }
};
static_assert(sizeof(SubtreeMeasure) == 24);

// Measures of the elements of `wanted` (entry k for the node numbered k); those that lie in
// root's subtree (root included) are measured, the others stay unmeasured.
std::vector<SubtreeMeasure> measureSubtrees(const platform::html::Node* root, const NodeIndex& wanted);

}  // namespace lucidra
