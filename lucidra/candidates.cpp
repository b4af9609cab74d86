// Candidate selection: the walk that strips what cannot be article, the score distribution
// over ancestors, and the choice of the top candidate.
#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lucidra/class_names.h"
#include "lucidra/inspect_node.h"
#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/selection_helpers.h"
#include "lucidra/subtree_measures.h"
#include "lucidra/text_measures.h"
#include "lucidra/traverse.h"

namespace lucidra {

namespace html = platform::html;
using platform::log::Level;
using platform::log::Logger;

namespace {

constexpr std::array<std::string_view, 7> kRemovableRoles = {
    "menu", "menubar", "complementary", "navigation", "alert", "alertdialog", "dialog"};

bool isRemovableRole(std::string_view role) {
  return !role.empty() && std::find(kRemovableRoles.begin(), kRemovableRoles.end(), role) != kRemovableRoles.end();
}

bool isEmptyContainerTag(const Node* n) {
  switch (n->tag) {
    case Tag::Div: case Tag::Section: case Tag::Header:
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6:
      return true;
    default:
      return false;
  }
}

// Length in code points of the trimmed text content, counted only up to `limit`, so that a
// long byline candidate costs no more than its first `limit` characters.
int64_t trimmedTextLengthUpTo(const Node* n, int64_t limit) {
  int64_t committed = 0;  // code points up to and including the last non-space one
  int64_t pending = 0;    // whitespace seen since then
  bool started = false;
  for (const Node* c = n; c && committed < limit; c = html::nextInTree(c, n)) {
    if (!c->isText()) continue;
    std::string_view d = c->data();
    for (size_t i = 0; i < d.size() && committed < limit;) {
      char32_t r = readRune(d, i, Invalid::kEachByte);
      if (isUnicodeSpace(r)) {
        if (started) ++pending;
        continue;
      }
      committed += pending + 1;
      pending = 0;
      started = true;
    }
  }
  return committed;
}

// The attributes the walk reads, from one pass over the element's list (the first attribute
// with a key counts, as for Node::attr).
struct WalkAttrs {
  std::string_view cls, id, style, ariaHidden, ariaModal, role, lang, rel, itemprop;
  bool hidden = false;

  explicit WalkAttrs(const Node* n) {
    unsigned seen = 0;
    const auto take = [&seen](unsigned bit, std::string_view& slot, std::string_view value) {
      if (seen & bit) return;
      seen |= bit;
      slot = value;
    };
    for (const html::Attribute& a : n->attrs()) {
      const std::string_view k = a.key;
      switch (k.size()) {
        case 2: if (k == "id") take(1, id, a.value); break;
        case 3: if (k == "rel") take(128, rel, a.value); break;
        case 4:
          if (k == "role") take(2, role, a.value);
          else if (k == "lang") take(4, lang, a.value);
          break;
        case 5:
          if (k == "class") take(8, cls, a.value);
          else if (k == "style") take(16, style, a.value);
          break;
        case 6: if (k == "hidden") hidden = true; break;
        case 8: if (k == "itemprop") take(256, itemprop, a.value); break;
        case 10: if (k == "aria-modal") take(32, ariaModal, a.value); break;
        case 11: if (k == "aria-hidden") take(64, ariaHidden, a.value); break;
        default: break;
      }
    }
  }
};

// Only an element with one of these attributes can be hidden (most elements have none).
bool mayBeHidden(const WalkAttrs& a) { return a.hidden || !a.style.empty() || !a.ariaHidden.empty(); }

// One of the words of a class-and-id classifier occurs in "class name, space, id". No word
// holds white space, so none spans the joining space or a collapsed run: the class and the
// id are scanned apart, as they are, with no string built (and an empty one holds no word).
bool classOrIdHasWord(const WalkAttrs& a, bool (*words)(std::string_view)) {
  return (!a.cls.empty() && words(a.cls)) || (!a.id.empty() && words(a.id));
}

// The elements the walk scores, by tag: a table for the interned names (an element with an
// interned tag carries exactly that tag's name) and the list itself for the rest.
class ScoredTagSet {
 public:
  explicit ScoredTagSet(const std::vector<std::string>& names) : names_(names) {
    for (const std::string& name : names)
      if (Tag t = html::lookupTag(name); t != Tag::Other) byTag_[static_cast<size_t>(t)] = true;
  }
  bool contains(const Node* n) const {
    if (n->tag != Tag::Other) return byTag_[static_cast<size_t>(n->tag)];
    return std::find(names_.begin(), names_.end(), n->name()) != names_.end();
  }

