#include "lucidra/subtree_measures.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace lucidra {

namespace html = platform::html;

namespace {

// A text segment's three flags in three bits, so that the sums of a frame hold two segments
// in 40 bytes rather than 56.
uint8_t segFlags(const TextSeg& s) {
  return static_cast<uint8_t>((s.seen ? 1 : 0) | (s.lead ? 2 : 0) | (s.trail ? 4 : 0));
}
TextSeg segOf(int64_t total, unsigned flags) { return {total, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0}; }

bool hasElementParent(const html::Node* n) { return n->parent && n->parent->isElement(); }
// An element that takes a share when one reaches it; above one that does not, none does.
bool takesShares(const html::Node* n) { return n && n->isElement() && hasElementParent(n); }

// What an open element has gathered of its subtree so far.
struct Sums {
  int64_t allTotal = 0;        // every text below: the segment's count...
  int64_t unanchoredTotal = 0; // text below that no anchor inside the subtree holds
  int64_t commas = 0;
  double linkLength = 0;       // anchors inside: own characters times coefficient
  uint8_t allFlags = 0;        // ...and its flags
  uint8_t unanchoredFlags = 0;

  TextSeg all() const { return segOf(allTotal, allFlags); }
  TextSeg unanchored() const { return segOf(unanchoredTotal, unanchoredFlags); }
  void setAll(const TextSeg& s) { allTotal = s.total, allFlags = segFlags(s); }
  void setUnanchored(const TextSeg& s) { unanchoredTotal = s.total, unanchoredFlags = segFlags(s); }
  bool operator==(const Sums&) const = default;
};

// Consecutive open elements whose sums are equal share one entry. A page nested a million
// levels deep repeats the same few sums at every level (each level's text is like the
// next), so the sums it holds are a handful of runs, not a million: only the element, its
// scored entry and its mark stay per level.
struct SumsRun {
  Sums sums;
  uint32_t count = 1;
};

// An open element during the walk: eight bytes, held for every level of a deep page.
struct Frame {
  static constexpr uint32_t kNoEntry = 0x7fffffff;
  html::Link<const html::Node> node;
  uint32_t scoredAt : 31;     // its first entry in the scored list, or kNoEntry
  uint32_t receives : 1 = 0;  // a share reaches it: its link density is wanted
};
static_assert(sizeof(Frame) == 8);

// One walk's state: a frame for each open element that needs a measure, where the scored
// list stands, and what the walk found.
//
// Only elements that need a measure get a frame: scored entries, anchors (whose text counts
// apart), and the elements a share may reach. The text of any other element goes straight
// to the nearest open frame, in document order, which is what its own frame would have
// handed on (segments compose whatever the grouping); text outside every frame is not
// measured at all. So a page nested a million levels deep in elements without a share to
// give or take holds no million frames.
//
// Which elements a share reaches is known only when the sharing element ends, after they
// opened. The first walk gives a frame to each element that takes shares and lies within
// kNear levels above the next scored entry (the list is in document order), which holds
// every receiver of ordinary pages; a receiver it missed is measured by a second walk that
// gives frames to exactly those.
class ScoreWalk {
 public:
  // The first walk.
  ScoreWalk(const std::deque<html::Node*>& scored, ShareOf shareOf, int levels)
      : scored_(scored), shareOf_(shareOf), levels_(levels) {
    seek();
  }
  // The second walk: frames for the elements of `missed`, whose measures join `out`.
  ScoreWalk(const std::deque<html::Node*>& none, const NodeIndex& missed, ScoredMeasures&& out)
      : scored_(none), shareOf_(nullptr), levels_(0), missed_(&missed), out_(std::move(out)) {}

  void open(const html::Node* n) {
    if (missed_) {
      const bool wanted = missed_->find(n) != NodeIndex::npos;
      if (wanted || n->is(html::Tag::A)) push(Frame{n, Frame::kNoEntry, wanted});
      return;
    }
    uint32_t first = Frame::kNoEntry;
    if (n == next_) {
      first = static_cast<uint32_t>(out_.met);
      advance();
    }
    if (first != Frame::kNoEntry || n->is(html::Tag::A) || (n->firstChild && takesShares(n) && nearAboveNext(n)))
      push(Frame{n, first});
  }

  // The element's subtree ends.
  void end(const html::Node* n) {
    if (!stack_.empty() && stack_.back().node == n) close();
  }

  void text(std::string_view data) {
    if (stack_.empty()) return;  // outside every frame
    int64_t commas = 0;
    TextSeg s = measureText(data, commas);
    Sums& f = topSums();
    f.setAll(joinSegs(f.all(), s));
    f.setUnanchored(joinSegs(f.unanchored(), s));
    f.commas += commas;
  }

  bool empty() const { return stack_.empty(); }
  const NodeIndex& missed() const { return missedHere_; }
  ScoredMeasures take() { return std::move(out_); }

  // Closes the element on top of the stack and hands its sums to its parent frame.
  void close() {
    const Frame f = stack_.back();
    Sums sums = top_.sums;
    if (f.node->is(html::Tag::A)) {
      // The anchor's own counter: the text whose nearest anchor it is.
      sums.linkLength += static_cast<double>(sums.unanchoredTotal) * getLinkDensityCoefficient(f.node);
      sums.setUnanchored(TextSeg{});
    }
    if (f.scoredAt != Frame::kNoEntry) settleScored(f, sums);
    if (f.receives) {
      out_.receivers.add(f.node);
      out_.linkDensities.push_back(sums.allTotal > 0 ? sums.linkLength / static_cast<double>(sums.allTotal) : 0);
    }
    pop();
    if (!stack_.empty()) {
      Sums& p = topSums();
      p.setAll(joinSegs(p.all(), sums.all()));
      p.setUnanchored(joinSegs(p.unanchored(), sums.unanchored()));
      p.commas += sums.commas;
      p.linkLength += sums.linkLength;
    }
  }

