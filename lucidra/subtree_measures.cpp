#include "lucidra/subtree_measures.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <vector>

namespace lucidra {

namespace html = platform::html;

namespace {

// A text segment's three flags in three bits, so that the sums of a frame hold two segments
// in 40 bytes rather than 56.
constexpr uint8_t kSeen = 1, kLead = 2, kTrail = 4;
uint8_t segFlags(const TextSeg& s) {
  return static_cast<uint8_t>((s.seen ? kSeen : 0) | (s.lead ? kLead : 0) | (s.trail ? kTrail : 0));
}

// joinSegs on segments kept as a count and flag bits: a becomes a followed by b. (Each closing
// frame joins two segments into its parent; unpacking and packing the flags cost more than
// the join.)
inline __attribute__((always_inline)) void joinInto(int64_t& total, uint8_t& flags, int64_t bTotal, uint8_t bFlags) {
  if (!(flags & kSeen)) {
    // Nothing counted in a: its total is 0, and b's (0 without a counted character) stands.
    const uint8_t space = (flags | bFlags) & kLead;
    total = bTotal;
    flags = (bFlags & kSeen) ? static_cast<uint8_t>(kSeen | space | (bFlags & kTrail)) : (space ? kLead | kTrail : 0);
    return;
  }
  if (!(bFlags & kSeen)) {
    if (bFlags & kLead) flags |= kTrail;
    return;
  }
  total += bTotal + (((flags & kTrail) || (bFlags & kLead)) ? 1 : 0);
  flags = static_cast<uint8_t>(kSeen | (flags & kLead) | (bFlags & kTrail));
}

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

  // The sums of a text.
  static Sums ofText(std::string_view data) {
    Sums s;
    const TextSeg seg = measureText(data, s.commas);
    s.allTotal = s.unanchoredTotal = seg.total;
    s.allFlags = s.unanchoredFlags = segFlags(seg);
    return s;
  }
  // What follows is b's subtree (or text).
  void join(const Sums& b) {
    joinInto(allTotal, allFlags, b.allTotal, b.allFlags);
    joinInto(unanchoredTotal, unanchoredFlags, b.unanchoredTotal, b.unanchoredFlags);
    commas += b.commas;
    linkLength += b.linkLength;
  }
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
  // Entry numbers from here on are not matched (a page within the budget has far fewer).
  static constexpr uint32_t kNoEntry = 0x3fffffff;
  html::Link<const html::Node> node;
  uint32_t scoredAt : 30;     // its first entry in the scored list, or kNoEntry
  uint32_t anchor : 1;        // an anchor: its text counts apart (kept here, as a deep
                              // page's node has long left the cache when its frame closes)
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
      : scored_(scored), shareOf_(shareOf), levels_(levels), nextAt_(scored.begin()) {
    seek();
  }
  // The second walk: frames for the elements of `missed`, whose measures join `out`.
  ScoreWalk(const std::deque<html::Node*>& none, const NodeIndex& missed, ScoredMeasures&& out)
      : scored_(none), shareOf_(nullptr), levels_(0), missed_(&missed), out_(std::move(out)),
        nextAt_(none.begin()) {}

  void open(const html::Node* n) {
    if (const Frame f = frameFor(n); f.node.raw() != 0) push(f, n);
  }

  // An element whose only child is a text: measured and closed at once, without a frame
  // pushed (most scored elements of a page of short paragraphs are such).
  void leaf(const html::Node* n, std::string_view data) {
    const Frame f = frameFor(n);
    if (f.node.raw() == 0) return text(data);
    Sums sums = Sums::ofText(data);
    finish(f, sums);
  }

  // The element's subtree ends.
  void end(const html::Node* n) {
    if (n == topNode_) close();
  }

  void text(std::string_view data) {
    if (depth_ == 0) return;  // outside every frame
    int64_t commas = 0;
    const TextSeg seg = measureText(data, commas);
    const uint8_t flags = segFlags(seg);
    Sums& f = topSums();
    joinInto(f.allTotal, f.allFlags, seg.total, flags);
    joinInto(f.unanchoredTotal, f.unanchoredFlags, seg.total, flags);
    f.commas += commas;
  }

  bool empty() const { return depth_ == 0; }
  const NodeIndex& missed() const { return missedHere_; }
  ScoredMeasures take() { return std::move(out_); }

  // Closes the element on top of the stack and hands its sums to its parent frame.
  void close() {
    const Frame f = topFrame_;
    Sums sums = top_.sums;
    pop();
    finish(f, sums);
  }

 private:
  static constexpr int kNear = 16;