 private:
  const std::vector<std::string>& names_;
  std::array<bool, static_cast<size_t>(Tag::Count_)> byTag_{};
};

// Divider of the score share that the ancestor `level` levels up receives (0 is the parent).
double scoreDivider(int level) {
  if (level == 0) return 1;
  if (level == 1) return 2;
  return level * 3.0;
}

// State of one walk: the list of elements to score, the title-heading flag, and what the
// byline search already knows about the subtree it is in.
struct CandidateWalk {
  // In blocks: a vector would hold up to twice the list while it doubles, on a page of
  // millions of scored paragraphs.
  std::deque<Node*> toScore;
  bool titleHeadingPending = true;
  // Set after a byline candidate's subtree held no itemprop "name" descendant: until the
  // walk reaches `noNameEnd` (the first element after that subtree) no nested candidate
  // needs to search again.
  bool insideNoNameSubtree = false;
  Node* noNameEnd = nullptr;
};

// The "div" treatment, part one: runs of phrasing children are gathered into new paragraphs.
void wrapInlineRuns(Parser& p, Node* div) {
  Node* para = nullptr;
  for (Node* child = div->firstChild; child;) {
    Node* next = child->nextSibling;
    if (p.isPhrasingContent(child, true)) {
      if (para) {
        html::appendChild(para, child);
      } else if (!p.isWhitespace(child)) {
        para = html::createElement(*div->arena(), Tag::P);
        html::replaceChild(div, para, child);
        html::appendChild(para, child);
      }
    } else if (para) {
      while (para->lastChild() && p.isWhitespace(para->lastChild())) {
        Node* last = para->lastChild();
        if (para->nextSibling && para->nextSibling->isElement())
          html::insertBefore(div, last, para->nextSibling);
        else
          html::detach(last);
      }
      para = nullptr;
    }
    child = next;
  }
}

// Rules d: the byline. Returns true when the element was recognised as the byline (and
// must be removed).
bool takeByline(Parser& p, CandidateWalk& w, Node* node) {
  Node* found = nullptr;
  if (!w.insideNoNameSubtree) {
    Node* end = p.getNextNode(node, true);
    for (Node* d = p.getNextNode(node, false); d && d != end; d = p.getNextNode(d, false)) {
      if (d->attr("itemprop").find("name") != std::string_view::npos) {
        found = d;
        break;
      }
    }
    if (!found) {
      w.insideNoNameSubtree = true;
      w.noNameEnd = end;
    }
  }
  if (found) {
    p.run.articleByline = p.getInnerText(found, false);
    return true;
  }
  int64_t len = trimmedTextLengthUpTo(node, 100);
  if (len >= 1 && len <= 99) {
    p.run.articleByline = normalizeWhitespace(p.getInnerText(node, false));
    return true;
  }
  return false;
}

// When at least three other top entries score close to the top candidate, their nearest
// common ancestor with it (below the body) is likely the real article container.
Node* sharedAncestor(Node* top, const std::vector<std::pair<double, Node*>>& topList) {
  double s = topList.front().first;
  std::unordered_map<Node*, int> listsHolding;
  int lists = 0;
  for (size_t i = 1; i < topList.size(); ++i) {
    if (topList[i].first / s < 0.75) continue;
    ++lists;
    for (Node* a = topList[i].second->parent; a; a = a->parent) ++listsHolding[a];
  }
  if (lists < 3) return top;
  for (Node* a = top->parent; a && !a->is(Tag::Body); a = a->parent) {
    auto it = listsHolding.find(a);
    if (it != listsHolding.end() && it->second >= 3) return a;
  }
  return top;
}

// A parent that scores more than the candidate heads more of the article.
Node* walkUp(Parser& p, Node* top, const Logger& passLog) {
  double lastScore = p.getContentScore(top);
  const double threshold = lastScore / 3;
  for (Node* parent = top->parent; parent && !parent->is(Tag::Body); parent = parent->parent) {
    if (!p.hasContentScore(parent)) continue;
    double parentScore = p.getContentScore(parent);
    if (parentScore < threshold) break;
    if (parentScore > lastScore) {
      if (passLog.enabled(Level::Debug))
        passLog.debug("found a better candidate by walking up the tree", {{"score", parentScore}});
      return parent;
    }
    lastScore = parentScore;
  }
  return top;
}

// ---- the walk ----

constexpr std::string_view kDuplicateTitleHeading = "removing heading that duplicates title";

// Why the walk removes the element ("" to keep it): hidden, a modal dialog, the byline, the
// heading that repeats the title, an unlikely candidate, or a container with no content.
std::string_view removalReason(Parser& p, CandidateWalk& w, Node* node, const WalkAttrs& attrs) {
  if (mayBeHidden(attrs) && !p.isProbablyVisible(attrs.style, attrs.hidden, attrs.ariaHidden, attrs.cls)) return "removing hidden element";
  if (attrs.ariaModal == "true" && attrs.role == "dialog") return "removing modal dialog";
  if (p.run.articleByline.empty() && Parser::isValidByline(attrs.rel, attrs.itemprop, attrs.cls, attrs.id) &&
      takeByline(p, w, node))
    return "removing byline";
  if (w.titleHeadingPending && p.headerDuplicatesTitle(node)) {
    w.titleHeadingPending = false;
    return kDuplicateTitleHeading;
  }
  if (p.run.flagStripUnlikelys) {
    if (!node->is(Tag::Body) && !node->is(Tag::A) && classOrIdHasWord(attrs, patterns::IsUnlikelyCandidates) &&
        !classOrIdHasWord(attrs, patterns::MaybeItsACandidate) && !sel::hasAncestorTag(node, Tag::Table, 4) &&
        !sel::hasAncestorTag(node, Tag::Code, 4))
      return "removing unlikely candidate";
    if (isRemovableRole(attrs.role)) return "removing content due to role";
  }
  if (isEmptyContainerTag(node) && p.isElementWithoutContent(node)) return "removing element with no content";
  return {};
}

void logRemoval(const Parser& p, const Logger& log, std::string_view why, const Node* node) {
  if (!log.enabled(Level::Debug)) return;
  if (why == kDuplicateTitleHeading)
    log.debug(why, {{"title", p.run.articleTitle}, {"node", lazyNode(node)}});
  else
    log.debug(why, {{"node", lazyNode(node)}});
}

// The "div" treatment, part two: a div holding a single paragraph (and few links) gives way
// to it; a div with no block children becomes a paragraph. Both are scored. Returns the
// element the walk goes on from.
Node* treatDiv(Parser& p, CandidateWalk& w, Node* node) {
  if (!node->is(Tag::Div) || sel::hasAncestorTag(node, Tag::Pre, 4)) return node;
  wrapInlineRuns(p, node);
  if (p.hasSingleTagInsideElement(node, Tag::P) && p.getLinkDensity(node) < 0.25) {
    Node* para = node->firstElementChild();
    html::replaceChild(node->parent, para, node);
    // The paragraph takes the div's id and class name where it has none of its own (read
    // from the div, which keeps its attributes once detached; setAttr copies them).
    if (const std::string_view id = getId(node); !id.empty() && getId(para).empty()) para->setAttr("id", id);
    std::string scratch;
    if (trimUnicodeSpace(para->attr("class")).empty())
      if (const std::string_view cls = classNameView(node, scratch); !cls.empty()) para->setAttr("class", cls);
    w.toScore.push_back(para);
    return para;
  }
  if (!p.hasChildBlockElement(node)) {
    node->rename(Tag::P);
    w.toScore.push_back(node);
  }
  return node;
}

// The walk over the document: it strips what cannot be article, lists the elements to score
// and gives divs the paragraph treatment. False when the deadline passed.
bool walkDocument(Parser& p, Node* root, CandidateWalk& w, const Logger& log) {
  const ScoredTagSet scoredTags(p.options.ScoredTags);
  Node* node = getElementByTagName(root, Tag::Html);
  while (node) {
    if (p.deadlinePassed()) return false;
    if (w.insideNoNameSubtree && node == w.noNameEnd) w.insideNoNameSubtree = false;

    const WalkAttrs attrs(node);
    if (node->is(Tag::Html)) p.run.articleLang = std::string(attrs.lang);
    if (const std::string_view why = removalReason(p, w, node, attrs); !why.empty()) {
      logRemoval(p, log, why, node);
      node = p.removeAndGetNext(node);
      continue;
    }
    if (scoredTags.contains(node)) w.toScore.push_back(node);
    node = p.getNextNode(treatDiv(p, w, node), false);
  }
  return true;
}

// ---- the score distribution ----

// What the distribution knows of an element that receives a share: a scored element's
// nearest five ancestors, numbered by ScoreTable::index.
struct CandidateSlot {
  enum class Kind : uint8_t { Unscored, ScoredBefore, Candidate };
  Kind kind = Kind::Unscored;
  bool summed = false;  // `value` is the last sum (otherwise the score the element starts from)
  // One double, not the running score and the last sum apart: the running score is the last
  // sum as storing and reading it back would round it, and the last sum is the score that
  // is stored.
  double value = 0;

