// The class name and id of an element as the engine reads them: trimmed, inner whitespace
// runs collapsed.
#pragma once

#include <string>
#include <string_view>

#include "platform/html/dom.h"

namespace lucidra {

using platform::html::Node;

// The class name: the "class" value trimmed, every inner whitespace run one space.
std::string getClassName(const Node* n);
// The same, as a view of the attribute value when that is already in this form (the usual
// case: ASCII words with single spaces between them), otherwise of `scratch` holding it.
std::string_view classNameView(const Node* n, std::string& scratch);
// The text needs no trimming or collapsing: printable ASCII words with single spaces between
// them. (False does not mean it needs any: other texts are simply not examined further.)
bool isCollapsedASCII(std::string_view s);
// Appends the text trimmed, every inner whitespace run collapsed to one space.
void appendCollapsed(std::string_view raw, std::string& out);
// The id: the "id" value trimmed.
std::string_view getId(const Node* n);

}  // namespace lucidra
