/*
 * Builds an arena-held node tree from UTF-8 HTML following the HTML tree construction rules.
 * tokenLoop pulls tokens from a Tokenizer and wraps each as a TreeToken; process hands it to the
 * foreign-content rules, to inBody, or to the handler for the current insertion mode, and repeats
 * until a handler returns Done. Handlers share the stack of open elements (open_), the list of
 * formatting elements (formatting_), the mode fields and the head_ pointer. Text is buffered in
 * pendingView_ or pendingText_, and every other insertion goes through insertAt, which flushes
 * that buffer first so document order holds. The free functions at the end make an arena and a
 * document and run a builder over a whole page or over a fragment.
 */
#include "platform/html/tree_builder.h"

#include <algorithm>
#include <cstring>

#include "platform/html/foreign_content.h"
#include "platform/html/parser.h"
#include "platform/html/tree_builder_util.h"

namespace platform::html {

TreeBuilder::TreeBuilder(Arena& arena, Node* document) : arena_(arena), document_(document) {}

// A whole document starts in the Data state; the caller's inputKept flag says whether the arena
// already owns utf8, so nodes may point into it.
void TreeBuilder::run(std::string_view utf8, bool inputKept, InputText kind) {
  tokenLoop(utf8, inputKept, Tokenizer::State::Data, kind);
}

namespace {
// The tokenizer state a fragment starts in: that of the context element's content.
Tokenizer::State fragmentTokenizerState(const Node* context) {
  if (context->ns != Namespace::HTML) return Tokenizer::State::Data;
  switch (context->tag) {
    case Tag::Title: case Tag::Textarea:
      return Tokenizer::State::RCDATA;
    case Tag::Style: case Tag::Xmp: case Tag::Iframe: case Tag::Noembed: case Tag::Noframes:
    case Tag::Noscript:  // scripting is enabled
      return Tokenizer::State::RAWTEXT;
    case Tag::Script:
      return Tokenizer::State::ScriptData;
    case Tag::Plaintext:
      return Tokenizer::State::PLAINTEXT;
    default:
      return Tokenizer::State::Data;
  }
}
}  // namespace

// context_ is set and root pushed before resetInsertionMode, because that method reads both. A
// template context also seeds templateModes_, so the reset chooses InTemplate.
void TreeBuilder::runFragment(std::string_view utf8, Node* root, Node* context) {
  context_ = context;
  open_.push(root);
  if (isHtml(context, Tag::Template)) templateModes_.push_back(InsertionMode::InTemplate);
  resetInsertionMode();
  // The input is never marked kept here, so only a cleaned copy from the tokenizer becomes stable
  // text that nodes may point into.
  tokenLoop(utf8, false, fragmentTokenizerState(context));
}

void TreeBuilder::tokenLoop(std::string_view utf8, bool inputKept, Tokenizer::State firstState, InputText kind) {
  Tokenizer tokenizer(utf8, kind);
  // tokenizer_ lets switchTokenizer change the state from inside the handlers; it is reset to null
  // before this method returns.
  tokenizer_ = &tokenizer;
  // setState is called only when the first state is something other than Data.
  if (firstState != Tokenizer::State::Data) tokenizer.setState(firstState);
  // A cleaned copy of the input becomes the arena's; the input itself only when the
  // caller says the arena keeps it.
  if (std::unique_ptr<std::string> copy = tokenizer.releaseText()) stable_ = arena_.keep(std::move(copy));
  else if (inputKept) stable_ = utf8;
  // One Token is reused for every pull, and its views last only until the next call of next, so
  // anything a node keeps must pass through isStable, keepOrCopy or a copy before the loop goes
  // round again.
  Token raw;
  bool cdataAllowed = false;  // as the tokenizer starts
  for (;;) {
    // CDATA sections are read inside SVG and MathML, but not at integration points, whose
    // content is HTML (as browsers do).
    const Node* current = adjustedCurrent();
    const bool allow = current && current->ns != Namespace::HTML && !isHtmlIntegrationPoint(current) &&
                       !isMathmlTextIntegrationPoint(current);
    // The tokenizer is told only when the flag changes, not once per token.
    if (allow != cdataAllowed) {
      tokenizer.setCdataAllowed(allow);
      cdataAllowed = allow;
    }
    tokenizer.next(raw);
    // TreeToken carries the views the handlers read; raw stays reachable for attributes and
    // doctype fields.
    TreeToken t;
    t.type = raw.type;
    t.raw = &raw;
    switch (raw.type) {
      case TokenType::StartTag:
      case TokenType::EndTag:
        t.name = raw.name;
        t.tag = tagForName(raw.name);
        break;
      case TokenType::Character:
      case TokenType::Comment:
        t.text = raw.data;
        break;
      case TokenType::Doctype:
        t.name = raw.name;
        break;
      case TokenType::EndOfFile:
        break;
    }
    if (ignoreNextLF_) {
      // A newline right after <pre>, <listing> or <textarea> is not content.
      ignoreNextLF_ = false;
      if (t.type == TokenType::Character && !t.text.empty() && t.text.front() == '\n') {
        t.text.remove_prefix(1);
        // A token that was only the newline is dropped without reaching process; a longer run goes
        // on without its first character.
        if (t.text.empty()) continue;
      }
    }
    process(t);
    // EndOfFile is processed exactly once, then the loop ends.
    if (raw.type == TokenType::EndOfFile) break;
  }
  // Text buffered by the last insertions is written into the tree only here.
  flushText();
  tokenizer_ = nullptr;
  // Leave no parser bookkeeping behind on the nodes.
  while (!open_.empty()) open_.pop();
  formatting_.clear();
}

void TreeBuilder::process(TreeToken& t) {
  // Handlers that want the token reprocessed in another mode return something other than Done, so
  // this loop sends the same token again under the new mode.
  for (;;) {
    // Most tokens of a page meet "in body": they skip the dispatch on the mode.
    const Step next = useForeignRules(t)                ? foreignContent(t)
                      : mode_ == InsertionMode::InBody ? inBody(t)
                                                        : byMode(mode_, t);
    // A handler may consume part of a character run and leave the rest in t.text; an emptied run
    // stops the loop even without Done.
    if (next == Step::Done || (t.type == TokenType::Character && t.text.empty())) return;
  }
}

// The tree construction dispatcher: foreign content rules apply inside SVG and MathML,
// except at integration points.
bool TreeBuilder::useForeignRules(const TreeToken& t) const {
  // With an empty stack, an HTML current node or end of file, the HTML rules always apply.
  const Node* n = adjustedCurrent();
  if (!n || n->ns == Namespace::HTML || t.type == TokenType::EndOfFile) return false;
  // At a MathML text integration point, such as mi, text and most start tags use HTML rules, but
  // mglyph and malignmark stay foreign.
  if (isMathmlTextIntegrationPoint(n)) {
    if (t.type == TokenType::Character) return false;
    if (t.type == TokenType::StartTag && t.name != "mglyph" && t.name != "malignmark") return false;
  }
  // An svg start tag inside MathML annotation-xml is also kept out of the foreign rules.
  if (n->ns == Namespace::MathML && n->tag == Tag::AnnotationXml && t.type == TokenType::StartTag &&
      t.name == "svg")
    return false;
  if (isHtmlIntegrationPoint(n) && (t.type == TokenType::StartTag || t.type == TokenType::Character))
    return false;
  return true;
}

Step TreeBuilder::byMode(InsertionMode m, TreeToken& t) {
  switch (m) {
    case InsertionMode::Initial: return initial(t);
    case InsertionMode::BeforeHtml: return beforeHtml(t);
    case InsertionMode::BeforeHead: return beforeHead(t);
    case InsertionMode::InHead: return inHead(t);
    case InsertionMode::AfterHead: return afterHead(t);
    case InsertionMode::InBody: return inBody(t);
    case InsertionMode::Text: return text(t);
    case InsertionMode::InTable: return inTable(t);
    case InsertionMode::InTableText: return inTableText(t);
    case InsertionMode::InCaption: return inCaption(t);
    case InsertionMode::InColumnGroup: return inColumnGroup(t);
    case InsertionMode::InTableBody: return inTableBody(t);
    case InsertionMode::InRow: return inRow(t);
    case InsertionMode::InCell: return inCell(t);
    case InsertionMode::InTemplate: return inTemplate(t);
    case InsertionMode::AfterBody: return afterBody(t);
    case InsertionMode::InFrameset: return inFrameset(t);
    case InsertionMode::AfterFrameset: return afterFrameset(t);
    case InsertionMode::AfterAfterBody: return afterAfterBody(t);
    case InsertionMode::AfterAfterFrameset: return afterAfterFrameset(t);
  }
  // Reached only for a value outside the listed modes; the token is then treated as consumed.
  return Step::Done;
}

// ---------------------------------------------------------------------------------------------
// Tree operations

InsertLocation TreeBuilder::fosterPlace(Node* target) {
  // Only table, tbody, tfoot, thead and tr targets cause foster parenting; any other target is
  // used as it is.
  bool tableLike = target->ns == Namespace::HTML &&
                   (target->tag == Tag::Table || target->tag == Tag::Tbody || target->tag == Tag::Tfoot ||
                    target->tag == Tag::Thead || target->tag == Tag::Tr);
  if (!tableLike) return {target, nullptr};

  // Example: open stack html, body, table, tbody gives lastTable 2; the table has a parent, so the
  // node goes into body just before the table. A template above the last table wins instead, and
  // with no table the bottom element is used.
  long lastTemplate = open_.topIndexOf(Tag::Template);
  long lastTable = open_.topIndexOf(Tag::Table);
  if (lastTemplate != OpenElements::kNone && (lastTable == OpenElements::kNone || lastTemplate > lastTable))
    return {open_.at(static_cast<size_t>(lastTemplate)), nullptr};
  if (lastTable == OpenElements::kNone) return {open_.at(0), nullptr};
  Node* table = open_.at(static_cast<size_t>(lastTable));
  if (table->parent) return {table->parent, table};
  // A table with no parent hands the node to the element just below it on the stack.
  return {open_.at(static_cast<size_t>(lastTable) - 1), nullptr};
}

void TreeBuilder::insertAt(const InsertLocation& loc, Node* n) {
  // Flushing first puts buffered text before the new node rather than after it.
  flushText();
  insertBefore(loc.parent, n, loc.before);
}

Node* TreeBuilder::createElement(std::string_view name, Tag tag, Namespace ns, const Token* raw) {
  Node* n = arena_.newNode(NodeKind::Element);
  n->ns = ns;
  n->tag = tag;
  // Known tags use the shared name string for their tag; only Tag::Other names need the token's
  // text kept or copied.
  n->setDataView(tag != Tag::Other ? tagName(tag) : keepOrCopy(name));
  if (raw && !raw->attrs.empty()) copyAttributes(n, *raw);
  return n;
}

void TreeBuilder::copyAttributes(Node* n, const Token& raw) {
  auto count = static_cast<uint32_t>(raw.attrs.size());
  // The list is allocated for count items and each is built in place; count is set only after all
  // of them are constructed.
  AttrList* list = newAttrList(arena_, count);
  // A name in the kept text is used where it stands; others are interned or copied.
  for (uint32_t i = 0; i < count; ++i) {
    const std::string_view key = raw.attrs[i].name;
    // Attribute names that are not stable text are interned in the arena; values are kept or
    // copied one by one.
    new (&list->items()[i]) Attribute{isStable(key) ? key : internAttributeName(key, arena_),
                                      keepOrCopy(raw.attrs[i].value), AttrNamespace::None};
  }
  list->count = count;
  n->attrs_ = list;
}

// A fresh element for the token an element was created for: same name and attributes.
Node* TreeBuilder::cloneElement(const Node* src) {
  Node* n = arena_.newNode(NodeKind::Element);
  n->ns = src->ns;
  n->tag = src->tag;
  // The name view is shared with the source, whose data already lives in stable text or the arena.
  n->setDataView(src->data());
  // A page can clone one formatting element for each of its elements: the clones hold
  // the source's list rather than a copy each.
  n->shareAttrsOf(src);
  return n;
}

Node* TreeBuilder::insertElement(const TreeToken& t, Namespace ns) {
  Node* n = createElement(t.name, t.tag, ns, t.raw);
  // The element is inserted at the appropriate place, which may be a foster parent, and then
  // becomes the current node.
  insertAt(appropriatePlace(), n);
  open_.push(n);
  return n;
}

Node* TreeBuilder::insertSynthetic(Tag tag) {
  // Builds an element that no token supplied, such as an implied head or body, without attributes.
  Node* n = createElement(tagName(tag), tag, Namespace::HTML, nullptr);
  insertAt(appropriatePlace(), n);
  open_.push(n);
  return n;
}

void TreeBuilder::insertText(std::string_view s) {
  // The appropriate place is worked out before buffering, so text that would be foster parented is
  // buffered for its foster location.
  if (s.empty()) return;
  InsertLocation loc = appropriatePlace();
  if (loc.parent->isDocument()) return;  // a document holds no text
  // Text for a different place forces the earlier buffer out first, since one buffer describes one
  // insertion point.
  if (hasPendingText() && (loc.parent != pendingAt_.parent || loc.before != pendingAt_.before)) flushText();
  pendingAt_ = loc;
  // While only stable views arrive, no bytes are copied: example, a view of 2 bytes at offset 10
  // followed by one of 3 bytes at offset 12 becomes one 5-byte view at offset 10.
  if (pendingText_.empty() && isStable(s)) {
    if (pendingView_.empty()) {
      pendingView_ = s;
      return;
    }
    if (pendingView_.data() + pendingView_.size() == s.data()) {
      pendingView_ = {pendingView_.data(), pendingView_.size() + s.size()};
      return;
    }
  }
  // Once a run is not contiguous or not stable, the view gathered so far moves into the owned
  // string and later pieces are appended to it.
  if (!pendingView_.empty()) {
    pendingText_.assign(pendingView_);
    pendingView_ = {};
  }
  pendingText_.append(s);
}

void TreeBuilder::insertWhitespaceOnly(std::string_view s) {
  // Only the space characters of the run are inserted (in frameset modes).
  std::string spaces;
  for (char c : s)
    if (isHtmlSpace(c)) spaces.push_back(c);
  insertText(spaces);
}

void TreeBuilder::flushPending() {
  const std::string_view pending = pendingView_.empty() ? std::string_view(pendingText_) : pendingView_;
  Node* parent = pendingAt_.parent;
  Node* before = pendingAt_.before;
  // The node just before the insertion point is the one that buffered text may merge into.
  Node* prev = before ? before->prevSibling() : parent->lastChild();
  if (prev && prev->isText()) {
    // Merge into the adjacent text node, growing its buffer geometrically.
    const std::string_view had = prev->data();
    size_t old = had.size();
    size_t need = old + pending.size();
    // Example: prev holds "abc" and 2 bytes arrive, so need is 5 and cap is max(5, 6) = 6; a later
    // 1-byte merge into the same node gives need 6 <= 6 and is written in place.
    if (prev == grownText_ && need <= grownCap_) {
      std::memcpy(const_cast<char*>(had.data()) + old, pending.data(), pending.size());
    } else {
      // Doubling the old size keeps repeated merges into one node from copying its text again each
      // time.
      size_t cap = std::max(need, old * 2);
      char* buf = static_cast<char*>(arena_.allocate(cap, 1));
      std::memcpy(buf, had.data(), old);
      std::memcpy(buf + old, pending.data(), pending.size());
      prev->setDataView({buf, need});
      grownText_ = prev;
      grownCap_ = cap;
    }
    // In both branches the node's view ends up covering exactly need bytes, so the in-place branch
    // only lengthens the view over the bytes just written.
    prev->setDataView({prev->data().data(), need});
  } else {
    Node* n = arena_.newNode(NodeKind::Text);
    // A view is of the kept text already; gathered text is copied.
    n->setDataView(pendingView_.empty() ? arena_.copy(pending) : pending);
    insertBefore(parent, n, before);
  }
  pendingView_ = {};
  pendingText_.clear();
}

void TreeBuilder::insertComment(std::string_view data, Node* parent) {
  Node* n = arena_.newNode(NodeKind::Comment);
  n->setDataView(keepOrCopy(data));
  // An explicit parent appends the comment as its last child, bypassing the appropriate place and
  // foster parenting.
  if (parent) {
    flushText();
    appendChild(parent, n);
  } else {
    insertAt(appropriatePlace(), n);
  }
}

void TreeBuilder::switchTokenizer(Tokenizer::State s) {
  // Outside tokenLoop tokenizer_ is null and the switch is skipped.
  if (tokenizer_) tokenizer_->setState(s);
}

void TreeBuilder::genericRawText(TreeToken& t, Tokenizer::State state) {
  insertElement(t);
  switchTokenizer(state);
  // The saved mode is where text returns after the raw-text element's end tag or end of file.
  originalMode_ = mode_;
  mode_ = InsertionMode::Text;
}

void TreeBuilder::reconstructFormatting() {
  if (formatting_.empty()) return;
  size_t i = formatting_.size() - 1;
  Node* last = formatting_.at(i);
  // Nothing is done when the list is empty, or when its last entry is a marker or is still open.
  if (!last || open_.contains(last)) return;
  // Rewind to the entry after the last marker or open element, then reopen forwards.
  while (i > 0) {
    Node* e = formatting_.at(i - 1);
    if (!e || open_.contains(e)) break;
    --i;
  }
  size_t count = formatting_.size() - i;
  // reconstructBudget_ bounds the clones made over the whole parse; a run larger than what remains
  // is not reopened at all.
  if (count > reconstructBudget_) return;
  reconstructBudget_ -= count;
  for (; i < formatting_.size(); ++i) {
    Node* clone = cloneElement(formatting_.at(i));
    insertAt(appropriatePlace(), clone);
    open_.push(clone);
    // The entry now names the open clone, so later checks find that formatting element open.
    formatting_.replaceAt(i, clone);
  }
}

namespace {
bool hasImpliedEndTag(const Node* n) {
  if (n->ns != Namespace::HTML) return false;
  switch (n->tag) {
    case Tag::Dd: case Tag::Dt: case Tag::Li: case Tag::Optgroup: case Tag::Option: case Tag::P:
    case Tag::Rb: case Tag::Rp: case Tag::Rt: case Tag::Rtc:
      return true;
    default:
      return false;
  }
}

bool hasImpliedEndTagThoroughly(const Node* n) {
  if (hasImpliedEndTag(n)) return true;
  if (n->ns != Namespace::HTML) return false;
  switch (n->tag) {
    case Tag::Caption: case Tag::Colgroup: case Tag::Tbody: case Tag::Td: case Tag::Tfoot:
    case Tag::Th: case Tag::Thead: case Tag::Tr:
      return true;
    default:
      return false;
  }
}
}  // namespace

void TreeBuilder::generateImpliedEndTags(Tag except) {
  // Passing Tag::Other means no exception; otherwise popping stops when the excepted tag is the
  // current node.
  while (!open_.empty() && hasImpliedEndTag(open_.top()) && !(except != Tag::Other && currentIs(except)))
    open_.pop();
}

void TreeBuilder::generateImpliedEndTagsThoroughly() {
  while (!open_.empty() && hasImpliedEndTagThoroughly(open_.top())) open_.pop();
}

void TreeBuilder::clearStackBackTo(std::initializer_list<Tag> tags) {
  // The bottom element is never popped, even when none of the tags is found.
  while (open_.size() > 1) {
    const Node* n = open_.top();
    bool stop = false;
    for (Tag t : tags) stop = stop || isHtml(n, t);
    if (stop) return;
    open_.pop();
  }
}

void TreeBuilder::resetInsertionMode() {
  // The mode follows from the nearest element on the stack that matters to it.
  long pos = open_.topIndexOf(StackGroup::ResetRelevant);
  const Node* n = nullptr;
  // In a fragment, a match at index 0 or below is replaced by the context element, and pos becomes
  // 0.
  if (context_ && pos <= 0) {
    // At the bottom of a fragment's stack the context element stands for the root.
    n = context_;
    pos = 0;
  } else if (pos != OpenElements::kNone) {
    n = open_.at(static_cast<size_t>(pos));
  }
  // An empty search or a foreign element gives "in body".
  if (!n || n->ns != Namespace::HTML) {
    mode_ = InsertionMode::InBody;
    return;
  }
  // At the bottom of the stack (pos 0) td, th and head mean "in body".
  switch (n->tag) {
    case Tag::Td: case Tag::Th:
      mode_ = pos == 0 ? InsertionMode::InBody : InsertionMode::InCell;
      return;
    case Tag::Tr: mode_ = InsertionMode::InRow; return;
    case Tag::Tbody: case Tag::Thead: case Tag::Tfoot: mode_ = InsertionMode::InTableBody; return;
    case Tag::Caption: mode_ = InsertionMode::InCaption; return;
    case Tag::Colgroup: mode_ = InsertionMode::InColumnGroup; return;
    case Tag::Table: mode_ = InsertionMode::InTable; return;
    case Tag::Template:
      // Template mode comes from templateModes_, whose last entry tracks the innermost open
      // template.
      mode_ = templateModes_.empty() ? InsertionMode::InBody : templateModes_.back();
      return;
    case Tag::Head: mode_ = pos == 0 ? InsertionMode::InBody : InsertionMode::InHead; return;
    case Tag::Body: mode_ = InsertionMode::InBody; return;
    case Tag::Frameset: mode_ = InsertionMode::InFrameset; return;
    case Tag::Html:
      // With no head yet the document is still before its head.
      mode_ = head_ ? InsertionMode::AfterHead : InsertionMode::BeforeHead;
      return;
    default:
      mode_ = InsertionMode::InBody;
  }
}

// ---------------------------------------------------------------------------------------------
// Document-level insertion modes

Step TreeBuilder::initial(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character:
      // Leading spaces are dropped here; any other character leaves initial mode in quirks.
      skipLeadingSpace(t);
      if (t.text.empty()) return Step::Done;
      break;
    case TokenType::Comment:
      insertComment(t.text, document_);
      return Step::Done;
    case TokenType::Doctype: {
      const Token& raw = *t.raw;
      // A doctype without a name gets an empty name; public and system identifiers are added only
      // when present.
      Node* d = createDoctype(arena_, raw.nameMissing ? std::string_view() : std::string_view(raw.name));
      if (!raw.publicIdMissing) d->appendAttr("public", raw.publicId);
      if (!raw.systemIdMissing) d->appendAttr("system", raw.systemId);
      flushText();
      appendChild(document_, d);
      documentMode_ = documentModeFor(raw);
      mode_ = InsertionMode::BeforeHtml;
      return Step::Done;
    }
    default:
      break;
  }
  // Anything but space, a comment or a doctype means the page has no doctype: quirks mode, and the
  // token is reprocessed before html.
  documentMode_ = DocumentMode::Quirks;
  return reprocessIn(InsertionMode::BeforeHtml);
}

