// Collapsing chains of single-child wrapper elements into their innermost member, and
// dropping empty wrappers.
//
// Each collapse carries the outer element's attributes over to its only child (the outer
// value wins on a conflict, new keys are appended). Done one step at a time, the carried
// list grows with every level, so a deep chain would cost time quadratic in its depth.
// Instead a whole chain is followed first, the carried attributes are kept as a running
// summary (key order and the value the next carry would deliver), and only the innermost
// member gets a real attribute list: the same result in time linear in the chain.
#include <list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lucidra/parser.h"
#include "platform/text/space.h"

namespace lucidra {

using platform::text::trimUnicodeSpace;

namespace {

using platform::html::Attribute;
using platform::html::AttrNamespace;

// The attribute list a carry would hand on, summarised: each distinct key in order of first
// occurrence, with the value its last occurrence holds (a carry assigns every occurrence in
// turn, so the last one is what remains).
class CarriedAttributes {
 public:
  // Becomes the summary of carry(current list, own attributes of `n`).
  void carryInto(const Node* n) {
    struct Own {
      std::string_view last;
      int count = 0;
    };
    std::unordered_map<std::string_view, Own> own;
    std::vector<std::string_view> ownOrder;
    for (const Attribute& a : n->attrs()) {
      Own& o = own[a.key];
      if (o.count++ == 0) ownOrder.push_back(a.key);
      o.last = a.value;
    }
    auto front = order_.begin();
    for (std::string_view key : ownOrder) {
      const Own& o = own[key];
      // The first own occurrence takes the carried value; a later duplicate keeps its own.
      std::string_view value = o.last;
      auto it = entries_.find(key);
      if (it != entries_.end()) {
        if (o.count == 1) value = it->second.value;
        if (it->second.pos == front) ++front;
        order_.erase(it->second.pos);
        entries_.erase(it);
      }
      entries_[key] = Entry{value, order_.insert(front, key)};
    }
  }

  // The value the next carry delivers for the key, if any.
  const std::string_view* find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.value;
  }

  // Gives `to` the attribute list carry(current list, own attributes of `to`) produces.
  void applyTo(Node* to) const {
    std::unordered_map<std::string_view, bool> seen;
    for (Attribute& a : to->editAttrs()) {
      if (seen[a.key]) continue;
      seen[a.key] = true;
      if (const std::string_view* v = find(a.key)) a.value = to->arena()->copy(*v);
    }
    for (std::string_view key : order_) {
      if (!seen.contains(key)) to->appendAttr(key, entries_.at(key).value, AttrNamespace::None);
    }
  }

 private:
  struct Entry {
    std::string_view value;
    std::list<std::string_view>::iterator pos;
  };
  std::list<std::string_view> order_;
  std::unordered_map<std::string_view, Entry> entries_;
};

bool isWrapperTag(const Node* n) { return n->is(Tag::Div) || n->is(Tag::Section); }

// The page wrapper and the engine's other elements carry ids beginning with "lucidra".
bool hasEngineId(std::string_view id) { return trimUnicodeSpace(id).starts_with("lucidra"); }

}  // namespace

void Parser::simplifyNestedElements(Node* root) {
  auto hasSingleWrapper = [this](Node* n) {
    return hasSingleTagInsideElement(n, Tag::Div) || hasSingleTagInsideElement(n, Tag::Section);
  };

  Node* node = root;
  while (node != nullptr) {
    if (deadlinePassed()) return;
    // The root has no parent and is never a candidate.
    bool candidate = node->parent != nullptr && isWrapperTag(node) && !hasEngineId(node->attr("id"));
    if (candidate && isElementWithoutContent(node)) {
      node = removeAndGetNext(node);
      continue;
    }
    if (!candidate || !hasSingleWrapper(node)) {
      node = getNextNode(node, false);
      continue;
    }

    // Follow the chain of single wrappers down to the member where collapsing stops; each
    // inner member is judged with the id it would have after the carries above it.
    CarriedAttributes carried;
    carried.carryInto(node);
    Node* inner = node->firstElementChild();
    while (true) {
      const std::string_view* carriedId = carried.find("id");
      std::string_view id = carriedId != nullptr ? *carriedId : inner->attr("id");
      if (hasEngineId(id) || isElementWithoutContent(inner) || !hasSingleWrapper(inner)) break;
      carried.carryInto(inner);
      inner = inner->firstElementChild();
    }
    carried.applyTo(inner);
    platform::html::replaceChild(node->parent, inner, node);
    node = inner;  // judged again: it may be empty now, or end the chain
  }
}

}  // namespace lucidra
