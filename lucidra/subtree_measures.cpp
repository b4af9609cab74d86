#include "lucidra/subtree_measures.h"

#include <deque>
#include <vector>

#include "lucidra/text_measures.h"

namespace lucidra {

namespace html = platform::html;

namespace {

// An open element during the walk, gathering its subtree.
struct Frame {
  const html::Node* node;
  uint32_t number;      // in the wanted index, or NodeIndex::npos
  TextSeg all;          // every text below
  TextSeg unanchored;   // text below that no anchor inside the subtree holds
  int64_t commas = 0;
  double linkLength = 0;  // anchors inside: own characters times coefficient
};

}  // namespace

std::vector<SubtreeMeasure> measureSubtrees(const html::Node* root, const NodeIndex& wanted) {
  std::vector<SubtreeMeasure> out(wanted.size());
  // Only the wanted elements and the anchors (whose text counts apart) are gathered in a
  // frame of their own. The text of any other element goes straight to the nearest open
  // frame, in document order, which is what its own frame would have handed on (segments
  // compose whatever the grouping); text outside every frame is not measured at all.
  // A deque: on a page nested a million levels deep the stack holds a million frames, and
  // a vector would hold up to twice that while it grows.
  std::deque<Frame> stack;

  // Closes the element on top of the stack and hands its sums to its parent frame.
  auto close = [&]() {
    Frame& f = stack.back();
    if (f.node->is(html::Tag::A)) {
      // The anchor's own counter: the text whose nearest anchor it is.
      f.linkLength += static_cast<double>(f.unanchored.total) * getLinkDensityCoefficient(f.node);
      f.unanchored = TextSeg{};
    }
    if (const uint32_t k = f.number; k != NodeIndex::npos) {
      double density = f.all.total > 0 ? f.linkLength / static_cast<double>(f.all.total) : 0;
      out[k] = {f.all.total, f.commas, density, true};
    }
    if (stack.size() > 1) {
      Frame& p = stack[stack.size() - 2];
      p.all = joinSegs(p.all, f.all);
      p.unanchored = joinSegs(p.unanchored, f.unanchored);
      p.commas += f.commas;
      p.linkLength += f.linkLength;
    }
    stack.pop_back();
  };
  const auto closeIfOpen = [&](const html::Node* n) {
    if (!stack.empty() && stack.back().node == n) close();
  };

  const html::Node* n = root;
  while (n) {
    if (n->isText()) {
      if (!stack.empty()) {
        int64_t commas = 0;
        TextSeg s = measureText(n->data(), commas);
        Frame& f = stack.back();
        f.all = joinSegs(f.all, s);
        f.unanchored = joinSegs(f.unanchored, s);
        f.commas += commas;
      }
    } else if (n->isElement() || n->isDocument()) {
      if (const uint32_t k = wanted.find(n); k != NodeIndex::npos || n->is(html::Tag::A))
        stack.push_back(Frame{n, k, {}, {}, 0, 0});
      if (n->firstChild) {
        n = n->firstChild;
        continue;
      }
      closeIfOpen(n);
    }
    // Next node in document order, closing the frames whose subtrees end here.
    if (n == root) break;
    while (!n->nextSibling) {
      n = n->parent;
      if (!n) return out;
      closeIfOpen(n);
      if (n == root) return out;
    }
    n = n->nextSibling;
  }
  return out;
}

}  // namespace lucidra
