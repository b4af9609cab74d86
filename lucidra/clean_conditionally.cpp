// Conditional cleaning: elements of one tag are measured in a single walk of their subtree
// and removed when the measures say page furniture (link lists, galleries, forms, ads).
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/inspect_node.h"
#include "lucidra/node_index.h"
#include "lucidra/parser.h"
#include "lucidra/patterns/label_words.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/selection_helpers.h"
#include "lucidra/text_measures.h"

namespace lucidra {

namespace html = platform::html;
using platform::log::Level;
using platform::log::Logger;

namespace {

bool isTextishTag(Tag t) {
  switch (t) {
    case Tag::P: case Tag::Dl: case Tag::Li: case Tag::Ol: case Tag::Td: case Tag::Ul:
    case Tag::Div: case Tag::Img: case Tag::Pre: case Tag::Span: case Tag::Table: case Tag::Blockquote:
      return true;
    default:
      return false;
  }
}

bool isTextish(const Node* n) { return n->isElement() && isTextishTag(n->tag); }

bool isHeading(const Node* n) {
  switch (n->tag) {
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6:
      return n->isElement();
    default:
      return false;
  }
}

// What the walk gathers below one candidate.
struct Measures {
  CharCounter chars;
  bool charsLead = false;  // whitespace came before the first counted character
  int64_t commas = 0;
  CharCounter textish, list, heading;
  // The textish and list counters as an enclosing candidate's walk would run them on
  // entering this candidate (active throughout): what a kept candidate hands on.
  CharCounter textishEntered, listEntered;
  double linkChars = 0;
  int64_t paragraphs = 0, images = 0, listItems = 0, inputs = 0, embeds = 0;
  bool videoSeen = false;
  std::string_view lastText;
};

// Counts a stretch after what the counter has seen so far; `lead` (may be null) is set when
// the stretch puts whitespace before the counter's first counted character.
void addSeg(CharCounter& c, bool* lead, const TextSeg& s) {
  if (lead && !c.seenNonSpace && s.lead) *lead = true;
  c.add(s);
}

// Continues a counter whose flags the entered element cleared.
void addAfterClear(CharCounter& c, const CharCounter& inner) {
  c.Total += inner.Total;
  c.lastCharWasSpace = inner.lastCharWasSpace;
  c.seenNonSpace = inner.seenNonSpace;
}

// The measures of a kept candidate's subtree as an enclosing candidate's walk gathers them
// on entering it. The subtree of a decided candidate no longer changes during the call, so
// the enclosing walk adds these instead of walking the subtree again: nested candidates
// then cost one walk in all instead of one walk each.
struct KeptSummary {
  TextSeg chars;
  int64_t commas = 0;
  std::string_view lastText;
  int64_t paragraphs = 0, images = 0, listItems = 0, inputs = 0, embeds = 0;
  bool videoSeen = false;
  double linkChars = 0;
  CharCounter textish, list, heading;
};

// The kept candidates whose summaries no enclosing candidate has taken yet.
class KeptMemo {
 public:
  void keep(const Node* n, KeptSummary s) {
    const uint32_t k = index_.add(n);
    if (k == entries_.size()) entries_.push_back({std::move(s), true});
    else entries_[k] = {std::move(s), true};
  }
  // The node's summary, handed over once: null when there is none (any more).
  const KeptSummary* take(const Node* n) {
    const uint32_t k = index_.find(n);
    if (k == NodeIndex::npos || !entries_[k].live) return nullptr;
    entries_[k].live = false;
    return &entries_[k].summary;
  }

