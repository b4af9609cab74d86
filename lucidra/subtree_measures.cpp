#include "lucidra/subtree_measures.h"

#include <vector>

#include "lucidra/utils.h"

namespace lucidra {

namespace html = platform::html;

namespace {

// What a character counter makes of a stretch of text: its count when counted alone, and
// whether whitespace lies before its first or after its last counted character (for a
// stretch without such a character, whether it holds whitespace at all).
struct Seg {
  int64_t total = 0;
  bool seen = false;
  bool lead = false;
  bool trail = false;
};

Seg combine(const Seg& a, const Seg& b) {
  if (!a.seen) {
    bool space = a.lead || b.lead;
    if (!b.seen) return {0, false, space, space};
    return {b.total, true, space, b.trail};
  }
  if (!b.seen) return {a.total, true, a.lead, a.trail || b.lead};
  return {a.total + b.total + ((a.trail || b.lead) ? 1 : 0), true, a.lead, b.trail};
}

Seg textSeg(std::string_view text, int64_t& commas) {
  Seg s;
  bool pendingSpace = false;
  for (size_t i = 0; i < text.size();) {
    char32_t c = decodeRune(text, i);
    if (isUnicodeSpace(c)) {
      if (s.seen) pendingSpace = true;
      else s.lead = true;
      continue;
    }
    if (isComma(c)) ++commas;
    s.total += (s.seen && pendingSpace) ? 2 : 1;
    s.seen = true;
    pendingSpace = false;
  }
  if (s.seen) s.trail = pendingSpace;
  else s.trail = s.lead;
  return s;
}

// An open element during the walk, gathering its subtree.
struct Frame {
  const html::Node* node;
  Seg all;          // every text below
  Seg unanchored;   // text below that no anchor inside the subtree holds
  int64_t commas = 0;
  double linkLength = 0;  // anchors inside: own characters times coefficient
};

}  // namespace

std::unordered_map<const html::Node*, SubtreeMeasure> measureSubtrees(
    const html::Node* root, const std::unordered_set<const html::Node*>& wanted) {
  std::unordered_map<const html::Node*, SubtreeMeasure> out;
  out.reserve(wanted.size());
  std::vector<Frame> stack;

  // Closes the element on top of the stack and hands its sums to its parent frame.
  auto close = [&]() {
    Frame f = stack.back();
    stack.pop_back();
    if (f.node->is(html::Tag::A)) {
      // The anchor's own counter: the text whose nearest anchor it is.
      f.linkLength += static_cast<double>(f.unanchored.total) * getLinkDensityCoefficient(f.node);
      f.unanchored = Seg{};
    }
    if (wanted.count(f.node)) {
      double density = f.all.total > 0 ? f.linkLength / static_cast<double>(f.all.total) : 0;
      out[f.node] = {f.all.total, f.commas, density};
    }
    if (!stack.empty()) {
      Frame& p = stack.back();
      p.all = combine(p.all, f.all);
      p.unanchored = combine(p.unanchored, f.unanchored);
      p.commas += f.commas;
      p.linkLength += f.linkLength;
    }
  };

  const html::Node* n = root;
  while (n) {
    if (n->isText()) {
      if (!stack.empty()) {
        int64_t commas = 0;
        Seg s = textSeg(n->data(), commas);
        Frame& f = stack.back();
        f.all = combine(f.all, s);
        f.unanchored = combine(f.unanchored, s);
        f.commas += commas;
      }
    } else if (n->isElement() || n->isDocument()) {
      stack.push_back(Frame{n, {}, {}, 0, 0});
      if (n->firstChild) {
        n = n->firstChild;
        continue;
      }
      close();
    }
    // Next node in document order, closing the elements whose subtrees end here.
    if (n == root) break;
    while (!n->nextSibling) {
      n = n->parent;
      if (!n) return out;
      close();
      if (n == root) return out;
    }
    n = n->nextSibling;
  }
  return out;
}

}  // namespace lucidra
