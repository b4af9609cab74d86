// libFuzzer target for the HTML parser and serializer: parse the input, check that the tree's
// links are consistent, serialize it, parse the serialization again and serialize that.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/html/parser.h"
#include "platform/html/serializer.h"

using namespace platform::html;

namespace {

// Every child points back to its parent and the sibling chain runs both ways.
void checkLinks(const Node* root) {
  for (const Node* n = root; n; n = nextInTree(n, root)) {
    const Node* prev = nullptr;
    for (const Node* c = n->firstChild; c; c = c->nextSibling) {
      if (c->parent != n || c->prevSibling != prev) std::abort();
      if (c->parserSlot_ != 0) std::abort();
      prev = c;
    }
    if (n->lastChild != prev) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Document first = parseDocument(input);
  checkLinks(first.root);
  std::string html = outerHTML(first.root);

  Document second = parseDocument(html);
  checkLinks(second.root);
  (void)outerHTML(second.root);
  return 0;
}