Step TreeBuilder::beforeHtml(TreeToken& t) {
  switch (t.type) {
    case TokenType::Doctype:
      return Step::Done;
    case TokenType::Comment:
      insertComment(t.text, document_);
      return Step::Done;
    case TokenType::Character:
      skipLeadingSpace(t);
      if (t.text.empty()) return Step::Done;
      break;
    case TokenType::StartTag:
      if (t.tag == Tag::Html) {
        Node* html = createElement(t.name, t.tag, Namespace::HTML, t.raw);
        insertAt({document_, nullptr}, html);
        open_.push(html);
        mode_ = InsertionMode::BeforeHead;
        return Step::Done;
      }
      break;
    case TokenType::EndTag:
      // Other end tags are ignored; head, body, html and br fall through to an implied html
      // element.
      if (!t.in({Tag::Head, Tag::Body, Tag::Html, Tag::Br})) return Step::Done;
      break;
    default:
      break;
  }
  // An implied html element is created without attributes and the token is reprocessed before
  // head.
  Node* html = createElement("html", Tag::Html, Namespace::HTML, nullptr);
  insertAt({document_, nullptr}, html);
  open_.push(html);
  return reprocessIn(InsertionMode::BeforeHead);
}

Step TreeBuilder::beforeHead(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character:
      skipLeadingSpace(t);
      if (t.text.empty()) return Step::Done;
      break;
    case TokenType::Comment:
      insertComment(t.text);
      return Step::Done;
    case TokenType::Doctype:
      return Step::Done;
    case TokenType::StartTag:
      if (t.tag == Tag::Html) return inBody(t);
      if (t.tag == Tag::Head) {
        head_ = insertElement(t);
        mode_ = InsertionMode::InHead;
        return Step::Done;
      }
      break;
    case TokenType::EndTag:
      if (!t.in({Tag::Head, Tag::Body, Tag::Html, Tag::Br})) return Step::Done;
      break;
    default:
      break;
  }
  // head_ records the head so afterHead can insert late head content into it.
  head_ = insertSynthetic(Tag::Head);
  return reprocessIn(InsertionMode::InHead);
}

