// HTML5 parsing (WHATWG tree construction, scripting enabled: the content of a noscript
// element is one text node). Never fails: malformed input has a defined tree.
#pragma once

#include <string>
#include <string_view>

#include "platform/html/dom.h"

namespace platform::html {

// Parses UTF-8 text (invalid byte sequences become U+FFFD) into a new document.
Document parseDocument(std::string_view utf8);
// The same, with the text handed over: the document keeps it, and its names, texts and
// attribute values point into it instead of holding copies.
Document parseDocumentKeepingText(std::string&& utf8);

// Parses into an existing arena (for documents whose nodes move into another tree of the
// same arena); returns the Document node.
Node* parseDocumentInto(std::string_view utf8, Arena& arena);

}  // namespace platform::html
