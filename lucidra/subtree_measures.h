// Character counts, comma counts and link densities of many subtrees from one walk.
//
// Candidate selection measures every scored element and every candidate; candidates nest
// (a section inside a section inside a section...), so measuring each subtree on its own
// would visit deep pages quadratically often. The counts compose: a subtree's count
// follows from its children's counts and whether whitespace touches their edges.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "platform/html/dom.h"

namespace lucidra {

struct SubtreeMeasure {
  int64_t chars = 0;         // as countCharsAndCommas
  int64_t commas = 0;        // as countCharsAndCommas
  double linkDensity = 0;    // as Parser::getLinkDensity
};

// Measures of every element of `wanted` that lies in root's subtree (root included).
std::unordered_map<const platform::html::Node*, SubtreeMeasure> measureSubtrees(
    const platform::html::Node* root, const std::unordered_set<const platform::html::Node*>& wanted);

}  // namespace lucidra