Step TreeBuilder::inHead(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character:
      // Leading spaces become text in the head; anything after them ends the head.
      insertText(takeLeadingSpace(t));
      if (t.text.empty()) return Step::Done;
      break;
    case TokenType::Comment:
      insertComment(t.text);
      return Step::Done;
    case TokenType::Doctype:
      return Step::Done;
    case TokenType::StartTag:
      switch (t.tag) {
        case Tag::Html:
          return inBody(t);
        case Tag::Base: case Tag::Basefont: case Tag::Bgsound: case Tag::Link: case Tag::Meta:
          insertElement(t);
          // These elements are void: they are popped as soon as they are inserted.
          open_.pop();
          return Step::Done;
        case Tag::Title:
          genericRawText(t, Tokenizer::State::RCDATA);
          return Step::Done;
        case Tag::Noscript: case Tag::Noframes: case Tag::Style:
          // Scripting is on: noscript content is raw text, as in a browser running scripts.
          genericRawText(t, Tokenizer::State::RAWTEXT);
          return Step::Done;
        case Tag::Script:
          genericRawText(t, Tokenizer::State::ScriptData);
          return Step::Done;
        case Tag::Template:
          insertElement(t);
          // The marker keeps formatting elements from outside the template from being
          // reconstructed inside it.
          formatting_.pushMarker();
          framesetOk_ = false;
          mode_ = InsertionMode::InTemplate;
          templateModes_.push_back(InsertionMode::InTemplate);
          return Step::Done;
        case Tag::Head:
          return Step::Done;
        default:
          break;
      }
      break;
    case TokenType::EndTag:
      switch (t.tag) {
        case Tag::Head:
          open_.pop();
          mode_ = InsertionMode::AfterHead;
          return Step::Done;
        case Tag::Body: case Tag::Html: case Tag::Br:
          break;
        case Tag::Template:
          // An end tag for template with no template open is ignored.
          if (!open_.hasTemplate()) return Step::Done;
          generateImpliedEndTagsThoroughly();
          open_.popUntilTag(Tag::Template);
          formatting_.clearToLastMarker();
          if (!templateModes_.empty()) templateModes_.pop_back();
          resetInsertionMode();
          return Step::Done;
        default:
          return Step::Done;
      }
      break;
    default:
      break;
  }
  // Any other token closes the head and is reprocessed after head.
  open_.pop();  // the head
  return reprocessIn(InsertionMode::AfterHead);
}

