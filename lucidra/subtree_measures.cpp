#include "lucidra/subtree_measures.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace lucidra {

namespace html = platform::html;

namespace {

// A text segment's three flags in three bits, so that a frame holds two segments in 48
// bytes rather than 64: a page nested a million levels deep holds a million frames.
uint8_t segFlags(const TextSeg& s) {
  return static_cast<uint8_t>((s.seen ? 1 : 0) | (s.lead ? 2 : 0) | (s.trail ? 4 : 0));
}
TextSeg segOf(int64_t total, unsigned flags) { return {total, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0}; }

bool hasElementParent(const html::Node* n) { return n->parent && n->parent->isElement(); }

// An open element during the walk, gathering its subtree.
struct Frame {
  const html::Node* node;
  uint32_t scoredAt;           // its first entry in the scored list, or NodeIndex::npos
  uint8_t allFlags = 0;        // every text below: the segment's flags...
  uint8_t unanchoredFlags = 0; // text below that no anchor inside the subtree holds
  bool receives = false;       // a scored element below hands it a share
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

// The walk's state: one frame per open element, and where the scored list stands.
class ScoreWalk {
 public:
  ScoreWalk(const std::deque<html::Node*>& scored, ShareOf shareOf, int levels)
      : scored_(scored), shareOf_(shareOf), levels_(levels) {}

  void open(const html::Node* n) {
    // Entries without an element parent hand on nothing: there is nothing to measure.
    size_t& at = out_.met;
    while (at < scored_.size() && !hasElementParent(scored_[at])) ++at;
    uint32_t first = NodeIndex::npos;
    if (at < scored_.size() && scored_[at] == n) {
      first = static_cast<uint32_t>(at);
      while (at < scored_.size() && scored_[at] == n) ++at;
    }
    stack_.push_back(Frame{n, first});
  }

  void text(std::string_view data) {
    if (stack_.empty()) return;  // outside every element
    int64_t commas = 0;
    TextSeg s = measureText(data, commas);
    Frame& f = stack_.back();
    f.setAll(joinSegs(f.all(), s));
    f.setUnanchored(joinSegs(f.unanchored(), s));
    f.commas += commas;
  }

  // Closes the element on top of the stack and hands its sums to its parent frame.
  void close() {
    Frame& f = stack_.back();
    if (f.node->is(html::Tag::A)) {
      // The anchor's own counter: the text whose nearest anchor it is.
      f.linkLength += static_cast<double>(f.unanchoredTotal) * getLinkDensityCoefficient(f.node);
      f.setUnanchored(TextSeg{});
    }
    if (f.scoredAt != NodeIndex::npos) settleScored(f);
    if (f.receives) {
      out_.receivers.add(f.node);
      out_.linkDensities.push_back(f.allTotal > 0 ? f.linkLength / static_cast<double>(f.allTotal) : 0);
    }
    if (stack_.size() > 1) {
      Frame& p = stack_[stack_.size() - 2];
      p.setAll(joinSegs(p.all(), f.all()));
      p.setUnanchored(joinSegs(p.unanchored(), f.unanchored()));
      p.commas += f.commas;
      p.linkLength += f.linkLength;
    }
    stack_.pop_back();
  }

  bool empty() const { return stack_.empty(); }
  const html::Node* top() const { return stack_.back().node; }
  ScoredMeasures take() {
    // Elements end after the elements inside them: back to the list's order.
    std::sort(out_.shares.begin(), out_.shares.end(), [](const auto& a, const auto& b) { return a.entry < b.entry; });
    return std::move(out_);
  }

 private:
  // The share of every entry of the closing element, and the mark on the ancestors it goes to.
  void settleScored(const Frame& f) {
    const double share = shareOf_(CharsAndCommas{f.allTotal, f.commas});
    if (share == 0) return;
    for (size_t i = f.scoredAt; i < scored_.size() && scored_[i] == f.node; ++i) out_.shares.push_back({i, share});
    // Every ancestor inside the walk has a frame: the parent's is the next one down.
    for (size_t level = 0; level < static_cast<size_t>(levels_) && level + 2 <= stack_.size(); ++level) {
      Frame& a = stack_[stack_.size() - 2 - level];
      if (a.node->isElement() && hasElementParent(a.node)) a.receives = true;
    }
  }

  const std::deque<html::Node*>& scored_;
  const ShareOf shareOf_;
  const int levels_;
  ScoredMeasures out_;
  // A deque: on a page nested a million levels deep the stack holds a million frames, and
  // a vector would hold up to twice that while it grows.
  std::deque<Frame> stack_;
};

}  // namespace

ScoredMeasures measureScored(const html::Node* root, const std::deque<html::Node*>& scored, ShareOf shareOf,
                             int levels) {
  // Every element and the document get a frame, so that an element's share finds its
  // ancestors' frames open below its own; text goes to the frame of its parent.
  ScoreWalk walk(scored, shareOf, levels);
  const html::Node* n = root;
  while (n) {
    if (n->isText()) {
      walk.text(n->data());
    } else if (n->isElement() || n->isDocument()) {
      walk.open(n);
      if (n->firstChild) {
        n = n->firstChild;
        continue;
      }
      walk.close();
    }
    // Next node in document order, closing the frames whose subtrees end here.
    if (n == root) break;
    while (!n->nextSibling) {
      n = n->parent;
      if (!n) break;
      walk.close();
      if (n == root) break;
    }
    n = n && n != root ? n->nextSibling : nullptr;
  }
  while (!walk.empty()) walk.close();
  return walk.take();
}

}  // namespace lucidra
