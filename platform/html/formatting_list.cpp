#include "platform/html/formatting_list.h"

#include <cstring>

#include "platform/html/open_elements.h"

namespace platform::html {
namespace {

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Every pushed element hashes its name and attributes (long URLs among them), so eight
// bytes at a time. Equal hashes are only a hint: the rules compare the elements themselves.
uint64_t hashText(std::string_view s) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdULL;
    h ^= h >> 29;
  }
  // The last bytes: the final eight of a longer text (overlapping the loop's last word),
  // else byte by byte.
  uint64_t tail = 0;
  if (i < s.size() && s.size() >= 8) std::memcpy(&tail, s.data() + s.size() - 8, 8);
  else
    for (; i < s.size(); ++i) tail = tail << 8 | static_cast<unsigned char>(s[i]);
  h = (h ^ tail) * 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 32);
}

// Same name, namespace and attributes (in any order). A known tag stands for its name.
bool sameElementShape(const Node* a, const Node* b) {
  if (a->tag != b->tag || a->ns != b->ns || a->attrCount() != b->attrCount()) return false;
  if (a->tag == Tag::Other && a->name() != b->name()) return false;
  for (const Attribute& x : a->attrs()) {
    bool found = false;
    for (const Attribute& y : b->attrs()) {
      if (x.key == y.key && x.ns == y.ns) {
        found = x.value == y.value;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

uint64_t FormattingList::signature(const Node* n) {
  uint64_t h = mix(hashText(n->name()) + static_cast<uint64_t>(n->ns));
  for (const Attribute& a : n->attrs())
    h += mix(hashText(a.key) * 31 + hashText(a.value) + static_cast<uint64_t>(a.ns));
  return h;
}

// Keyed by tag: every element the list takes in has a formatting element's tag, and the
// name's hash on every push, removal and look-up was a large part of a link's cost.
uint64_t FormattingList::nameKey(Tag tag, uint32_t depth) {
  return mix(static_cast<uint64_t>(tag) << 33 | static_cast<uint64_t>(depth) << 1 | 1);
}

uint64_t FormattingList::sigKey(uint64_t sig, uint32_t depth) { return mix(sig + depth) << 1; }

size_t FormattingList::Counts::slotOf(uint64_t key) const {
  const size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>(key ^ (key >> 29)) & mask;
  while (slots_[i].used && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

uint32_t FormattingList::Counts::get(uint64_t key) const {
  const Slot& s = slots_[slotOf(key)];
  return s.used ? s.count : 0;
}

size_t FormattingList::Counts::findOrInsert(uint64_t key) {
  size_t i = slotOf(key);
  if (!slots_[i].used) {
    // At most half full: probes stay short.
    if ((used_ + 1) * 2 > slots_.size()) {
      rebuild();
      i = slotOf(key);
    }
    slots_[i] = {key, 0, true, false};
    ++used_;
  }
  return i;
}

FormattingList::Counts::State FormattingList::Counts::add(uint64_t key, int delta) {
  Slot& s = slots_[findOrInsert(key)];
  s.count += static_cast<uint32_t>(delta);
  return {s.count, s.marked};
}

uint32_t& FormattingList::Counts::counter(uint64_t key) { return slots_[findOrInsert(key)].count; }

void FormattingList::Counts::mark(uint64_t key) { slots_[findOrInsert(key)].marked = true; }

// Keeps the live counters only, in a table four times their number (at least the initial
// size): at least a quarter of the table's slots are inserted between two rebuilds, so
// their cost stays linear in the number of insertions.
void FormattingList::Counts::rebuild() {
  std::vector<Slot> old;
  old.swap(slots_);
  size_t live = 0;
  for (const Slot& s : old) live += s.used && (s.count != 0 || s.marked);
  size_t size = kInitialSlots;
  while (size < live * 4) size *= 2;
  slots_.assign(size, Slot{});
  used_ = 0;
  for (const Slot& s : old)
    if (s.used && (s.count != 0 || s.marked)) {
      slots_[slotOf(s.key)] = s;
      ++used_;
    }
}

void FormattingList::Counts::clear() {
  if (used_ == 0) return;
  if (slots_.size() > kInitialSlots) slots_ = std::vector<Slot>(kInitialSlots);
  else slots_.assign(kInitialSlots, Slot{});
  used_ = 0;
}

// Signatures (a hash of every attribute value, long URLs among them) only matter once a
// section holds three elements of one name, which most pages never reach: a link is closed
// by the next one. So the name's counter in the section carries a mark, set when its count
// first passes three; only elements of a marked name are signed. The mark stays, so each
// element is walked by signSection at most once.
bool FormattingList::countName(uint64_t nk) {
  Counts::State s = counts_.add(nk, +1);
  if (s.marked) return true;
  if (s.count <= 3) return false;
  signSection(nk);
  return true;
}

void FormattingList::sign(Entry& e) {
  e.sig = signature(e.node);
  e.hasSig = true;
}

// Signs and counts the elements of this name already in the last section, and marks it.
void FormattingList::signSection(uint64_t nk) {
  for (long i = static_cast<long>(entries_.size()) - 1; i >= 0 && entries_[i].node; --i) {
    Entry& o = entries_[i];
    if (o.hasSig || nameKey(o.node->tag, o.depth) != nk) continue;
    sign(o);
    counts_.add(sigKey(o.sig, o.depth), +1);
  }
  counts_.mark(nk);
}

void FormattingList::uncount(const Entry& e) {
  counts_.add(nameKey(e.node->tag, e.depth), -1);
  if (e.hasSig) counts_.add(sigKey(e.sig, e.depth), -1);
}

bool FormattingList::contains(const Node* n) const { return (n->parserSlot_ & kFormattingBit) != 0; }

void FormattingList::clear() {
  for (const Entry& e : entries_)
    if (e.node) e.node->parserSlot_ &= ~kFormattingBit;
  entries_.clear();
  counts_.clear();
  depth_ = 0;
}

void FormattingList::pushMarker() {
  ++depth_;
  entries_.push_back({nullptr, 0, depth_});
}

void FormattingList::push(Node* n) {
  Entry e{n, 0, depth_, false};
  const uint64_t nk = nameKey(n->tag, depth_);
  // Three identical elements need more than three of the same name, counting this one.
  if (countName(nk)) {
    sign(e);
    uint32_t& same = counts_.counter(sigKey(e.sig, depth_));
    const long earliest = same >= 3 ? earliestOfThreeLike(e) : kNone;
    if (earliest == kNone) {
      ++same;
    } else {
      // Noah's Ark. The element removed had this one's name and signature, so its
      // signature's counter passes to this one unchanged; only the name's, counted up
      // above, comes down again. Lists of unclosed <b><i> do this at every tag.
      entries_[static_cast<size_t>(earliest)].node->parserSlot_ &= ~kFormattingBit;
      entries_.erase(entries_.begin() + earliest);
      counts_.add(nk, -1);
    }
  }
  entries_.push_back(e);
  n->parserSlot_ |= kFormattingBit;
}

// The earliest of the three last elements of this section identical to e's, or kNone.
long FormattingList::earliestOfThreeLike(const Entry& e) const {
  int seen = 0;
  for (long i = static_cast<long>(entries_.size()) - 1; i >= 0 && entries_[i].node; --i) {
    const Entry& o = entries_[i];
    if (o.sig == e.sig && o.hasSig && sameElementShape(o.node, e.node) && ++seen == 3) return i;
  }
  return kNone;
}

void FormattingList::clearToLastMarker() {
  while (!entries_.empty()) {
    Entry e = entries_.back();
    entries_.pop_back();
    if (!e.node) {
      --depth_;
      return;
    }
    e.node->parserSlot_ &= ~kFormattingBit;
    uncount(e);
  }
}

long FormattingList::indexOf(const Node* n) const {
  if (!contains(n)) return kNone;
  for (long i = static_cast<long>(entries_.size()) - 1; i >= 0; --i)
    if (entries_[i].node == n) return i;
  return kNone;
}

void FormattingList::removeAt(size_t i) {
  Entry e = entries_[i];
  entries_.erase(entries_.begin() + static_cast<long>(i));
  if (!e.node) return;
  e.node->parserSlot_ &= ~kFormattingBit;
  uncount(e);
}

void FormattingList::remove(const Node* n) {
  long i = indexOf(n);
  if (i != kNone) removeAt(static_cast<size_t>(i));
}

void FormattingList::replaceAt(size_t i, Node* n) {
  entries_[i].node->parserSlot_ &= ~kFormattingBit;
  entries_[i].node = n;
  n->parserSlot_ |= kFormattingBit;
}

void FormattingList::insertAt(size_t i, Node* n) {
  Entry e{n, 0, depth_, false};
  if (countName(nameKey(n->tag, depth_))) {
    sign(e);
    counts_.add(sigKey(e.sig, depth_), +1);
  }
  entries_.insert(entries_.begin() + static_cast<long>(i), e);
  n->parserSlot_ |= kFormattingBit;
}

long FormattingList::lastAfterMarker(Tag tag) const {
  if (counts_.get(nameKey(tag, depth_)) == 0) return kNone;
  for (long i = static_cast<long>(entries_.size()) - 1; i >= 0 && entries_[i].node; --i) {
    const Node* n = entries_[i].node;
    if (n->tag == tag && n->ns == Namespace::HTML) return i;
  }
  return kNone;
}

}  // namespace platform::html