Step TreeBuilder::afterHead(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character:
      insertText(takeLeadingSpace(t));
      if (t.text.empty()) return Step::Done;
      break;
    case TokenType::Comment:
      insertComment(t.text);
      return Step::Done;
    case TokenType::Doctype:
      return Step::Done;
    case TokenType::StartTag:
      switch (t.tag) {
        case Tag::Html:
          return inBody(t);
        case Tag::Body:
          insertElement(t);
          framesetOk_ = false;
          mode_ = InsertionMode::InBody;
          return Step::Done;
        case Tag::Frameset:
          insertElement(t);
          mode_ = InsertionMode::InFrameset;
          return Step::Done;
        case Tag::Base: case Tag::Basefont: case Tag::Bgsound: case Tag::Link: case Tag::Meta:
        case Tag::Noframes: case Tag::Script: case Tag::Style: case Tag::Template: case Tag::Title: {
          // Late head content still goes into the head.
          Node* head = head_;
          // The head is pushed only so inHead inserts into it. It is then removed by identity
          // rather than popped, because inHead may have pushed an element above it, such as a
          // script waiting for its text.
          open_.push(head);
          const Step next = inHead(t);
          open_.remove(head);
          return next;
        }
        case Tag::Head:
          return Step::Done;
        default:
          break;
      }
      break;
    case TokenType::EndTag:
      if (t.tag == Tag::Template) return inHead(t);
      if (!t.in({Tag::Body, Tag::Html, Tag::Br})) return Step::Done;
      break;
    default:
      break;
  }
  // Anything else opens an implied body and is reprocessed in it.
  insertSynthetic(Tag::Body);
  return reprocessIn(InsertionMode::InBody);
}