 private:
  static constexpr int kNear = 16;

  // Moves past the entry the walk just met and its repeats.
  void advance() {
    while (out_.met < scored_.size() && scored_[out_.met] == next_) ++out_.met;
    seek();
  }

  // Moves to the next entry with an element parent (the others hand on nothing and need no
  // measure), and looks up its nearest ancestors.
  void seek() {
    size_t& at = out_.met;
    while (at < scored_.size() && !hasElementParent(scored_[at])) ++at;
    next_ = at < scored_.size() ? scored_[at] : nullptr;
    nearCount_ = 0;
    nearMask_ = 0;
    for (const html::Node* a = next_ ? next_->parent : nullptr; a && nearCount_ < kNear; a = a->parent) {
      near_[nearCount_++] = a;
      nearMask_ |= maskBit(a);
    }
  }

  // Nodes are arena-allocated structs of a cache line or more: the bits above carry the
  // difference.
  static uint64_t maskBit(const html::Node* n) { return uint64_t{1} << ((reinterpret_cast<uintptr_t>(n) >> 6) & 63); }

  // The element lies within kNear levels above the next scored entry (a bit of the mask
  // rules out most elements that do not).
  bool nearAboveNext(const html::Node* n) const {
    if (!(nearMask_ & maskBit(n))) return false;
    return std::find(near_.begin(), near_.begin() + nearCount_, n) != near_.begin() + nearCount_;
  }

  // Opens a frame with nothing gathered yet. The element below it gathers nothing more until
  // this one closes: the moment to join its sums to an equal run below.
  void push(const Frame& f) {
    if (stack_.empty()) {
      top_ = SumsRun{};
    } else if (top_.sums == Sums{}) {
      ++top_.count;
    } else {
      if (!runs_.empty() && runs_.back().sums == top_.sums) runs_.back().count += top_.count;
      else runs_.push_back(top_);
      top_ = SumsRun{};
    }
    stack_.push_back(f);
  }

  void pop() {
    if (--top_.count == 0 && !runs_.empty()) {
      top_ = runs_.back();
      runs_.pop_back();
    }
    stack_.pop_back();
  }

  // The sums of the top frame, to change: taken out of its run when others share it.
  Sums& topSums() {
    if (top_.count > 1) {
      --top_.count;
      runs_.push_back(top_);
      top_.count = 1;
    }
    return top_.sums;
  }

  // The share of every entry of the closing element, and the mark on the ancestors it goes to.
  void settleScored(const Frame& f, const Sums& sums) {
    const double share = shareOf_(CharsAndCommas{sums.allTotal, sums.commas});
    if (share == 0) return;
    for (size_t i = f.scoredAt; i < scored_.size() && scored_[i] == f.node; ++i) out_.shares.push_back({i, share});
    // The frames below are open ancestors, nearest first.
    size_t below = stack_.size() - 1;
    const html::Node* a = f.node->parent;
    for (int level = 0; level < levels_ && takesShares(a); ++level, a = a->parent) {
      if (below > 0 && stack_[below - 1].node == a) stack_[--below].receives = true;
      else missedHere_.add(a);
    }
  }

  const std::deque<html::Node*>& scored_;
  const ShareOf shareOf_;
  const int levels_;
  const NodeIndex* missed_ = nullptr;  // the second walk's elements
  ScoredMeasures out_;
  NodeIndex missedHere_;  // receivers without a frame in this walk
  const html::Node* next_ = nullptr;  // the next scored entry the walk looks for
  int nearCount_ = 0;
  uint64_t nearMask_ = 0;
  std::array<const html::Node*, kNear> near_{};
  // Deques: on a page nested a million levels deep the stack holds a million frames, and
  // a vector would hold up to twice that while it grows.
  std::deque<Frame> stack_;
  // The frames' sums, bottom to top, equal neighbours together: the top frame's run apart
  // (nearly every step reads or changes it), the runs below it in the deque.
  SumsRun top_;
  std::deque<SumsRun> runs_;
};

void walkTree(const html::Node* root, ScoreWalk& walk) {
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
      walk.end(n);
    }
    // Next node in document order, closing the frames whose subtrees end here.
    if (n == root) break;
    while (!n->nextSibling) {
      n = n->parent;
      if (!n) break;
      walk.end(n);
      if (n == root) break;
    }
    n = n && n != root ? n->nextSibling : nullptr;
  }
  while (!walk.empty()) walk.close();
}

}  // namespace

ScoredMeasures measureScored(const html::Node* root, const std::deque<html::Node*>& scored, ShareOf shareOf,
                             int levels) {
  ScoreWalk first(scored, shareOf, levels);
  walkTree(root, first);
  ScoredMeasures out = first.take();
  // Elements end after the elements inside them: back to the list's order.
  std::sort(out.shares.begin(), out.shares.end(), [](const auto& a, const auto& b) { return a.entry < b.entry; });
  if (first.missed().size() == 0) return out;
  const std::deque<html::Node*> none;
  ScoreWalk second(none, first.missed(), std::move(out));
  walkTree(root, second);
  return second.take();
}

}  // namespace lucidra
