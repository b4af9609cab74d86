// Final preparation of the chosen content: absolute references, collapsed wrappers,
// reduced class lists and no engine markers left.
#include <algorithm>
#include <string>
#include <string_view>

#include "lucidra/parser.h"
#include "lucidra/utils.h"

namespace lucidra {
namespace {

using platform::html::nextInTree;

// Wrappers the walk may collapse or drop; the page wrapper ("lucidra-page-1") and the
// root are kept whatever they hold.
bool isCollapsibleWrapper(const Node* n) {
  return n->parent != nullptr && (n->is(Tag::Div) || n->is(Tag::Section)) && !getId(n).starts_with("lucidra");
}

// The outer element's attributes move onto its only child; on a conflict the outer wins.
void carryAttributes(const Node* from, Node* to) {
  for (const auto& a : from->attrs()) {
    if (to->hasAttr(a.key)) {
      to->setAttr(a.key, a.value);
    } else {
      to->appendAttr(a.key, a.value, platform::html::AttrNamespace::None);
    }
  }
}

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

void Parser::simplifyNestedElements(Node* root) {
  Node* node = root;
  while (node != nullptr) {
    if (isCollapsibleWrapper(node)) {
      if (isElementWithoutContent(node)) {
        node = removeAndGetNext(node);
        continue;
      }
      if (hasSingleTagInsideElement(node, Tag::Div) || hasSingleTagInsideElement(node, Tag::Section)) {
        Node* child = node->firstElementChild();
        carryAttributes(node, child);
        platform::html::replaceChild(node->parent, child, node);
        node = child;  // a chain of single wrappers collapses into its innermost member
        continue;
      }
    }
    node = getNextNode(node, false);
  }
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