Step TreeBuilder::text(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character:
      insertText(t.text);
      return Step::Done;
    case TokenType::EndOfFile:
      // At end of file the open raw-text element is closed and the end of file is reprocessed in
      // the saved mode.
      open_.pop();
      return reprocessIn(originalMode_);
    default:
      // Any other token closes the raw-text element and goes back to the saved mode.
      open_.pop();
      mode_ = originalMode_;
      return Step::Done;
  }
}

Step TreeBuilder::afterBody(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character: {
      std::string_view space = takeLeadingSpace(t);
      // Leading spaces are added as body text; any other character makes the token be reprocessed
      // in body.
      if (!space.empty()) bodyCharacters(space);
      if (t.text.empty()) return Step::Done;
      break;
    }
    case TokenType::Comment:
      // Comments after the body go to the element at the bottom of the stack.
      insertComment(t.text, open_.at(0));
      return Step::Done;
    case TokenType::Doctype:
      return Step::Done;
    case TokenType::StartTag:
      if (t.tag == Tag::Html) return inBody(t);
      break;
    case TokenType::EndTag:
      if (t.tag == Tag::Html) {
        // A fragment has no "after after body": its comments stay in its root.
        if (!context_) mode_ = InsertionMode::AfterAfterBody;
        return Step::Done;
      }
      break;
    case TokenType::EndOfFile:
      return Step::Done;
  }
  return reprocessIn(InsertionMode::InBody);
}

