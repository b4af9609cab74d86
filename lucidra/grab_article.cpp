// grabArticle: extraction passes on fresh copies of the prepared document, content assembly
// from the top candidate and its siblings, and the retries that filter less each time.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/class_names.h"
#include "lucidra/inspect_node.h"
#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/selection_helpers.h"
#include "lucidra/text_measures.h"
#include "lucidra/traverse.h"
#include "platform/html/tree_image.h"

namespace lucidra {

namespace html = platform::html;
using platform::log::Level;
using platform::log::Logger;

namespace {

constexpr std::array<Tag, 6> kKeptSiblingTags = {Tag::Div, Tag::Article, Tag::Section,
                                                 Tag::P,   Tag::Ol,      Tag::Ul};

bool keepsItsTag(const Node* n) {
  return std::any_of(kKeptSiblingTags.begin(), kKeptSiblingTags.end(), [n](Tag t) { return n->is(t); });
}

// The level is asked once by the caller, which logs a line for each of many nodes.
void logNode(bool debug, const Logger& log, std::string_view msg, const Node* n) {
  if (debug) log.debug(msg, {{"node", lazyNode(n)}});
}

// Puts the pass logger in place of the Parser's logger while cleaning runs.
class LoggerSwap {
 public:
  LoggerSwap(Logger& slot, const Logger& replacement) : slot_(slot), saved_(slot) { slot_ = replacement; }
  ~LoggerSwap() { slot_ = saved_; }
  LoggerSwap(const LoggerSwap&) = delete;
  LoggerSwap& operator=(const LoggerSwap&) = delete;

