// Final preparation of the chosen content, and the last two of its passes: class lists
// reduced to the preserved names, and the engine's marker attributes removed.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/parser.h"
#include "platform/text/space.h"
#include "platform/text/utf8.h"

namespace lucidra {

using platform::text::Invalid;
using platform::text::isUnicodeSpace;
using platform::text::readRune;

namespace {

using platform::html::nextInTree;

// Calls visit(name) for each class name of the value, in order: the runs between white
// space (Unicode white space separates; ASCII bytes are read without decoding).
template <typename Visit>
void forEachClassName(std::string_view value, Visit&& visit) {
  size_t i = 0, start = 0;
  bool inName = false;
  while (i < value.size()) {
    const size_t at = i;
    const unsigned char b = static_cast<unsigned char>(value[i]);
    bool space;
    if (b < 0x80) {
      space = b == 0x20 || (b >= 0x09 && b <= 0x0D);
      ++i;
    } else {
      space = isUnicodeSpace(readRune(value, i, Invalid::kEachByte));
    }
    if (space && inName) visit(value.substr(start, at - start));
    if (!space && !inName) start = at;
    inName = !space;
  }
  if (inName) visit(value.substr(start));
}

}  // namespace

void Parser::postProcessContent(Node* root) {
  fixRelativeURIs(root);
  simplifyNestedElements(root);
  if (!options.KeepAllClasses) cleanClasses(root);
  clearLucidraAttr(root);
}

void Parser::cleanClasses(Node* n) {
  for (Node* cur = n; cur != nullptr; cur = nextInTree(cur, n)) {
    if (!cur->isElement() && cur != n) continue;
    const platform::html::Attribute* cls = cur->findAttr("class");
    if (cls == nullptr) continue;
    std::string kept;
    forEachClassName(cls->value, [&](std::string_view name) {
      if (std::find(options.PreservedClasses.begin(), options.PreservedClasses.end(), name) == options.PreservedClasses.end()) return;
      if (!kept.empty()) kept.push_back(' ');
      kept.append(name);
    });
    if (kept.empty()) {
      cur->removeAttr("class");
    } else {
      cur->setAttr("class", kept);
    }
  }
}

void Parser::clearLucidraAttr(Node* n) {
  for (Node* cur = n; cur != nullptr; cur = nextInTree(cur, n)) {
    if (!cur->isElement() && cur != n) continue;
    cur->removeAttr("data-lucidra-score");
    cur->removeAttr("data-lucidra-table");
  }
}

}  // namespace lucidra