Step TreeBuilder::inFrameset(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character:
      insertWhitespaceOnly(t.text);
      return Step::Done;
    case TokenType::Comment:
      insertComment(t.text);
      return Step::Done;
    case TokenType::StartTag:
      switch (t.tag) {
        case Tag::Html: return inBody(t);
        case Tag::Frameset: insertElement(t); return Step::Done;
        case Tag::Frame: insertElement(t); open_.pop(); return Step::Done;
        case Tag::Noframes: return inHead(t);
        default: return Step::Done;
      }
    case TokenType::EndTag:
      // The bottom element of the stack is never popped by a frameset end tag.
      if (t.tag == Tag::Frameset && open_.size() > 1) {
        open_.pop();
        // Once no frameset is the current node, the page is after its frameset.
        if (!currentIs(Tag::Frameset)) mode_ = InsertionMode::AfterFrameset;
      }
      return Step::Done;
    default:
      return Step::Done;
  }
}

Step TreeBuilder::afterFrameset(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character:
      insertWhitespaceOnly(t.text);
      return Step::Done;
    case TokenType::Comment:
      insertComment(t.text);
      return Step::Done;
    case TokenType::StartTag:
      if (t.tag == Tag::Html) return inBody(t);
      if (t.tag == Tag::Noframes) return inHead(t);
      return Step::Done;
    case TokenType::EndTag:
      if (t.tag == Tag::Html) mode_ = InsertionMode::AfterAfterFrameset;
      return Step::Done;
    default:
      return Step::Done;
  }
}

