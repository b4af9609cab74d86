// SVG and MathML: the name adjustments of the HTML parser for foreign elements.
#pragma once

#include <string_view>

#include "platform/html/dom.h"

namespace platform::html {

// The case-corrected SVG element name for a lower-case tag name ("clippath" -> "clipPath"),
// or the name itself.
std::string_view adjustSvgTagName(std::string_view lowerName);

// Attribute adjustments, applied in place: SVG attribute case, MathML "definitionURL", and
// the xlink / xml / xmlns namespaced attributes.
void adjustSvgAttributes(Node* n);
void adjustMathmlAttributes(Node* n);
void adjustForeignAttributes(Node* n);

}  // namespace platform::html