 private:
  struct Entry {
    KeptSummary summary;
    bool live = false;
  };
  NodeIndex index_;
  std::vector<Entry> entries_;
};

KeptSummary summarize(const Measures& m, bool listCandidate) {
  KeptSummary s;
  const bool seen = m.chars.seenNonSpace;
  s.chars = {m.chars.Total, seen, seen ? m.charsLead : m.chars.lastCharWasSpace, m.chars.lastCharWasSpace};
  s.commas = m.commas;
  s.lastText = m.lastText;
  s.paragraphs = m.paragraphs;
  s.images = m.images;
  s.listItems = m.listItems;
  s.inputs = m.inputs;
  s.embeds = m.embeds;
  s.videoSeen = m.videoSeen;
  s.linkChars = m.linkChars;
  s.textish = m.textishEntered;
  s.list = listCandidate ? m.listEntered : m.list;
  s.heading = m.heading;
  return s;
}

// One walk over a candidate's subtree (the candidate itself excluded). The active counters
// are inherited down the tree; each element's frame remembers what to restore on leaving.
class MeasureWalk {
 public:
  // `memo` (may be null) holds the kept candidates of tag `tag` decided so far.
  MeasureWalk(Parser& p, Measures& m, Tag tag, KeptMemo* memo)
      : p_(p), m_(m), tag_(tag), listCandidate_(tag == Tag::Ul || tag == Tag::Ol), memo_(memo) {}

  // False when the deadline stopped the walk.
  bool run(Node* candidate) {
    Node* n = candidate->firstChild;
    while (n) {
      if (p_.deadlinePassed()) return false;
      bool descend = false;
      if (n->isElement() && reuse(n)) {
        // measured already: a leaf for this walk
      } else if (n->isElement()) {
        enter(n);
        descend = n->firstChild != nullptr;
        if (!descend) leave();
      } else if (n->isText()) {
        feed(n->data());
      }
      if (descend) {
        n = n->firstChild;
        continue;
      }
      while (!n->nextSibling) {
        n = n->parent;
        if (!n || n == candidate) return true;
        leave();
      }
      n = n->nextSibling;
    }
    return true;
  }

 private:
  struct Frame {
    bool textish, list, heading;
    int link;  // index of the frame whose counter is the active link counter, or -1
    bool isLink = false;
    double coefficient = 0;
    CharCounter linkCounter;
  };

  // Adds a kept inner candidate's summary when the counters active here are those its
  // summary assumes: no heading or link around it, and no list unless it is one itself.
  bool reuse(Node* el) {
    if (!memo_ || el->tag != tag_) return false;
    if (heading_ || link_ >= 0 || (list_ && !listCandidate_)) return false;
    const KeptSummary* taken = memo_->take(el);
    if (!taken) return false;
    const KeptSummary& s = *taken;
    addSeg(m_.chars, &m_.charsLead, s.chars);
    m_.commas += s.commas;
    if (!s.lastText.empty()) m_.lastText = s.lastText;
    m_.paragraphs += s.paragraphs;
    m_.images += s.images;
    m_.listItems += s.listItems;
    m_.inputs += s.inputs;
    m_.embeds += s.embeds;
    m_.videoSeen = m_.videoSeen || s.videoSeen;
    m_.linkChars += s.linkChars;
    // Every reusable tag is textish: entering it clears the textish flags.
    addAfterClear(m_.textish, s.textish);
    addAfterClear(m_.textishEntered, s.textish);
    addAfterClear(m_.list, s.list);
    if (listCandidate_) addAfterClear(m_.listEntered, s.list);
    addAfterClear(m_.heading, s.heading);
    // Taken: an enclosing candidate that stays carries this one inside its own summary.
    return true;
  }

  void enter(Node* el) {
    frames_.push_back(Frame{textish_, list_, heading_, link_});
    Frame& f = frames_.back();
    switch (el->tag) {
      case Tag::A:
        f.isLink = true;
        f.coefficient = (el->parent && el->parent->is(Tag::Figcaption)) ? 0 : getLinkDensityCoefficient(el);
        link_ = static_cast<int>(frames_.size() - 1);
        break;
      case Tag::P: ++m_.paragraphs; break;
      case Tag::Li: ++m_.listItems; break;
      case Tag::Ol: case Tag::Ul:
        list_ = true;
        m_.list.resetFlags();
        m_.listEntered.resetFlags();
        break;
      case Tag::Img: ++m_.images; break;
      case Tag::Embed: case Tag::Iframe: case Tag::Object:
        ++m_.embeds;
        if (p_.isVideoEmbed(el)) m_.videoSeen = true;
        break;
      case Tag::Input: ++m_.inputs; break;
      default:
        if (isHeading(el)) {
          heading_ = true;
          m_.heading.resetFlags();
        }
        break;
    }
    if (isTextish(el)) {
      textish_ = true;
      m_.textish.resetFlags();
      m_.textishEntered.resetFlags();
    }
  }