Step TreeBuilder::afterAfterBody(TreeToken& t) {
  switch (t.type) {
    case TokenType::Comment:
      insertComment(t.text, document_);
      return Step::Done;
    case TokenType::Doctype:
    case TokenType::EndOfFile:
      // A doctype is passed to inBody; end of file ends processing here.
      return t.type == TokenType::Doctype ? inBody(t) : Step::Done;
    case TokenType::Character: {
      std::string_view space = takeLeadingSpace(t);
      if (!space.empty()) bodyCharacters(space);
      if (t.text.empty()) return Step::Done;
      break;
    }
    case TokenType::StartTag:
      if (t.tag == Tag::Html) return inBody(t);
      break;
    default:
      break;
  }
  return reprocessIn(InsertionMode::InBody);
}

Step TreeBuilder::afterAfterFrameset(TreeToken& t) {
  switch (t.type) {
    case TokenType::Comment:
      insertComment(t.text, document_);
      return Step::Done;
    case TokenType::Doctype:
      return inBody(t);
    case TokenType::Character: {
      // Space characters go to the body; everything else is dropped.
      std::string spaces;
      for (char c : t.text)
        if (isHtmlSpace(c)) spaces.push_back(c);
      if (!spaces.empty()) bodyCharacters(spaces);
      return Step::Done;
    }
    case TokenType::StartTag:
      if (t.tag == Tag::Html) return inBody(t);
      if (t.tag == Tag::Noframes) return inHead(t);
      return Step::Done;
    default:
      return Step::Done;
  }
}