 private:
  Logger& slot_;
  Logger saved_;
};

// Reused buffers of the sibling tests: most siblings need neither, and none keeps them.
struct SiblingScratch {
  std::string cls;
  std::string text;
};

// The inner text of a paragraph: the data of its only child when that is a text (the usual
// paragraph, which then holds no link), otherwise its text content gathered in `scratch`.
std::string_view paragraphText(const Node* n, std::string& scratch, bool& onlyText) {
  const Node* only = n->firstChild;
  onlyText = only && !only->nextSibling && only->isText();
  if (onlyText) return only->data();
  scratch.clear();
  html::appendTextContent(n, scratch);
  return scratch;
}

// Code points of the text once every run of two or more HTML spaces is one space (as
// NormalizeSpaces leaves it), counted up to `limit` + 1; `collapses` tells whether such a
// run was met on the way. HTML spaces are ASCII, so no code point spans a run's edge.
int64_t collapsedLengthUpTo(std::string_view text, int64_t limit, bool& collapses) {
  int64_t count = 0;
  for (size_t i = 0; i < text.size() && count <= limit; ++count) {
    if (!platform::text::isHtmlSpace(text[i])) {
      readRune(text, i, Invalid::kEachByte);
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && platform::text::isHtmlSpace(text[j])) ++j;
    collapses = collapses || j - i > 1;
    i = j;
  }
  return count;
}

// The text rules for a paragraph sibling, on its inner text trimmed and with its space runs
// normalised. Only the length's place against 80 is read, so it is counted no further, and
// the text is built only when it is short, holds a run to collapse and has no link.
const char* paragraphKeepReason(Parser& p, Node* sibling, std::string& scratch) {
  constexpr int64_t kLong = 80;
  bool onlyText = false;
  const std::string_view trimmed = trimUnicodeSpace(paragraphText(sibling, scratch, onlyText));
  bool collapses = false;
  const int64_t length = collapsedLengthUpTo(trimmed, kLong, collapses);
  if (length == 0 || length == kLong) return nullptr;
  const double linkDensity = onlyText ? 0 : p.getLinkDensity(sibling);
  if (length > kLong)
    return linkDensity < 0.25 ? "keeping sibling to content container due to text density" : nullptr;
  if (linkDensity != 0) return nullptr;
  const bool sentenceEnd = collapses ? patterns::HasSentenceEnd(patterns::NormalizeSpaces(trimmed))
                                     : patterns::HasSentenceEnd(trimmed);
  return sentenceEnd ? "keeping sibling to content container due to prose" : nullptr;
}

// The reason a sibling of the top candidate joins the content, or nullptr to discard it.
const char* siblingKeepReason(Parser& p, Node* sibling, Node* top, double topScore, const std::string& topClass,
                              SiblingScratch& scratch) {
  if (sibling == top) return "";
  const double threshold = std::max(10.0, topScore * 0.2);
  double bonus = (!topClass.empty() && classNameView(sibling, scratch.cls) == topClass) ? topScore * 0.2 : 0;
  if (p.hasContentScore(sibling) && p.getContentScore(sibling) + bonus >= threshold)
    return "keeping sibling to content container due to content score";
  if (!sibling->is(Tag::P)) return nullptr;
  return paragraphKeepReason(p, sibling, scratch.text);
}

// Gathers the top candidate and the siblings that look like article text into a new div.
Node* assembleContent(Parser& p, Node* top, html::Arena& arena, const Logger& passLog) {
  Node* content = html::createElement(arena, Tag::Div);
  const double topScore = p.getContentScore(top);
  const std::string topClass = sel::className(top);
  if (passLog.enabled(Level::Info))
    passLog.info("determined the content container",
                 {{"score", topScore}, {"node", lazyNode(top)}, {"xpath", lazyPath(top)}});
  if (!top->parent) return content;

  // The next sibling is read before a kept one moves into the content; nothing else moves
  // them, so no list of siblings is needed (the container of a page of millions of short
  // paragraphs has millions).
  SiblingScratch scratch;
  const bool debug = passLog.enabled(Level::Debug);
  for (Node *sibling = top->parent->firstElementChild(), *next; sibling; sibling = next) {
    next = sibling->nextElementSibling();
    if (p.deadlinePassed()) return content;
    const char* reason = siblingKeepReason(p, sibling, top, topScore, topClass, scratch);
    if (!reason) {
      logNode(debug, passLog, "discarding sibling to content container", sibling);
      continue;
    }
    if (*reason) logNode(debug, passLog, reason, sibling);
    if (!keepsItsTag(sibling)) {
      logNode(debug, passLog, "converting node into a div", sibling);
      sibling->rename(Tag::Div);
    }
    html::appendChild(content, sibling);
  }
  return content;
}

// Marks the page element: the wrapping div itself when candidate selection created it,
// otherwise a new page div around everything the container holds.
void markPage(Node* content, bool created, html::Arena& arena) {
  if (created) {
    Node* first = content->firstElementChild();
    if (first && first->is(Tag::Div)) {
      first->setAttr("id", "lucidra-page-1");
      first->setAttr("class", "page");
    }
    return;
  }
  Node* page = html::createElement(arena, Tag::Div);
  page->appendAttr("id", "lucidra-page-1");
  page->appendAttr("class", "page");
  html::moveChildren(content, page);
  html::appendChild(content, page);
}

// Only the longest short attempt so far (the earliest among equals) can still be the
// result: the pass copies of the others are freed at once, so a page that needs all four
// passes holds at most the document, the best attempt and the pass in progress instead of
// the document and four copies. A freed attempt keeps its length but no content.
void releaseLosingAttempts(Parser& p) {
  size_t best = 0;
  for (size_t i = 1; i < p.run.attempts.size(); ++i)
    if (p.run.attempts[i].textLength > p.run.attempts[best].textLength) best = i;
  for (size_t i = 0; i < p.run.attempts.size(); ++i) {
    if (i == best || p.run.attempts[i].articleContent == nullptr) continue;
    p.run.attempts[i].articleContent = nullptr;
    p.run.passArenas[i].reset();  // pass i + 1 made attempt i in arena i
  }
}

// The deadline read from the clock: between the steps of a pass the call counter of
// deadlinePassed() would read it too rarely.
bool pastDeadline(Parser& p) { return p.deadlinePassed() || p.options.Deadline.passed(); }

// A copy of the document makes every element an HTML one; a pass on the document itself
// sees it the same way.
void forgetNamespaces(Node* root) {
  for (Node* n = root; n; n = html::nextInTree(n, root)) n->ns = html::Namespace::HTML;
}

}  // namespace

Node* Parser::grabArticle() {
  // The remembered class weights serve this extraction's passes only.
  classWeights_.clear();
  idWeights_.clear();
  html::TreeImage image;  // of the prepared document, when the first pass works on it
  for (int pass = 1;; ++pass) {
    if (pastDeadline(*this)) return nullptr;
    // The pass restructures its own nodes; the page's strings are shared, not copied.
    std::shared_ptr<html::Arena> arena;
    Node* copy;
    if (run.firstPassOnDocument && pass == 1) {
      image = html::TreeImage::of(run.doc);
      forgetNamespaces(run.doc);  // as a copy would
      arena = run.docArena;
      copy = run.doc;
    } else {
      arena = std::make_shared<html::Arena>();
      copy = run.firstPassOnDocument ? image.build(run.docArena, *arena) : html::deepCopySharingStrings(run.doc, run.docArena, *arena);
    }
    run.passArenas.push_back(arena);
    Node* body = getElementByTagName(copy, Tag::Body);
    if (!body) {
      options.Logger.error("no body found in document");
      return nullptr;
    }
    const platform::log::Logger passLog = options.Logger.with({{"pass", pass}});

    TopCandidateResult chosen = selectTopCandidate(copy, body, passLog);
    if (!chosen.topCandidate || pastDeadline(*this)) return nullptr;
    Node* content = assembleContent(*this, chosen.topCandidate, *arena, passLog);
    {
      LoggerSwap swap(options.Logger, passLog);
      prepArticle(content);
    }
    if (pastDeadline(*this)) return nullptr;
    markPage(content, chosen.created, *arena);

    int64_t textLength = countCharsAndCommas(content).chars;
    if (textLength >= options.MinTextLength) return content;

    passLog.info("parsed article length is too short", {{"textLength", textLength}});
    run.attempts.push_back({content, textLength});
    releaseLosingAttempts(*this);
    if (run.flagStripUnlikelys) {
      passLog.info("attempting another pass with stripUnlikelys disabled");
      run.flagStripUnlikelys = false;
    } else if (run.flagWeightClasses) {
      passLog.info("attempting another pass with weight classes disabled");
      run.flagWeightClasses = false;
    } else if (run.flagCleanConditionally) {
      passLog.info("attempting another pass with cleanConditionally disabled");
      run.flagCleanConditionally = false;
    } else {
      std::stable_sort(run.attempts.begin(), run.attempts.end(),
                       [](const ParseAttempt& a, const ParseAttempt& b) { return a.textLength > b.textLength; });
      passLog.info("using results of the attempt that yielded the longest text",
                   {{"textLength", run.attempts.front().textLength}});
      if (run.attempts.front().textLength == 0) return nullptr;
      return run.attempts.front().articleContent;
    }
  }
}

}  // namespace lucidra