  void leave() {
    Frame& f = frames_.back();
    if (f.isLink) m_.linkChars += static_cast<double>(f.linkCounter.Total) * f.coefficient;
    textish_ = f.textish;
    list_ = f.list;
    heading_ = f.heading;
    link_ = f.link;
    frames_.pop_back();
  }

  // The text is decoded once; every active counter takes its segment.
  void feed(std::string_view text) {
    const TextSeg s = measureText(text, m_.commas);
    if (!s.seen && !s.lead) return;  // empty: no counter changes
    addSeg(m_.chars, &m_.charsLead, s);
    if (textish_) m_.textish.add(s);
    m_.textishEntered.add(s);
    if (list_) m_.list.add(s);
    if (listCandidate_) m_.listEntered.add(s);
    if (heading_) m_.heading.add(s);
    if (link_ >= 0) frames_[static_cast<size_t>(link_)].linkCounter.add(s);
    if (s.seen) m_.lastText = text;
  }

  Parser& p_;
  Measures& m_;
  const Tag tag_;
  const bool listCandidate_;
  KeptMemo* memo_;
  std::vector<Frame> frames_;
  bool textish_ = false, list_ = false, heading_ = false;
  int link_ = -1;
};

enum class Verdict { Keep, Remove, Stopped };

// A candidate and whether it lies inside a table marked as data.
struct Candidate {
  Node* node;
  bool inDataTable;
};

// The root's descendants with the tag, in document order, each with its data-table flag,
// from one walk (instead of an ancestor walk per candidate).
std::vector<Candidate> collectCandidates(Parser& p, Node* root, Tag tag) {
  int markedAbove = 0;  // marked tables at or above the root
  for (Node* a = root; a; a = a->parent)
    if (a->is(Tag::Table) && p.isLucidraDataTable(a)) ++markedAbove;

  std::vector<Candidate> out;
  // Marked tables open around the current node: counted on the way into a table's subtree
  // and again on the way out (the marks do not change during the walk).
  int marked = markedAbove;
  const auto isMarked = [&p](Node* e) { return e->is(Tag::Table) && p.isLucidraDataTable(e); };
  Node* n = root->firstChild;
  while (n) {
    if (n->isElement()) {
      if (n->is(tag)) out.push_back({n, marked > 0});
      if (n->firstChild) {
        if (isMarked(n)) ++marked;
        n = n->firstChild;
        continue;
      }
    }
    while (!n->nextSibling) {
      n = n->parent;
      if (!n || n == root) return out;
      if (isMarked(n)) --marked;
    }
    n = n->nextSibling;
  }
  return out;
}

Logger candidateLogger(const Logger& base, const Node* e) {
  return base.with({{"cleanConditionally", lazyNode(e)}});
}

Verdict decide(Parser& p, const Candidate& c, Tag tag, KeptMemo* memo) {
  Node* e = c.node;
  const bool debug = p.options.Logger.enabled(Level::Debug);
  auto record = [&](std::string_view msg, std::vector<platform::log::Attr> attrs) {
    if (debug) candidateLogger(p.options.Logger, e).debug(msg, std::move(attrs));
  };

  if (tag == Tag::Table && p.isLucidraDataTable(e)) return Verdict::Keep;
  if (c.inDataTable) return Verdict::Keep;
  if (sel::hasAncestorTag(e, Tag::Code, 4)) return Verdict::Keep;

  const int weight = p.getClassWeight(e);
  if (weight < 0) {
    record("low class weight score", {{"weight", weight}});
    return Verdict::Remove;
  }

  Measures m;
  if (!MeasureWalk(p, m, tag, memo).run(e)) return Verdict::Stopped;
  auto keep = [&] {
    if (memo) memo->keep(e, summarize(m, tag == Tag::Ul || tag == Tag::Ol));
    return Verdict::Keep;
  };
  if (m.videoSeen) return keep();

  const int64_t chars = m.chars.Total;
  const bool isList = tag == Tag::Ul || tag == Tag::Ol ||
                      (chars > 0 && static_cast<double>(m.list.Total) / static_cast<double>(chars) > 0.9);
  if (m.commas >= 10) return keep();

  if (!m.lastText.empty()) {
    std::string_view label = trimUnicodeSpace(m.lastText);
    if (patterns::labels::MayBeLabel(label) && (patterns::IsAdLabel(label) || patterns::IsLoadingLabel(label)))
      return Verdict::Remove;
  }

  double textDensity = 0, linkDensity = 0, headingDensity = 0;
  if (chars >= 1) {
    const double total = static_cast<double>(chars);
    textDensity = static_cast<double>(m.textish.Total) / total;
    linkDensity = m.linkChars / total;
    headingDensity = static_cast<double>(m.heading.Total) / total;
  }

  const bool inFigure = sel::hasAncestorTag(e, Tag::Figure, 4);
  bool remove = true;
  if (m.images > 1 && static_cast<double>(m.paragraphs) / static_cast<double>(m.images) < 0.5 && !inFigure) {
    record("bad p to img ratio", {{"p", m.paragraphs}, {"img", m.images}});
  } else if (!isList && m.paragraphs < m.listItems - 100) {
    record("too many li's outside of a list", {{"li", m.listItems}, {"p", m.paragraphs}});
  } else if (m.inputs > static_cast<int64_t>(std::floor(static_cast<double>(m.paragraphs) / 3))) {
    record("too many inputs per p", {{"input", m.inputs}, {"p", m.paragraphs}});
  } else if (!isList && headingDensity < 0.9 && chars < 25 && (m.images == 0 || m.images > 2) && linkDensity > 0 &&
             !inFigure) {
    record("suspiciously short", {{"headingDensity", headingDensity}, {"img", m.images}, {"linkDensity", linkDensity}});
  } else if (!isList && weight < 25 && linkDensity > 0.2) {
    record("low weight and a little linky", {{"linkDensity", linkDensity}, {"weight", weight}});
  } else if (weight >= 25 && linkDensity > 0.5) {
    record("high weight and mostly links", {{"linkDensity", linkDensity}, {"weight", weight}});
  } else if ((m.embeds == 1 && chars < 75) || m.embeds > 1) {
    record("suspicious embed", {{"embed", m.embeds}, {"chars.Total", chars}});
  } else if (m.images == 0 && textDensity == 0) {
    record("no useful content", {});
  } else {
    remove = false;
  }
  if (!remove) return keep();
  if (!isList) return Verdict::Remove;

  // A list of image links is kept when every item holds its image directly.
  for (Node* child = e->firstElementChild(); child; child = child->nextElementSibling())
    if (child->childElementCount() > 1) return Verdict::Remove;
  return m.listItems == m.images ? keep() : Verdict::Remove;
}

}  // namespace

void Parser::cleanConditionally(Node* root, Tag tag) {
  if (!run.flagCleanConditionally) return;
  std::vector<Candidate> candidates = collectCandidates(*this, root, tag);
  // Summaries are reusable for textish tags only: entering one clears the textish flags.
  KeptMemo memo;
  KeptMemo* reuse = nullptr;
  if (options.reuseKeptCandidateMeasures && isTextishTag(tag))
    reuse = &memo;
  // Last to first: nested candidates are decided before the candidates that hold them.
  for (size_t i = candidates.size(); i-- > 0;) {
    Node* e = candidates[i].node;
    if (!e->parent) continue;
    Verdict v = decide(*this, candidates[i], tag, reuse);
    if (v == Verdict::Stopped) return;
    if (v == Verdict::Remove) html::detach(e);
  }
}

}  // namespace lucidra
