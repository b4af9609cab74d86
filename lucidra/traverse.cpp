// Tree helpers used by every pass of the engine.
#include "lucidra/traverse.h"

#include <utility>

#include "lucidra/selection_helpers.h"
#include "lucidra/text_measures.h"

namespace lucidra {

using platform::html::nextInTree;

std::vector<Node*> getAllNodesWithTag(const Node* n, std::initializer_list<Tag> tags) {
  if (tags.size() == 0) return {};
  if (tags.size() == 1) {
    std::vector<Node*> out;
    const Tag tag = *tags.begin();
    for (const Node* c = nextInTree(n, n); c; c = nextInTree(c, n))
      if (c->isElement() && c->tag == tag) out.push_back(const_cast<Node*>(c));
    return out;
  }
  // One walk for all the tags: each tag's elements gather in a list of their own, and the
  // lists are joined in the order of the tags.
  std::vector<std::vector<Node*>> found = sel::elementsByTags(const_cast<Node*>(n), tags);
  std::vector<Node*> out = std::move(found[0]);
  for (size_t i = 1; i < found.size(); ++i) out.insert(out.end(), found[i].begin(), found[i].end());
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
