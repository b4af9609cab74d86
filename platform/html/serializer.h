// HTML serialization (the WHATWG fragment serialization algorithm), written to a Sink in
// pieces so that a byte budget can stop it.
#pragma once

#include <string>

#include "platform/base/error.h"
#include "platform/base/sink.h"
#include "platform/html/dom.h"

namespace platform::html {

// The node itself and its subtree (a Document node writes its children).
Status renderOuter(const Node* n, Sink& sink);
// The children of the node only.
Status renderInner(const Node* n, Sink& sink);

std::string outerHTML(const Node* n);
std::string innerHTML(const Node* n);

}  // namespace platform::html