  double score() const { return summed ? Parser::storedScore(value) : value; }
  void add(double share) {
    value = score() + share;
    summed = true;
  }
};
static_assert(sizeof(CandidateSlot) == 16);

struct SlotRef {
  Node* node;
  uint32_t slot;
};

// The levels of ancestors a scored element shares its score with.
constexpr int kShareLevels = 5;

// A scored element of 25 characters or more hands on commas + 2 + up to 3 for its length.
double shareOf(const CharsAndCommas& cc) {
  if (cc.chars < 25) return 0;
  return static_cast<double>(cc.commas + 2 + std::min<int64_t>(3, cc.chars / 100));
}

// The scores gather here while they are distributed and are written to the elements once at
// the end. Only the elements that receive a share have a slot: on a page of millions of
// short paragraphs, almost none.
struct ScoreTable {
  explicit ScoreTable(ScoredMeasures&& m)
      : index(std::move(m.receivers)), linkDensities(std::move(m.linkDensities)), slots(index.size()) {}

  NodeIndex index;  // the receivers the walk measured first, then any the distribution meets
  std::vector<double> linkDensities;  // by number, for those the walk measured
  std::vector<CandidateSlot> slots;   // slots[k] for the element numbered k
  std::vector<SlotRef> scoredBefore;  // elements that carried a score already
  std::vector<SlotRef> candidates;    // elements scored here first, in the order met
};

// An element met for the first time starts from its own score attribute, or else from the
// score initializeNode would give it (a whole number, stored exactly).
void openSlot(Parser& p, ScoreTable& t, Node* el, uint32_t k) {
  CandidateSlot& slot = t.slots[k];
  if (p.hasContentScore(el)) {
    slot.kind = CandidateSlot::Kind::ScoredBefore;
    slot.value = p.getContentScore(el);
    t.scoredBefore.push_back({el, k});
  } else {
    slot.kind = CandidateSlot::Kind::Candidate;
    slot.value = p.initialScore(el);
    t.candidates.push_back({el, k});
  }
}

// A scored element that hands on a share, and the share.
struct Sharing {
  Node* el;
  double share;
};

// The scored elements that hand on a share, in the list's order: those the walk placed with
// the share it found, and the few it could not place measured on their own.
std::vector<Sharing> sharingElements(const std::deque<Node*>& toScore, const ScoredMeasures& m) {
  std::vector<Sharing> out;
  out.reserve(m.shares.size());
  for (const ScoredMeasures::Share& s : m.shares) out.push_back({toScore[s.entry], s.share});
  for (size_t i = m.met; i < toScore.size(); ++i) {
    Node* el = toScore[i];
    if (!el->parent || !el->parent->isElement()) continue;
    if (const double share = shareOf(countCharsAndCommas(el)); share != 0) out.push_back({el, share});
  }
  return out;
}

// Each scored element of 25 characters or more shares its score with its nearest five
// ancestors, less at each level. Each addition starts from the last sum as storing and reading
// it back would round it, and the last sum is what is stored (for a candidate, after its
// link-density discount). False when the deadline passed.
bool distributeScores(Parser& p, ScoreTable& t, const std::vector<Sharing>& sharing) {
  for (const auto& [el, contentScore] : sharing) {
    if (p.deadlinePassed()) return false;
    Node* anc = el->parent;
    for (int level = 0; anc && level < kShareLevels; ++level, anc = anc->parent) {
      if (!anc->isElement() || !anc->parent || !anc->parent->isElement()) continue;
      const uint32_t k = t.index.add(anc);  // the walk numbered it, unless its element was measured apart
      if (k == t.slots.size()) t.slots.emplace_back();
      if (t.slots[k].kind == CandidateSlot::Kind::Unscored) openSlot(p, t, anc, k);
      t.slots[k].add(contentScore / scoreDivider(level));
    }
  }
  for (const SlotRef& r : t.scoredBefore) p.setContentScore(r.node, t.slots[r.slot].value);
  return true;
}

// ---- the choice ----

// Candidates with their scores as stored.
using ScoredCandidates = std::vector<std::pair<double, Node*>>;

// Each candidate's score shrinks by its link density and is stored. False when the deadline
// passed.
bool discountLinkDensity(Parser& p, const ScoreTable& t, const Logger& log, ScoredCandidates& scored) {
  scored.reserve(t.candidates.size());
  for (const SlotRef& r : t.candidates) {
    if (p.deadlinePassed()) return false;
    Node* c = r.node;
    double linkDensity = r.slot < t.linkDensities.size() ? t.linkDensities[r.slot] : p.getLinkDensity(c);
    const double discounted = t.slots[r.slot].score() * (1 - linkDensity);
    p.setContentScore(c, discounted);
    double s = Parser::storedScore(discounted);
    if (log.enabled(Level::Debug)) log.debug("scored candidate", {{"score", s}, {"node", lazyNode(c)}});
    scored.emplace_back(s, c);
  }
  return true;
}

// The best `count` candidates, best first; ties keep the order met.
void keepTopCandidates(ScoredCandidates& scored, int64_t count) {
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  size_t topCount = count > 0 ? static_cast<size_t>(count) : 0;
  if (scored.size() > topCount) scored.resize(topCount);
}

// With no candidate, or the body on top, a new div that takes the body's children.
Node* wrapBodyChildren(Parser& p, Node* body, const Logger& log) {
  if (log.enabled(Level::Debug)) log.debug("wrapping body children in a div element");
  Node* div = html::createElement(*body->arena(), Tag::Div);
  html::moveChildren(body, div);
  html::appendChild(body, div);
  p.initializeNode(div);
  return div;
}

// From the top entry to the element that holds the article: the ancestor it shares with
// close runners-up, then a better-scored ancestor, then up through parents that hold
// nothing else.
Node* climbToArticleContainer(Parser& p, const ScoredCandidates& topList, const Logger& log) {
  Node* top = sharedAncestor(topList.front().second, topList);
  if (!p.hasContentScore(top)) p.initializeNode(top);
  top = walkUp(p, top, log);
  while (top->parent && top->parent->isElement() && !top->parent->is(Tag::Body) &&
         top->parent->childElementCount() == 1)
    top = top->parent;
  if (!p.hasContentScore(top)) p.initializeNode(top);
  return top;
}

}  // namespace

Parser::TopCandidateResult Parser::selectTopCandidate(Node* root, Node* body, const platform::log::Logger& passLog) {
  CandidateWalk w;
  if (!walkDocument(*this, root, w, passLog)) return {};

  ScoredMeasures measured = measureScored(root, w.toScore, shareOf, kShareLevels);
  std::vector<Sharing> sharing = sharingElements(w.toScore, measured);
  std::deque<Node*>().swap(w.toScore);
  std::vector<ScoredMeasures::Share>().swap(measured.shares);
  ScoreTable table(std::move(measured));
  if (!distributeScores(*this, table, sharing)) return {};
  std::vector<Sharing>().swap(sharing);  // the candidates' list comes next

  ScoredCandidates scored;
  if (!discountLinkDensity(*this, table, passLog, scored)) return {};
  keepTopCandidates(scored, options.TopCandidateCount);
  if (scored.empty() || scored.front().second->is(Tag::Body)) return {wrapBodyChildren(*this, body, passLog), true};
  return {climbToArticleContainer(*this, scored, passLog), false};
}

}  // namespace lucidra
