// Candidate selection: the walk that strips what cannot be article, the score distribution
// over ancestors, and the choice of the top candidate.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lucidra/inspect_node.h"
#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/selection_helpers.h"
#include "lucidra/subtree_measures.h"
#include "lucidra/traverse.h"
#include "lucidra/utils.h"

namespace lucidra {

namespace html = platform::html;
using platform::log::Level;
using platform::log::Logger;

namespace {

constexpr std::array<std::string_view, 7> kRemovableRoles = {
    "menu", "menubar", "complementary", "navigation", "alert", "alertdialog", "dialog"};

bool isRemovableRole(std::string_view role) {
  return std::find(kRemovableRoles.begin(), kRemovableRoles.end(), role) != kRemovableRoles.end();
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

void logNode(const Logger& log, std::string_view msg, const Node* n) {
  if (log.enabled(Level::Debug)) log.debug(msg, {{"node", lazyNode(n)}});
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

// One of the words of a class-and-id classifier occurs in "class name, space, id". No word
// holds white space, so none spans the joining space or a collapsed run: the class and the
// id are scanned apart, as they are, with no string built.
bool classOrIdHasWord(const WalkAttrs& a, bool (*words)(std::string_view)) {
  return words(a.cls) || words(a.id);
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
  std::vector<Node*> toScore;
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
        para = html::createElement(*div->arena, Tag::P);
        html::replaceChild(div, para, child);
        html::appendChild(para, child);
      }
    } else if (para) {
      while (para->lastChild && p.isWhitespace(para->lastChild)) {
        Node* last = para->lastChild;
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
    p.articleByline = p.getInnerText(found, false);
    return true;
  }
  int64_t len = trimmedTextLengthUpTo(node, 100);
  if (len >= 1 && len <= 99) {
    p.articleByline = normalizeWhitespace(p.getInnerText(node, false));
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

}  // namespace

Parser::topCandidateResult Parser::selectTopCandidate(Node* root, Node* body, const platform::log::Logger& passLog) {
  CandidateWalk w;
  const ScoredTagSet scoredTags(ScoredTags);

  // ---- 1. the walk ----
  Node* node = getElementByTagName(root, Tag::Html);
  while (node) {
    if (deadlinePassed()) return {};
    if (w.insideNoNameSubtree && node == w.noNameEnd) w.insideNoNameSubtree = false;

    const WalkAttrs attrs(node);
    if (node->is(Tag::Html)) articleLang = std::string(attrs.lang);

    if (!isProbablyVisible(attrs.style, attrs.hidden, attrs.ariaHidden, attrs.cls)) {
      logNode(passLog, "removing hidden element", node);
      node = removeAndGetNext(node);
      continue;
    }
    if (attrs.ariaModal == "true" && attrs.role == "dialog") {
      logNode(passLog, "removing modal dialog", node);
      node = removeAndGetNext(node);
      continue;
    }
    if (articleByline.empty() && isValidByline(attrs.rel, attrs.itemprop, attrs.cls, attrs.id) &&
        takeByline(*this, w, node)) {
      logNode(passLog, "removing byline", node);
      node = removeAndGetNext(node);
      continue;
    }
    if (w.titleHeadingPending && headerDuplicatesTitle(node)) {
      w.titleHeadingPending = false;
      if (passLog.enabled(Level::Debug))
        passLog.debug("removing heading that duplicates title", {{"title", articleTitle}, {"node", lazyNode(node)}});
      node = removeAndGetNext(node);
      continue;
    }
    if (flagStripUnlikelys) {
      if (!node->is(Tag::Body) && !node->is(Tag::A) && classOrIdHasWord(attrs, patterns::IsUnlikelyCandidates) &&
          !classOrIdHasWord(attrs, patterns::MaybeItsACandidate) && !sel::hasAncestorTag(node, Tag::Table, 4) &&
          !sel::hasAncestorTag(node, Tag::Code, 4)) {
        logNode(passLog, "removing unlikely candidate", node);
        node = removeAndGetNext(node);
        continue;
      }
      if (isRemovableRole(attrs.role)) {
        logNode(passLog, "removing content due to role", node);
        node = removeAndGetNext(node);
        continue;
      }
    }
    if (isEmptyContainerTag(node) && isElementWithoutContent(node)) {
      logNode(passLog, "removing element with no content", node);
      node = removeAndGetNext(node);
      continue;
    }

    if (scoredTags.contains(node)) w.toScore.push_back(node);

    if (node->is(Tag::Div) && !sel::hasAncestorTag(node, Tag::Pre, 4)) {
      wrapInlineRuns(*this, node);
      if (hasSingleTagInsideElement(node, Tag::P) && getLinkDensity(node) < 0.25) {
        Node* para = node->firstElementChild();
        html::replaceChild(node->parent, para, node);
        // The paragraph takes the div's id and class name where it has none of its own (read
        // from the div, which keeps its attributes once detached; setAttr copies them).
        if (const std::string_view id = getId(node); !id.empty() && getId(para).empty()) para->setAttr("id", id);
        std::string scratch;
        if (trimUnicodeSpace(para->attr("class")).empty())
          if (const std::string_view cls = classNameView(node, scratch); !cls.empty()) para->setAttr("class", cls);
        w.toScore.push_back(para);
        node = para;
      } else if (!hasChildBlockElement(node)) {
        node->rename(Tag::P);
        w.toScore.push_back(node);
      }
    }
    node = getNextNode(node, false);
  }

  // ---- 3. score distribution ----
  // All counts come from one walk: scored elements may nest deeply. The same walk measures
  // every ancestor that may become a candidate, whose link densities step 4 needs (scoring
  // only sets attributes, so the text stays as measured). Every scored element and its
  // nearest five ancestors get a number, which also keys the score table below.
  // Sized for the scored elements: their ancestors are mostly shared (or scored themselves),
  // and the table doubles when they are not, where a guess of several per element would
  // reserve hundreds of megabytes on a page of millions of paragraphs.
  NodeIndex toMeasure(w.toScore.size());
  // Per number, the lowest level at which the element was reached as an ancestor (5: not
  // yet). Climbing stops at an ancestor reached before from as near or nearer: the ancestors
  // above it within reach got their numbers then.
  std::vector<uint8_t> reach;
  for (Node* el : w.toScore)
    if (toMeasure.add(el) == reach.size()) reach.push_back(5);
  for (Node* el : w.toScore) {
    Node* anc = el->parent;
    for (uint8_t level = 0; anc && level < 5; ++level, anc = anc->parent) {
      const uint32_t k = toMeasure.add(anc);
      if (k == reach.size()) {
        reach.push_back(level);
      } else {
        if (reach[k] <= level) break;
        reach[k] = level;
      }
    }
  }
  const std::vector<SubtreeMeasure> measures = measureSubtrees(root, toMeasure);
  const auto measureOf = [&](const Node* n) -> const SubtreeMeasure* {
    const uint32_t k = toMeasure.find(n);
    return k != NodeIndex::npos && measures[k].measured ? &measures[k] : nullptr;
  };
  // The scores gather in a table while they are distributed and are written to the elements
  // once at the end. An element met for the first time starts from its own score attribute,
  // or else from the score initializeNode would give it (a whole number, stored exactly);
  // each addition starts from the last sum as storing and reading it back would round it,
  // and the last sum is what is stored (for a candidate, after its discount in step 4).
  enum : uint8_t { kUnscored, kScoredBefore, kCandidate };
  std::vector<uint8_t> state(toMeasure.size(), kUnscored);
  std::vector<double> scores(toMeasure.size()), lastSums(toMeasure.size());
  std::vector<Node*> scoredBefore, candidates;
  std::vector<uint32_t> scoredBeforeSlots, candidateSlots;
  for (Node* el : w.toScore) {
    if (deadlinePassed()) return {};
    if (!el->parent || !el->parent->isElement()) continue;
    const SubtreeMeasure* measured = measureOf(el);
    charsAndCommas cc = measured ? charsAndCommas{measured->chars, measured->commas} : countCharsAndCommas(el);
    if (cc.chars < 25) continue;
    double contentScore = static_cast<double>(cc.commas + 2 + std::min<int64_t>(3, cc.chars / 100));
    Node* anc = el->parent;
    for (int level = 0; anc && level < 5; ++level, anc = anc->parent) {
      if (!anc->isElement() || !anc->parent || !anc->parent->isElement()) continue;
      const uint32_t k = toMeasure.find(anc);  // numbered above, with the same ancestors
      if (k == NodeIndex::npos) continue;
      if (state[k] == kUnscored) {
        if (hasContentScore(anc)) {
          state[k] = kScoredBefore;
          scores[k] = getContentScore(anc);
          scoredBefore.push_back(anc);
          scoredBeforeSlots.push_back(k);
        } else {
          state[k] = kCandidate;
          scores[k] = initialScore(anc);
          candidates.push_back(anc);
          candidateSlots.push_back(k);
        }
      }
      lastSums[k] = scores[k] + contentScore / scoreDivider(level);
      scores[k] = storedScore(lastSums[k]);
    }
  }
  for (size_t i = 0; i < scoredBefore.size(); ++i) setContentScore(scoredBefore[i], lastSums[scoredBeforeSlots[i]]);

  // ---- 4. link-density discount ----
  std::vector<std::pair<double, Node*>> scored;
  scored.reserve(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (deadlinePassed()) return {};
    Node* c = candidates[i];
    const SubtreeMeasure* measured = measureOf(c);
    double linkDensity = measured ? measured->linkDensity : getLinkDensity(c);
    const double discounted = scores[candidateSlots[i]] * (1 - linkDensity);
    setContentScore(c, discounted);
    double s = storedScore(discounted);
    if (passLog.enabled(Level::Debug)) passLog.debug("scored candidate", {{"score", s}, {"node", lazyNode(c)}});
    scored.emplace_back(s, c);
  }

  // ---- 5. top list ----
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  size_t topCount = TopCandidateCount > 0 ? static_cast<size_t>(TopCandidateCount) : 0;
  if (scored.size() > topCount) scored.resize(topCount);

  // ---- 6. choosing the top candidate ----
  Node* top = scored.empty() ? nullptr : scored.front().second;
  if (!top || top->is(Tag::Body)) {
    if (passLog.enabled(Level::Debug)) passLog.debug("wrapping body children in a div element");
    Node* div = html::createElement(*body->arena, Tag::Div);
    html::moveChildren(body, div);
    html::appendChild(body, div);
    initializeNode(div);
    return {div, true};
  }

  top = sharedAncestor(top, scored);
  if (!hasContentScore(top)) initializeNode(top);
  top = walkUp(*this, top, passLog);
  while (top->parent && top->parent->isElement() && !top->parent->is(Tag::Body) &&
         top->parent->childElementCount() == 1)
    top = top->parent;
  if (!hasContentScore(top)) initializeNode(top);
  return {top, false};
}

}  // namespace lucidra
