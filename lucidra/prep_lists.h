// The nodes that document preparation and the metadata reading work on, gathered in one
// walk of the document instead of one walk per step.
#pragma once

#include <vector>

#include "platform/html/dom.h"

namespace lucidra {

using platform::html::Node;

// Every list is in document order. Each step's list holds what a walk of its own would
// find at the point where the step runs, provided that the steps before it change the
// document only as gatherPrepLists assumes (see there).
struct PrepLists {
  // What the noscript images step reads first: every img and noscript.
  std::vector<Node*> imgs, noscripts;
  // Every script: the JSON-LD reading looks into them before they are removed.
  std::vector<Node*> scripts;
  // Outside script and noscript: what is left of the document once those are removed.
  std::vector<Node*> comments, styles, fonts;
  // Outside script, noscript and style as well: what is left once the styles are removed.
  std::vector<Node*> metas, links;
  // A br with children: turning breaks into paragraphs would detach more than a leaf, and
  // the meta and link lists must then be gathered again after preparation.
  bool brWithChildren = false;
  // Whether the document holds a br at all: with none, there are no breaks to turn into
  // paragraphs (no step before preparation adds one unless the lists are gathered again).
  bool anyBr = false;
};

PrepLists gatherPrepLists(Node* root);

}  // namespace lucidra
