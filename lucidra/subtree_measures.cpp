#include "lucidra/subtree_measures.h"

#include <deque>
#include <vector>

#include "lucidra/text_measures.h"

namespace lucidra {

namespace html = platform::html;

namespace {

// A text segment's three flags in three bits, so that a frame holds two segments in 48
// bytes rather than 64: a page nested a million levels deep holds a million frames.
uint8_t segFlags(const TextSeg& s) {
  return static_cast<uint8_t>((s.seen ? 1 : 0) | (s.lead ? 2 : 0) | (s.trail ? 4 : 0));
}
TextSeg segOf(int64_t total, unsigned flags) { return {total, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0}; }

// An open element during the walk, gathering its subtree.
struct Frame {
  const html::Node* node;
  uint32_t number;             // in the wanted index, or NodeIndex::npos
  uint8_t allFlags = 0;        // every text below: the segment's flags...
  uint8_t unanchoredFlags = 0; // text below that no anchor inside the subtree holds
  int64_t allTotal = 0;        // ...and its count
  int64_t unanchoredTotal = 0;
  int64_t commas = 0;
  double linkLength = 0;  // anchors inside: own characters times coefficient

  TextSeg all() const { return segOf(allTotal, allFlags); }
  TextSeg unanchored() const { return segOf(unanchoredTotal, unanchoredFlags); }
  void setAll(const TextSeg& s) { allTotal = s.total, allFlags = segFlags(s); }
  void setUnanchored(const TextSeg& s) { unanchoredTotal = s.total, unanchoredFlags = segFlags(s); }
};
static_assert(sizeof(Frame) <= 48);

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
      f.linkLength += static_cast<double>(f.unanchoredTotal) * getLinkDensityCoefficient(f.node);
      f.setUnanchored(TextSeg{});
    }
    if (const uint32_t k = f.number; k != NodeIndex::npos) {
      double density = f.allTotal > 0 ? f.linkLength / static_cast<double>(f.allTotal) : 0;
      out[k] = {f.allTotal, f.commas, density};
    }
    if (stack.size() > 1) {
      Frame& p = stack[stack.size() - 2];
      p.setAll(joinSegs(p.all(), f.all()));
      p.setUnanchored(joinSegs(p.unanchored(), f.unanchored()));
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
        f.setAll(joinSegs(f.all(), s));
        f.setUnanchored(joinSegs(f.unanchored(), s));
        f.commas += commas;
      }
    } else if (n->isElement() || n->isDocument()) {
      if (const uint32_t k = wanted.find(n); k != NodeIndex::npos || n->is(html::Tag::A))
        stack.push_back(Frame{n, k});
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
