// Conditional cleaning: elements of one tag are measured in a single walk of their subtree
// and removed when the measures say page furniture (link lists, galleries, forms, ads).
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/inspect_node.h"
#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/selection_helpers.h"
#include "lucidra/utils.h"

namespace lucidra {

namespace html = platform::html;
using platform::log::Level;
using platform::log::Logger;

namespace {

bool isTextish(const Node* n) {
  switch (n->tag) {
    case Tag::P: case Tag::Dl: case Tag::Li: case Tag::Ol: case Tag::Td: case Tag::Ul:
    case Tag::Div: case Tag::Img: case Tag::Pre: case Tag::Span: case Tag::Table: case Tag::Blockquote:
      return n->isElement();
    default:
      return false;
  }
}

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
  charCounter chars;
  int64_t commas = 0;
  charCounter textish, list, heading;
  double linkChars = 0;
  int64_t paragraphs = 0, images = 0, listItems = 0, inputs = 0, embeds = 0;
  bool videoSeen = false;
  std::string_view lastText;
};

// One walk over a candidate's subtree (the candidate itself excluded). The active counters
// are inherited down the tree; each element's frame remembers what to restore on leaving.
class MeasureWalk {
 public:
  MeasureWalk(Parser& p, Measures& m) : p_(p), m_(m) {}

  // False when the deadline stopped the walk.
  bool run(Node* candidate) {
    Node* n = candidate->firstChild;
    while (n) {
      if (p_.deadlinePassed()) return false;
      bool descend = false;
      if (n->isElement()) {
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
    charCounter linkCounter;
  };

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

  void feed(std::string_view text) {
    int64_t before = m_.chars.Total;
    charCounter* link = link_ >= 0 ? &frames_[static_cast<size_t>(link_)].linkCounter : nullptr;
    for (size_t i = 0; i < text.size();) {
      char32_t c = decodeRune(text, i);
      m_.chars.Count(c);
      if (isComma(c)) ++m_.commas;
      if (textish_) m_.textish.Count(c);
      if (list_) m_.list.Count(c);
      if (heading_) m_.heading.Count(c);
      if (link) link->Count(c);
    }
    if (m_.chars.Total > before) m_.lastText = text;
  }

  Parser& p_;
  Measures& m_;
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
  std::vector<bool> openMarked;  // per open element below the root: a marked table
  int marked = markedAbove;
  Node* n = root->firstChild;
  while (n) {
    bool descend = false;
    if (n->isElement()) {
      if (n->is(tag)) out.push_back({n, marked > 0});
      bool isMarked = n->is(Tag::Table) && p.isLucidraDataTable(n);
      if (n->firstChild) {
        openMarked.push_back(isMarked);
        if (isMarked) ++marked;
        descend = true;
      }
    }
    if (descend) {
      n = n->firstChild;
      continue;
    }
    while (!n->nextSibling) {
      n = n->parent;
      if (!n || n == root) return out;
      if (openMarked.back()) --marked;
      openMarked.pop_back();
    }
    n = n->nextSibling;
  }
  return out;
}

Logger candidateLogger(const Logger& base, const Node* e) {
  return base.with({{"cleanConditionally", lazyNode(e)}});
}

Verdict decide(Parser& p, const Candidate& c, Tag tag) {
  Node* e = c.node;
  const bool debug = p.Logger.enabled(Level::Debug);
  auto record = [&](std::string_view msg, std::vector<platform::log::Attr> attrs) {
    if (debug) candidateLogger(p.Logger, e).debug(msg, std::move(attrs));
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
  if (!MeasureWalk(p, m).run(e)) return Verdict::Stopped;
  if (m.videoSeen) return Verdict::Keep;

  const int64_t chars = m.chars.Total;
  const bool isList = tag == Tag::Ul || tag == Tag::Ol ||
                      (chars > 0 && static_cast<double>(m.list.Total) / static_cast<double>(chars) > 0.9);
  if (m.commas >= 10) return Verdict::Keep;

  if (!m.lastText.empty()) {
    std::string_view label = trimSpace(m.lastText);
    const auto& pats = patterns::compiled();
    if (re2::RE2::PartialMatch(label, pats.adLabel) || re2::RE2::PartialMatch(label, pats.loadingLabel))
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
  if (!remove) return Verdict::Keep;
  if (!isList) return Verdict::Remove;

  // A list of image links is kept when every item holds its image directly.
  for (Node* child = e->firstElementChild(); child; child = child->nextElementSibling())
    if (child->childElementCount() > 1) return Verdict::Remove;
  return m.listItems == m.images ? Verdict::Keep : Verdict::Remove;
}

}  // namespace

void Parser::cleanConditionally(Node* root, Tag tag) {
  if (!flagCleanConditionally) return;
  std::vector<Candidate> candidates = collectCandidates(*this, root, tag);
  // Last to first: nested candidates are decided before the candidates that hold them.
  for (size_t i = candidates.size(); i-- > 0;) {
    Node* e = candidates[i].node;
    if (!e->parent) continue;
    Verdict v = decide(*this, candidates[i], tag);
    if (v == Verdict::Stopped) return;
    if (v == Verdict::Remove) html::detach(e);
  }
}

}  // namespace lucidra
