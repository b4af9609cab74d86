// Small element readings shared by candidate selection, content assembly and cleaning.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html/dom.h"

namespace lucidra::sel {

using platform::html::Node;
using platform::html::Tag;

// The "class" value trimmed, every inner whitespace run reduced to one space.
std::string className(const Node* n);
// The "id" value trimmed.
std::string idOf(const Node* n);
// Class name, one space, id: what the unlikely-candidate and byline classifiers read.
std::string matchString(const Node* n);
// Number of code points (an invalid byte counts as one).
int64_t codePoints(std::string_view s);
// One of the nearest `levels` ancestors (parent first) has the tag. Bounded walk.
bool hasAncestorTag(const Node* n, Tag tag, int levels);
// Code points of the node's text content, counted only up to `limit` (stops early).
int64_t textCodePointsUpTo(const Node* n, int64_t limit);

// For each tag in turn, the descendant elements with it in document order (n excluded),
// gathered in a single walk.
std::vector<std::vector<Node*>> elementsByTags(Node* n, std::initializer_list<Tag> tags);

}  // namespace lucidra::sel
