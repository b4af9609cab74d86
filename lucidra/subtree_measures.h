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

struct SubtreeMeasure {
  int64_t chars = 0;         // as countCharsAndCommas
  int64_t commas = 0;        // as countCharsAndCommas
  double linkDensity = 0;    // as Parser::getLinkDensity
  bool measured = false;     // the element lies in the walked subtree
};

// Measures of the elements of `wanted` (entry k for the node numbered k); those that lie in
// root's subtree (root included) are measured, the others keep measured == false.
std::vector<SubtreeMeasure> measureSubtrees(const platform::html::Node* root, const NodeIndex& wanted);

}  // namespace lucidra
