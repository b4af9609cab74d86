// Final preparation of the chosen content, and the last two of its passes: class lists
// reduced to the preserved names, and the engine's marker attributes removed.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/parser.h"
#include "lucidra/utils.h"

namespace lucidra {
namespace {

using platform::html::nextInTree;

std::vector<std::string_view> splitClasses(std::string_view value) {
  std::vector<std::string_view> names;
  size_t i = 0, start = 0;
  bool inName = false;
  while (i < value.size()) {
    size_t at = i;
    bool space = isUnicodeSpace(decodeRune(value, i));
    if (space && inName) names.push_back(value.substr(start, at - start));
    if (!space && !inName) start = at;
    inName = !space;
  }
  if (inName) names.push_back(value.substr(start));
  return names;
}

}  // namespace

void Parser::postProcessContent(Node* root) {
  fixRelativeURIs(root);
  simplifyNestedElements(root);
  if (!KeepAllClasses) cleanClasses(root);
  clearLucidraAttr(root);
}

void Parser::cleanClasses(Node* n) {
  for (Node* cur = n; cur != nullptr; cur = nextInTree(cur, n)) {
    if (!cur->isElement() && cur != n) continue;
    const platform::html::Attribute* cls = cur->findAttr("class");
    if (cls == nullptr) continue;
    std::string kept;
    for (std::string_view name : splitClasses(cls->value)) {
      if (std::find(PreservedClasses.begin(), PreservedClasses.end(), name) == PreservedClasses.end()) continue;
      if (!kept.empty()) kept.push_back(' ');
      kept.append(name);
    }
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
