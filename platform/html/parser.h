// HTML5 parsing (WHATWG tree construction, scripting enabled: the content of a noscript
// element is one text node). Never fails: malformed input has a defined tree.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/html/dom.h"
#include "platform/html/input_stream.h"

namespace platform::html {

// Parses UTF-8 text (invalid byte sequences become U+FFFD) into a new document.
Document parseDocument(std::string_view utf8);
// The same, with the text handed over: the document keeps it, and its names, texts and
// attribute values point into it instead of holding copies. Text known to be valid UTF-8
// (a decoder's output) is not checked again.
Document parseDocumentKeepingText(std::string&& utf8, InputText kind = InputText::Unchecked);

// The fragment parsing algorithm (as for innerHTML): parses UTF-8 text as the contents of
// a context element, named in lower case ("td", "title", "path") in the given namespace,
// scripting enabled. The context decides the tokenizer's first state and the insertion
// mode. `root` is the `html` element of a new document; its children are the fragment's
// nodes.
struct Fragment {
  std::shared_ptr<Arena> arena;
  Node* root = nullptr;
};
Fragment parseFragment(std::string_view utf8, std::string_view contextName, Namespace contextNs = Namespace::HTML);

// Parses into an existing arena (for documents whose nodes move into another tree of the
// same arena); returns the Document node.
Node* parseDocumentInto(std::string_view utf8, Arena& arena);

}  // namespace platform::html
