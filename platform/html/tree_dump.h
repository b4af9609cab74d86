// A text dump of a document tree in the html5lib tree-construction test format: one
// "| " line per node, two spaces per level, attributes sorted by name, template contents
// under a "content" line. Used to compare this parser with a reference parser.
#pragma once

#include <string>

#include "platform/html/dom.h"

namespace platform::html {

std::string dumpTree(const Node* document);
// The same for the children of any node (a fragment's root): they stand at the first level.
std::string dumpChildren(const Node* parent);

}  // namespace platform::html
