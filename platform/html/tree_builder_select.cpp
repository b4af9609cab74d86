// The select element in "in body": its contents are parsed as body content (so div,
// button, svg and formatting elements stay inside it), and a selectedcontent element
// mirrors the contents of the selected option each time that option is closed.
#include "platform/html/tree_builder.h"

namespace platform::html {

namespace {

const Node* topmostSelect(const OpenElements& open) {
  const long pos = open.topIndexOf(Tag::Select);
  return pos == OpenElements::kNone ? nullptr : open.at(static_cast<size_t>(pos));
}

bool isDisabledOption(const Node* option) {
  if (option->hasAttr("disabled")) return true;
  const Node* p = option->parent;
  return p && isHtml(p, Tag::Optgroup) && p->hasAttr("disabled");
}

}  // namespace

// A fragment parsed as the contents of a select holds no select or input of its own.
bool TreeBuilder::inFragmentOfSelect() const { return context_ && isHtml(context_, Tag::Select); }

void TreeBuilder::startSelect(const TreeToken& t) {
  if (inFragmentOfSelect()) return;
  // A select inside an open one is not nested: it closes the open one and is dropped.
  if (open_.hasInScope(Tag::Select, Scope::Default)) {
    open_.popUntilTag(Tag::Select);
    return;
  }
  reconstructFormatting();
  insertElement(t);
  framesetOk_ = false;
}

void TreeBuilder::endSelect() {
  if (open_.hasInScope(Tag::Select, Scope::Default)) open_.popUntilTag(Tag::Select);
}

bool TreeBuilder::closeSelectForInput() {
  if (inFragmentOfSelect()) return false;
  if (open_.hasInScope(Tag::Select, Scope::Default)) open_.popUntilTag(Tag::Select);
  return true;
}

// Inside a select an option closes the open option (an optgroup also the open optgroup)
// even when other elements were opened after it; elsewhere only an option that is the
// current node is closed.
void TreeBuilder::startOptionOrOptgroup(const TreeToken& t) {
  if (open_.hasInScope(Tag::Select, Scope::Default)) {
    generateImpliedEndTags(t.tag == Tag::Option ? Tag::Optgroup : Tag::Other);
  } else if (currentIs(Tag::Option)) {
    open_.pop();
  }
  reconstructFormatting();
  Node* n = insertElement(t);
  if (t.tag == Tag::Option) noteOption(n);
}

void TreeBuilder::closeOptionsBeforeHr() {
  if (open_.hasInScope(Tag::Select, Scope::Default)) generateImpliedEndTags();
}

void TreeBuilder::startSelectedcontent(const TreeToken& t) {
  reconstructFormatting();
  Node* n = insertElement(t);
  const Node* select = topmostSelect(open_);
  if (!select) return;
  SelectState& s = selects_[select];
  if (s.selectedcontent) return;
  s.selectedcontent = n;
  open_.watchOptionPops(this);
}

// The selectedness rules as options arrive: a "selected" attribute selects its option
// (the last such wins); without one, the first option that is not disabled is selected.
void TreeBuilder::noteOption(Node* option) {
  const Node* select = topmostSelect(open_);
  if (!select) return;
  SelectState& s = selects_[select];
  if (option->hasAttr("selected")) {
    s.selected = option;
  } else if (!s.selected && !isDisabledOption(option)) {
    s.selected = option;
  }
}

void TreeBuilder::optionPopped(Node* option) {
  const Node* select = topmostSelect(open_);
  if (!select || select->hasAttr("multiple")) return;
  auto it = selects_.find(select);
  if (it == selects_.end() || !it->second.selectedcontent || it->second.selected != option) return;
  flushText();  // the option's last text may still be pending
  mirrorInto(it->second.selectedcontent, option);
}

// Replaces the children of `selectedcontent` by a deep copy of the option's children.
// Each option is copied at most once (when it is closed), so the copies stay linear in
// the page. A selectedcontent inside the option itself is left out of the copy: copying
// it into itself would never end.
void TreeBuilder::mirrorInto(Node* selectedcontent, const Node* option) {
  while (Node* c = selectedcontent->firstChild) detach(c);
  Node* parentCopy = selectedcontent;  // the copy of n's parent
  for (const Node* n = option->firstChild; n;) {
    if (n != selectedcontent) {
      Node* copy = n->isElement() ? cloneElement(n) : arena_.newNode(n->kind);
      if (!n->isElement()) copy->setDataView(n->data());
      appendChild(parentCopy, copy);
      if (n->firstChild) {
        parentCopy = copy;
        n = n->firstChild;
        continue;
      }
    }
    // Up to the next sibling, following the copy's parents in step.
    while (n != option && !n->nextSibling) {
      n = n->parent;
      parentCopy = parentCopy->parent;
    }
    if (n == option) break;
    n = n->nextSibling;
  }
}

}  // namespace platform::html
