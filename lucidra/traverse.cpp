// Tree helpers used by every pass of the engine.
#include "lucidra/traverse.h"

#include "lucidra/utils.h"

namespace lucidra {

std::vector<Node*> getAllNodesWithTag(const Node* n, std::initializer_list<Tag> tags) {
  if (tags.size() == 1) return platform::html::getElementsByTag(n, *tags.begin());
  std::vector<Node*> out;
  for (Tag t : tags) {
    std::vector<Node*> some = platform::html::getElementsByTag(n, t);
    out.insert(out.end(), some.begin(), some.end());
  }
  return out;
}

Node* getElementByTagName(const Node* n, Tag tag) { return platform::html::firstElementByTag(n, tag); }

void removeNodes(const std::vector<Node*>& nodes, const std::function<bool(Node*)>& filter) {
  // Last to first, so that a container's descendants are judged before the container.
  for (size_t i = nodes.size(); i-- > 0;) {
    Node* n = nodes[i];
    if (!n->parent) continue;
    if (!filter || filter(n)) platform::html::detach(n);
  }
}

void replaceNodeTags(const std::vector<Node*>& nodes, Tag tag) {
  for (size_t i = nodes.size(); i-- > 0;)
    if (nodes[i]->isElement()) nodes[i]->rename(tag);
}

void forEachNode(const std::vector<Node*>& nodes, const std::function<void(Node*, size_t)>& fn) {
  for (size_t i = 0; i < nodes.size(); ++i) fn(nodes[i], i);
}

Node* nextNode(Node* n) {
  for (Node* c = n; c; c = c->nextSibling)
    if (c->isElement() || hasTextContent(c)) return c;
  return nullptr;
}

bool isSingleImage(const Node* n) {
  if (n->is(Tag::Img)) return true;
  // No text content at the top means none further down either, so it is tested once
  // (testing it at every level would cost the depth times the subtree).
  if (hasTextContent(n)) return false;
  for (const Node* c = n;;) {
    if (c->childElementCount() != 1) return false;
    c = c->firstElementChild();
    if (c->is(Tag::Img)) return true;
  }
}

}  // namespace lucidra
