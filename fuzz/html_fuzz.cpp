// libFuzzer target for the HTML parser and serializer: parse the input, check that the tree's
// links are consistent, serialize it, parse the serialization again and serialize that; and
// parse the input as a fragment in a context the first byte picks.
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
      if (c->parent != n || c->prevSibling() != prev) std::abort();
      if (c->parserSlot_ != 0) std::abort();
      prev = c;
    }
    if (n->lastChild() != prev) std::abort();
  }
}

// Contexts for fragment parsing, one for each way a context changes the parse: insertion
// mode, tokenizer state, foreign namespace and integration points, select.
struct Context {
  const char* name;
  Namespace ns;
};
constexpr Context kContexts[] = {
    {"div", Namespace::HTML},     {"td", Namespace::HTML},       {"tr", Namespace::HTML},
    {"table", Namespace::HTML},   {"select", Namespace::HTML},   {"template", Namespace::HTML},
    {"html", Namespace::HTML},    {"title", Namespace::HTML},    {"script", Namespace::HTML},
    {"plaintext", Namespace::HTML}, {"frameset", Namespace::HTML}, {"path", Namespace::SVG},
    {"foreignObject", Namespace::SVG}, {"mi", Namespace::MathML}, {"annotation-xml", Namespace::MathML},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte also picks a fragment context for the rest of the input.
  if (size > 0) {
    const Context& c = kContexts[data[0] % (sizeof kContexts / sizeof kContexts[0])];
    Fragment f = parseFragment(input.substr(1), c.name, c.ns);
    checkLinks(f.root->parent);
    (void)outerHTML(f.root);
  }
  Document first = parseDocument(input);
  checkLinks(first.root);
  std::string html = outerHTML(first.root);

  Document second = parseDocument(html);
  checkLinks(second.root);
  (void)outerHTML(second.root);
  return 0;
}