  // The frame the element gets, or one without a node when it needs none.
  Frame frameFor(const html::Node* n) {
    if (missed_) {
      const bool wanted = missed_->find(n) != NodeIndex::npos;
      const bool anchor = n->is(html::Tag::A);
      return wanted || anchor ? Frame{n, Frame::kNoEntry, anchor, wanted} : Frame{};
    }
    uint32_t first = Frame::kNoEntry;
    if (n == next_) {
      first = static_cast<uint32_t>(out_.met);
      advance();
    }
    const bool anchor = n->is(html::Tag::A);
    // An element above the next entry has children.
    if (first != Frame::kNoEntry || anchor || (nearAboveNext(n) && takesShares(n))) return Frame{n, first, anchor};
    return Frame{};
  }

  // The element of frame f ends with these sums, its frame (if it had one) already popped:
  // its shares and marks, its link density when wanted, and its sums to its parent frame.
  // (Inlined in both callers: a call passing the sums cost more than the work.)
  __attribute__((always_inline)) void finish(const Frame& f, Sums& sums) {
    if (f.anchor) {
      // The anchor's own counter: the text whose nearest anchor it is. (Without any, it
      // adds nothing; its href is not read.)
      if (sums.unanchoredTotal != 0)
        sums.linkLength += static_cast<double>(sums.unanchoredTotal) * getLinkDensityCoefficient(f.node);
      sums.unanchoredTotal = 0;
      sums.unanchoredFlags = 0;
    }
    if (f.scoredAt != Frame::kNoEntry) settleScored(f, sums);
    if (f.receives) {
      out_.receivers.add(f.node);
      out_.linkDensities.push_back(sums.allTotal > 0 ? sums.linkLength / static_cast<double>(sums.allTotal) : 0);
    }
    // Sums of nothing change nothing (and would take the parent's sums out of their run).
    if (depth_ > 0 && !(sums == Sums{})) topSums().join(sums);
  }

  // Moves past the entry the walk just met and its repeats.
  void advance() {
    while (nextAt_ != scored_.end() && *nextAt_ == next_) ++nextAt_, ++out_.met;
    seek();
  }

  // Moves to the next entry with an element parent (the others hand on nothing and need no
  // measure), and looks up its nearest ancestors.
  void seek() {
    while (nextAt_ != scored_.end() && !hasElementParent(*nextAt_)) ++nextAt_, ++out_.met;
    next_ = nextAt_ != scored_.end() && out_.met < Frame::kNoEntry ? *nextAt_ : nullptr;
    findNear();
  }

  // The next entry's nearest ancestors. Consecutive entries mostly share all but a level
  // or two of them (paragraphs of one container, or each nested one level below the last):
  // the walk up stops where it meets the previous entry's list, the rest is taken from
  // there, and the mask changes by the ancestors that came and went.
  void findNear() {
    std::array<const html::Node*, kNear> fresh;
    int count = 0;
    int joinAt = nearCount_;
    const html::Node* a = next_ ? next_->parent.get() : nullptr;
    for (; a && count < kNear; a = a->parent) {
      if (const int k = nearIndex(a); k >= 0) {
        joinAt = k;
        break;
      }
      fresh[count++] = a;
    }
    // The previous list from joinAt on is the chain above a (as far as it went).
    const int kept = joinAt < nearCount_ ? std::min(nearCount_ - joinAt, kNear - count) : 0;
    for (int k = 0; k < joinAt; ++k) forget(near_[k]);
    for (int k = joinAt + kept; k < nearCount_; ++k) forget(near_[k]);
    if (kept > 0 && count != joinAt) std::memmove(&near_[count], &near_[joinAt], sizeof(near_[0]) * kept);
    for (int k = 0; k < count; ++k) note(near_[k] = fresh[k]);
    nearCount_ = count + kept;
    for (a = nearCount_ > 0 ? near_[nearCount_ - 1]->parent.get() : nullptr; a && nearCount_ < kNear; a = a->parent)
      note(near_[nearCount_++] = a);
  }

  // Nodes are arena-allocated structs of 40 bytes, aligned to 8: the bits above the lowest
  // three carry the difference.
  static unsigned maskBitOf(const html::Node* n) { return (reinterpret_cast<uintptr_t>(n) >> 3) & 63; }
  static uint64_t maskBit(const html::Node* n) { return uint64_t{1} << maskBitOf(n); }
  // An ancestor joins the list, or leaves it: a mask bit is set while a node of the list has it.
  void note(const html::Node* n) {
    const unsigned b = maskBitOf(n);
    ++nearBitCounts_[b];
    nearMask_ |= uint64_t{1} << b;
  }
  void forget(const html::Node* n) {
    const unsigned b = maskBitOf(n);
    if (--nearBitCounts_[b] == 0) nearMask_ &= ~(uint64_t{1} << b);
  }