// ---------------------------------------------------------------------------------------------
// Entry points

Node* parseDocumentInto(std::string_view utf8, Arena& arena) {
  // The document node and every node built for it live in the caller's arena.
  Node* doc = createDocument(arena);
  TreeBuilder builder(arena, doc);
  builder.run(utf8);
  return doc;
}

namespace {
// A fragment's context element, named as an element of its namespace is: SVG names in
// their mixed-case form ("foreignObject"), others in lower case.
Node* createContextElement(Arena& arena, std::string_view name, Namespace ns) {
  const std::string lower = text::lowerAscii(name);
  // SVG names are adjusted from their lower-case form, so both "FOREIGNOBJECT" and "foreignObject"
  // become "foreignObject".
  return createElement(arena, ns == Namespace::SVG ? adjustSvgTagName(lower) : std::string_view(lower), ns);
}
}  // namespace

Fragment parseFragment(std::string_view utf8, std::string_view contextName, Namespace contextNs) {
  Fragment f;
  f.arena = std::make_shared<Arena>();
  Arena& arena = *f.arena;
  Node* document = createDocument(arena);
  // The fragment's children are built under this html root, which is the bottom of the builder's
  // stack.
  f.root = createElement(arena, Tag::Html);
  appendChild(document, f.root);
  // The context element is not put in the tree; it only chooses the first insertion mode and
  // tokenizer state.
  Node* context = createContextElement(arena, contextName, contextNs);
  TreeBuilder builder(arena, document);
  builder.runFragment(utf8, f.root, context);
  return f;
}

Document parseDocument(std::string_view utf8) {
  Document d;
  d.arena = std::make_shared<Arena>();
  d.root = parseDocumentInto(utf8, *d.arena);
  return d;
}

Document parseDocumentKeepingText(std::string&& utf8, InputText kind) {
  Document d;
  d.arena = std::make_shared<Arena>();
  // The arena takes ownership of the moved text, so passing inputKept as true lets nodes point
  // into it for the document's lifetime.
  const std::string_view kept = d.arena->keep(std::make_unique<std::string>(std::move(utf8)));
  d.root = createDocument(*d.arena);
  TreeBuilder builder(*d.arena, d.root);
  builder.run(kept, true, kind);
  return d;
}

}  // namespace platform::html
