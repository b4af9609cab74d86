// Tree helpers used by every pass of the engine.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/html/dom.h"

namespace lucidra {

using platform::html::Node;
using platform::html::Tag;

// For each tag in turn, the descendant elements with it in document order, concatenated.
// The node itself is never included.
std::vector<Node*> getAllNodesWithTag(const Node* n, std::initializer_list<Tag> tags);
// The first descendant element with the tag in document order, or nullptr.
Node* getElementByTagName(const Node* n, Tag tag);
// Visits the list from last to first; entries without parent are skipped; an entry is
// detached when there is no filter or the filter accepts it.
void removeNodes(const std::vector<Node*>& nodes, const std::function<bool(Node*)>& filter = nullptr);
// Visits the list from last to first and renames every element to the tag.
void replaceNodeTags(const std::vector<Node*>& nodes, Tag tag);
void forEachNode(const std::vector<Node*>& nodes, const std::function<void(Node*, size_t)>& fn);
// The node itself or the first following sibling that is an element or has text content.
Node* nextNode(Node* n);
// An img, or an element with exactly one element child, no text content, whose child is
// (recursively) a single image.
bool isSingleImage(const Node* n);

}  // namespace lucidra