  // Where the element stands in the list of the next entry's ancestors, or -1 (a bit of the
  // mask rules out most elements that are not in it).
  int nearIndex(const html::Node* n) const {
    if (!(nearMask_ & maskBit(n))) return -1;
    for (int k = 0; k < nearCount_; ++k)
      if (near_[k] == n) return k;
    return -1;
  }
  // The element lies within kNear levels above the next scored entry.
  bool nearAboveNext(const html::Node* n) const { return nearIndex(n) >= 0; }

  // Opens a frame with nothing gathered yet. The element below it gathers nothing more until
  // this one closes: the moment to join its sums to an equal run below.
  void push(const Frame& f, const html::Node* n) {
    if (depth_ == 0) {
      top_ = SumsRun{};
    } else {
      if (top_.sums == Sums{}) {
        ++top_.count;
      } else {
        if (!runs_.empty() && runs_.back().sums == top_.sums) runs_.back().count += top_.count;
        else runs_.push_back(top_);
        top_ = SumsRun{};
      }
      stack_.push_back(topFrame_);
    }
    topFrame_ = f;
    topNode_ = n;
    ++depth_;
  }

  void pop() {
    if (--top_.count == 0 && !runs_.empty()) {
      top_ = runs_.back();
      runs_.pop_back();
    }
    if (--depth_ == 0) {
      topNode_ = nullptr;
      return;
    }
    topFrame_ = stack_.back();
    stack_.pop_back();
    topNode_ = topFrame_.node;
  }

  // The open frame i levels below the top one.
  Frame& frameBelowTop(size_t i) { return i == 0 ? topFrame_ : stack_[stack_.size() - i]; }

  // The sums of the top frame, to change: taken out of its run when others share it.
  Sums& topSums() {
    if (top_.count > 1) {
      --top_.count;
      runs_.push_back(top_);
      top_.count = 1;
    }
    return top_.sums;
  }

  // The share of every entry of the ended element, and the mark on the ancestors it goes to
  // (its open ancestors are the open frames, nearest first). Most elements have none: that
  // much is inlined.
  __attribute__((always_inline)) void settleScored(const Frame& f, const Sums& sums) {
    const double share = shareOf_(CharsAndCommas{sums.allTotal, sums.commas});
    if (share != 0) handOn(f, share);
  }
  __attribute__((noinline)) void handOn(const Frame& f, double share) {
    const html::Node* node = f.node;
    for (size_t i = f.scoredAt; i < scored_.size() && scored_[i] == node; ++i) out_.shares.push_back({i, share});
    size_t below = 0;  // frames passed
    const html::Node* a = node->parent;
    for (int level = 0; level < levels_ && takesShares(a); ++level, a = a->parent) {
      if (below < depth_ && frameBelowTop(below).node == a) frameBelowTop(below++).receives = true;
      else missedHere_.add(a);
    }
  }

  const std::deque<html::Node*>& scored_;
  const ShareOf shareOf_;
  const int levels_;
  const NodeIndex* missed_ = nullptr;  // the second walk's elements
  ScoredMeasures out_;
  NodeIndex missedHere_;  // receivers without a frame in this walk
  std::deque<html::Node*>::const_iterator nextAt_;  // scored_[out_.met]
  const html::Node* next_ = nullptr;  // the next scored entry the walk looks for
  int nearCount_ = 0;
  uint64_t nearMask_ = 0;
  std::array<uint8_t, 64> nearBitCounts_{};  // the list's nodes with each mask bit
  std::array<const html::Node*, kNear> near_{};  // its ancestors, nearest first
  // The open frames: the top one apart (nearly every step reads it), the others in a deque:
  // on a page nested a million levels deep the stack holds a million frames, and a vector
  // would hold up to twice that while it grows.
  Frame topFrame_{};
  const html::Node* topNode_ = nullptr;  // its element, null when no frame is open
  size_t depth_ = 0;
  std::deque<Frame> stack_;
  // The frames' sums, bottom to top, equal neighbours together: the top frame's run apart,
  // the runs below it in the deque.
  SumsRun top_;
  std::deque<SumsRun> runs_;
};

void walkTree(const html::Node* root, ScoreWalk& walk) {
  const html::Node* n = root;
  while (n) {
    if (n->isText()) {
      walk.text(n->data());
    } else if (n->isElement() || n->isDocument()) {
      const html::Node* child = n->firstChild;
      if (child && child->isText() && !child->nextSibling && n != root) {
        walk.leaf(n, child->data());
      } else {
        walk.open(n);
        if (child) {
          n = child;
          continue;
        }
        walk.end(n);
      }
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
