// The "in body" insertion mode and the adoption agency algorithm.
#include <cstring>

#include "platform/html/foreign_content.h"
#include "platform/html/tree_builder.h"
#include "platform/html/tree_builder_util.h"

namespace platform::html {

namespace {
// Whether the run holds a U+0000: short runs (most runs between tags) are scanned in line.
bool hasNul(std::string_view s) {
  // Runs longer than 16 bytes go through memchr; shorter runs use the plain loop below, and both
  // give the same answer.
  if (s.size() > 16) return std::memchr(s.data(), '\0', s.size()) != nullptr;
  for (char c : s)
    if (c == '\0') return true;
  return false;
}
}  // namespace

// Characters in body: formatting elements are reopened before any text is inserted. A run that is
// empty, or made only of NULs, reopens nothing and leaves framesetOk_ unchanged.
void TreeBuilder::bodyCharacters(std::string_view s) {
  if (s.empty()) return;
  if (!hasNul(s)) {
    reconstructFormatting();
    insertText(s);
    // Any non-space character clears framesetOk_. Once cleared it stays false, so a later frameset
    // start tag is ignored.
    if (framesetOk_ && hasNonSpace(s)) framesetOk_ = false;
    return;
  }
  // U+0000 is dropped here; the runs between NULs are inserted.
  bool any = false;
  size_t start = 0;
  // The condition allows start == size, so text ending in a NUL gets one last empty search and
  // then stops. Trace for "a\0\0b" (size 4): start 0 gives run "a" up to 1, start 2 finds an empty
  // run, start 3 gives run "b" up to 4, and start 5 ends the loop.
  while (start <= s.size()) {
    const void* nul = std::memchr(s.data() + start, '\0', s.size() - start);
    size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - s.data()) : s.size();
    if (end > start) {
      if (!any) reconstructFormatting();
      any = true;
      std::string_view run = s.substr(start, end - start);
      insertText(run);
      if (framesetOk_ && hasNonSpace(run)) framesetOk_ = false;
    }
    start = end + 1;
  }
}

// The caller must have a p on the stack. The end-tag case for p creates one first when it is
// missing. Implied end tags spare p, so that popUntilTag is the step that removes it.
void TreeBuilder::closePElement() {
  // Usually the p is the current node: nothing to generate, one element to pop.
  if (currentIs(Tag::P)) {
    open_.pop();
    return;
  }
  generateImpliedEndTags(Tag::P);
  open_.popUntilTag(Tag::P);
}

void TreeBuilder::closePIfInButtonScope() {
  // A p that is the current node is in every scope: one pop, no scope question.
  if (currentIs(Tag::P)) {
    open_.pop();
    return;
  }
  // With no p in button scope nothing happens, and the caller inserts its element where it stands.
  if (open_.hasInScope(Tag::P, Scope::Button)) closePElement();
}

// Attributes already on the target win; only new names are appended. If the token repeats a name,
// only the first copy is added, because the second then finds it present.
void TreeBuilder::addMissingAttributes(Node* target, const Token& raw) {
  for (const TokenAttribute& a : raw.attrs)
    if (!target->hasAttr(a.name)) target->appendAttr(a.name, a.value);
}

Step TreeBuilder::inBody(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character:
      bodyCharacters(t.text);
      return Step::Done;
    case TokenType::Comment:
      insertComment(t.text);
      return Step::Done;
    case TokenType::Doctype:
      // A doctype in body is ignored.
      return Step::Done;
    case TokenType::StartTag:
      return inBodyStartTag(t);
    case TokenType::EndTag:
      return inBodyEndTag(t);
    case TokenType::EndOfFile:
      // At end of file an open template hands the token to the template rules; otherwise parsing
      // simply stops.
      if (!templateModes_.empty()) return inTemplate(t);
      return Step::Done;
  }
  return Step::Done;
}

namespace {
bool isHeading(Tag t) {
  return t == Tag::H1 || t == Tag::H2 || t == Tag::H3 || t == Tag::H4 || t == Tag::H5 || t == Tag::H6;
}
bool isHeadingNode(const Node* n) { return n->ns == Namespace::HTML && isHeading(n->tag); }
}  // namespace

Step TreeBuilder::inBodyStartTag(TreeToken& t) {
  switch (t.tag) {
    case Tag::Html:
      // Index 0 is the root html element. Its attributes gain any new ones unless a template is
      // open.
      if (!open_.hasTemplate()) addMissingAttributes(open_.at(0), *t.raw);
      return Step::Done;
    case Tag::Base: case Tag::Basefont: case Tag::Bgsound: case Tag::Link: case Tag::Meta:
    case Tag::Noframes: case Tag::Script: case Tag::Style: case Tag::Template: case Tag::Title:
      return inHead(t);
    case Tag::Body:
      // Ignored unless the second stack entry is body and no template is open. Otherwise the body
      // takes any new attributes and frames are no longer allowed.
      if (open_.size() < 2 || !isHtml(open_.at(1), Tag::Body) || open_.hasTemplate()) return Step::Done;
      framesetOk_ = false;
      addMissingAttributes(open_.at(1), *t.raw);
      return Step::Done;
    case Tag::Frameset: {
      if (open_.size() < 2 || !isHtml(open_.at(1), Tag::Body) || !framesetOk_) return Step::Done;
      // Gathered text is written out before the body is detached. The stack is then cut back to
      // the root, so the frameset becomes the root's child.
      flushText();
      detach(open_.at(1));
      while (open_.size() > 1) open_.pop();
      insertElement(t);
      mode_ = InsertionMode::InFrameset;
      return Step::Done;
    }
    case Tag::Address: case Tag::Article: case Tag::Aside: case Tag::Blockquote: case Tag::Center:
    case Tag::Details: case Tag::Dialog: case Tag::Dir: case Tag::Div: case Tag::Dl: case Tag::Fieldset:
    case Tag::Figcaption: case Tag::Figure: case Tag::Footer: case Tag::Header: case Tag::Hgroup:
    case Tag::Main: case Tag::Menu: case Tag::Nav: case Tag::Ol: case Tag::P: case Tag::Search:
    case Tag::Section: case Tag::Summary: case Tag::Ul:
      closePIfInButtonScope();
      insertElement(t);
      return Step::Done;
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6:
      closePIfInButtonScope();
      // Only the current node is checked. "<h1><h2>" therefore makes the two headings siblings,
      // while a heading buried deeper stays open.
      if (isHeadingNode(open_.top())) open_.pop();
      insertElement(t);
      return Step::Done;
    case Tag::Pre: case Tag::Listing:
      closePIfInButtonScope();
      insertElement(t);
      // Set so that a newline coming straight after the start tag can be dropped.
      ignoreNextLF_ = true;
      framesetOk_ = false;
      return Step::Done;
    case Tag::Form: {
      // Inside a template an existing form_ does not block a new form, and the new form is not
      // recorded in form_.
      bool inTemplate = open_.hasTemplate();
      if (form_ && !inTemplate) return Step::Done;
      closePIfInButtonScope();
      Node* f = insertElement(t);
      if (!inTemplate) form_ = f;
      return Step::Done;
    }
    case Tag::Li: case Tag::Dd: case Tag::Dt: {
      framesetOk_ = false;
      // The nearest special element that is not address, div or p decides: an open list
      // item of the same kind is closed, anything else stops the search.
      long pos = open_.topIndexOf(StackGroup::SpecialNotADP);
      // If no such special element exists, nothing is closed; the p check and the insertion still
      // run.
      if (pos != OpenElements::kNone) {
        const Node* n = open_.at(static_cast<size_t>(pos));
        bool closes = t.tag == Tag::Li ? isHtml(n, Tag::Li) : (isHtml(n, Tag::Dd) || isHtml(n, Tag::Dt));
        if (closes) {
          Tag which = n->tag;
          // The open item's own tag is spared by the implied end tags and then popped with
          // everything above it. So "<li>a<li>" gives two sibling items.
          generateImpliedEndTags(which);
          open_.popUntilTag(which);
        }
      }
      closePIfInButtonScope();
      insertElement(t);
      return Step::Done;
    }
    case Tag::Plaintext:
      closePIfInButtonScope();
      insertElement(t);
      // The tokenizer has no way out of this state, so the rest of the input becomes text inside
      // this element.
      switchTokenizer(Tokenizer::State::PLAINTEXT);
      return Step::Done;
    case Tag::Button:
      // A nested button first closes the open one, so buttons never nest.
      if (open_.hasInScope(Tag::Button, Scope::Default)) {
        generateImpliedEndTags();
        open_.popUntilTag(Tag::Button);
      }
      reconstructFormatting();
      insertElement(t);
      framesetOk_ = false;
      return Step::Done;
    case Tag::A: {
      // An a still in the list after the last marker is closed through the adoption agency. It is
      // then removed from both the list and the stack in case the agency left it in either, so
      // "<a>1<a>2" gives two sibling links.
      long i = formatting_.lastAfterMarker(Tag::A);
      if (i != FormattingList::kNone) {
        Node* a = formatting_.at(static_cast<size_t>(i));
        TreeToken end = t;
        end.type = TokenType::EndTag;
        if (!adoptionAgency(end)) anyOtherEndTag(end);
        formatting_.remove(a);
        open_.remove(a);
      }
      reconstructFormatting();
      formatting_.push(insertElement(t));
      return Step::Done;
    }
    case Tag::B: case Tag::Big: case Tag::Code: case Tag::Em: case Tag::Font: case Tag::I: case Tag::S:
    case Tag::Small: case Tag::Strike: case Tag::Strong: case Tag::Tt: case Tag::U:
      reconstructFormatting();
      formatting_.push(insertElement(t));
      return Step::Done;
    case Tag::Nobr:
      reconstructFormatting();
      // An open nobr in scope is closed the same way. Formatting is then reopened again so the new
      // nobr sits under the rebuilt elements.
      if (open_.hasInScope(Tag::Nobr, Scope::Default)) {
        TreeToken end = t;
        end.type = TokenType::EndTag;
        if (!adoptionAgency(end)) anyOtherEndTag(end);
        reconstructFormatting();
      }
      formatting_.push(insertElement(t));
      return Step::Done;
    case Tag::Applet: case Tag::Marquee: case Tag::Object:
      reconstructFormatting();
      insertElement(t);
      // The marker keeps reconstruction and the a lookup from reaching entries pushed before this
      // element. The matching end tag clears back to it.
      formatting_.pushMarker();
      framesetOk_ = false;
      return Step::Done;
    case Tag::Table:
      // In quirks mode a table may open inside a p.
      if (documentMode_ != DocumentMode::Quirks) closePIfInButtonScope();
      insertElement(t);
      framesetOk_ = false;
      mode_ = InsertionMode::InTable;
      return Step::Done;
    case Tag::Area: case Tag::Br: case Tag::Embed: case Tag::Img: case Tag::Keygen: case Tag::Wbr:
      reconstructFormatting();
      insertElement(t);
      // Void elements are popped at once, so they never become the current node.
      open_.pop();
      framesetOk_ = false;
      return Step::Done;
    case Tag::Input: {
      if (!closeSelectForInput()) return Step::Done;
      reconstructFormatting();
      insertElement(t);
      open_.pop();
      bool hidden = false;
      // Each type attribute overwrites `hidden`, so the last one decides. A hidden input leaves
      // framesetOk_ as it was.
      for (const TokenAttribute& a : t.raw->attrs)
        if (a.name == "type") hidden = equalsAsciiIgnoreCase(a.value, "hidden");
      if (!hidden) framesetOk_ = false;
      return Step::Done;
    }
    // Unlike the other void elements, these neither reopen formatting nor clear framesetOk_.
    case Tag::Param: case Tag::Source: case Tag::Track:
      insertElement(t);
      open_.pop();
      return Step::Done;
    case Tag::Hr:
      closePIfInButtonScope();
      closeOptionsBeforeHr();
      insertElement(t);
      open_.pop();
      framesetOk_ = false;
      return Step::Done;
    case Tag::Image:
      // The renamed token goes back through the dispatcher and is handled as img.
      t.tag = Tag::Img;
      t.name = "img";
      return Step::Reprocess;
    case Tag::Textarea:
      insertElement(t);
      ignoreNextLF_ = true;
      switchTokenizer(Tokenizer::State::RCDATA);
      // Text mode returns to originalMode_ once the textarea's content ends, which is why it is
      // saved before the mode switch.
      originalMode_ = mode_;
      framesetOk_ = false;
      mode_ = InsertionMode::Text;
      return Step::Done;
    case Tag::Xmp:
      closePIfInButtonScope();
      reconstructFormatting();
      framesetOk_ = false;
      genericRawText(t, Tokenizer::State::RAWTEXT);
      return Step::Done;
    case Tag::Iframe:
      framesetOk_ = false;
      genericRawText(t, Tokenizer::State::RAWTEXT);
      return Step::Done;
    case Tag::Noembed: case Tag::Noscript:
      genericRawText(t, Tokenizer::State::RAWTEXT);
      return Step::Done;
    case Tag::Select:
      startSelect(t);
      return Step::Done;
    case Tag::Optgroup: case Tag::Option:
      startOptionOrOptgroup(t);
      return Step::Done;
    case Tag::Rb: case Tag::Rtc:
      // Inside ruby, rb and rtc close every element with an implied end tag. rp and rt, below,
      // leave an open rtc in place.
      if (open_.hasInScope(Tag::Ruby, Scope::Default)) generateImpliedEndTags();
      insertElement(t);
      return Step::Done;
    case Tag::Rp: case Tag::Rt:
      if (open_.hasInScope(Tag::Ruby, Scope::Default)) generateImpliedEndTags(Tag::Rtc);
      insertElement(t);
      return Step::Done;
    case Tag::Math:
    case Tag::Svg: {
      reconstructFormatting();
      insertForeignElement(t, t.tag == Tag::Math ? Namespace::MathML : Namespace::SVG);
      // A self-closing svg or math element is popped straight away and keeps no children.
      if (t.raw->selfClosing) open_.pop();
      return Step::Done;
    }
    // These start tags belong to table, frameset or head rules and are ignored here.
    case Tag::Caption: case Tag::Col: case Tag::Colgroup: case Tag::Frame: case Tag::Head:
    case Tag::Tbody: case Tag::Td: case Tag::Tfoot: case Tag::Th: case Tag::Thead: case Tag::Tr:
      return Step::Done;
    default:
      // selectedcontent has no tag of its own and is matched by name.
      if (t.tag == Tag::Other && t.name == "selectedcontent") {
        startSelectedcontent(t);
        return Step::Done;
      }
      reconstructFormatting();
      insertElement(t);
      return Step::Done;
  }
}

Step TreeBuilder::inBodyEndTag(TreeToken& t) {
  switch (t.tag) {
    case Tag::Select:
      endSelect();
      return Step::Done;
    case Tag::Template:
      return inHead(t);
    case Tag::Body:
      // Only the mode changes. The body stays on the stack, and the after-body rules handle what
      // follows.
      if (open_.hasInScope(Tag::Body, Scope::Default)) mode_ = InsertionMode::AfterBody;
      return Step::Done;
    case Tag::Html:
      if (!open_.hasInScope(Tag::Body, Scope::Default)) return Step::Done;
      // An end html tag is handled again under the after-body rules, provided a body is in scope.
      return reprocessIn(InsertionMode::AfterBody);
    case Tag::Address: case Tag::Article: case Tag::Aside: case Tag::Blockquote: case Tag::Button:
    case Tag::Center: case Tag::Details: case Tag::Dialog: case Tag::Dir: case Tag::Div: case Tag::Dl:
    case Tag::Fieldset: case Tag::Figcaption: case Tag::Figure: case Tag::Footer: case Tag::Header:
    case Tag::Hgroup: case Tag::Listing: case Tag::Main: case Tag::Menu: case Tag::Nav: case Tag::Ol:
    case Tag::Pre: case Tag::Search: case Tag::Section: case Tag::Summary: case Tag::Ul:
      if (!open_.hasInScope(t.tag, Scope::Default)) return Step::Done;
      generateImpliedEndTags();
      open_.popUntilTag(t.tag);
      return Step::Done;
    case Tag::Form:
      if (!open_.hasTemplate()) {
        Node* node = form_;
        form_ = nullptr;
        // form_ is cleared even when the end tag is then ignored. The form is removed from the
        // stack wherever it lies, leaving the elements above it open.
        if (!node || !open_.hasNodeInScope(node, Scope::Default)) return Step::Done;
        generateImpliedEndTags();
        open_.remove(node);
      } else {
        if (!open_.hasInScope(Tag::Form, Scope::Default)) return Step::Done;
        generateImpliedEndTags();
        open_.popUntilTag(Tag::Form);
      }
      return Step::Done;
    case Tag::P:
      // With no p in button scope, an empty p is created so that closePElement finds one. "</p>"
      // alone therefore yields "<p></p>".
      if (!open_.hasInScope(Tag::P, Scope::Button)) insertSynthetic(Tag::P);
      closePElement();
      return Step::Done;
    case Tag::Li:
      if (!open_.hasInScope(Tag::Li, Scope::ListItem)) return Step::Done;
      generateImpliedEndTags(Tag::Li);
      open_.popUntilTag(Tag::Li);
      return Step::Done;
    case Tag::Dd: case Tag::Dt:
      if (!open_.hasInScope(t.tag, Scope::Default)) return Step::Done;
      generateImpliedEndTags(t.tag);
      open_.popUntilTag(t.tag);
      return Step::Done;
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6: {
      bool any = false;
      // Any heading in scope is enough: "</h2>" closes an open h1. Popping stops after the first
      // heading removed, whatever its level.
      for (Tag h : {Tag::H1, Tag::H2, Tag::H3, Tag::H4, Tag::H5, Tag::H6})
        any = any || open_.hasInScope(h, Scope::Default);
      if (!any) return Step::Done;
      generateImpliedEndTags();
      while (!open_.empty()) {
        bool heading = isHeadingNode(open_.top());
        open_.pop();
        if (heading) break;
      }
      return Step::Done;
    }
    case Tag::A: case Tag::B: case Tag::Big: case Tag::Code: case Tag::Em: case Tag::Font: case Tag::I:
    case Tag::Nobr: case Tag::S: case Tag::Small: case Tag::Strike: case Tag::Strong: case Tag::Tt:
    case Tag::U:
      if (!adoptionAgency(t)) anyOtherEndTag(t);
      return Step::Done;
    case Tag::Applet: case Tag::Marquee: case Tag::Object:
      if (!open_.hasInScope(t.tag, Scope::Default)) return Step::Done;
      generateImpliedEndTags();
      open_.popUntilTag(t.tag);
      // The list entries added since the marker pushed by the start tag are dropped along with it.
      formatting_.clearToLastMarker();
      return Step::Done;
    case Tag::Br:
      // </br> acts as <br> without attributes.
      t.raw->attrs.clear();
      t.type = TokenType::StartTag;
      return inBodyStartTag(t);
    default:
      anyOtherEndTag(t);
      return Step::Done;
  }
}

void TreeBuilder::anyOtherEndTag(const TreeToken& t) {
  // Walk down to the first HTML element of this name; a special element on the way means
  // the end tag is ignored.
  long special = open_.topIndexOf(StackGroup::Special);
  // Index 0 is the bottom of the stack. A match below the topmost special element (a smaller
  // index) is ignored; a match that is itself that special element is closed.
  long found = t.tag != Tag::Other ? open_.topIndexOf(t.tag) : open_.topIndexOfOther(t.name);
  if (found != OpenElements::kNone && found < special) found = OpenElements::kNone;
  if (found == OpenElements::kNone) return;
  Node* node = open_.at(static_cast<size_t>(found));
  // Implied end tags spare the matched name, then everything above the match and the match itself
  // are popped.
  generateImpliedEndTags(t.tag);
  open_.popUntil(node);
}

bool TreeBuilder::adoptionAgency(const TreeToken& t) {
  // Gathered text is written out before any node moves, so it stays where it was gathered.
  flushText();
  Node* current = open_.top();
  // Fast path: a current node with this name that is not a formatting entry is just popped. The
  // comparison uses the name, not the tag.
  if (current && current->ns == Namespace::HTML && current->name() == t.name && !formatting_.contains(current)) {
    open_.pop();
    return true;
  }
  // At most eight rounds. Each round handles the last list entry with this tag after the last
  // marker.
  for (int outer = 0; outer < 8; ++outer) {
    long fi = formatting_.lastAfterMarker(t.tag);
    // Returning false lets the caller apply the generic end-tag rule.
    if (fi == FormattingList::kNone) return false;
    Node* fmt = formatting_.at(static_cast<size_t>(fi));
    long si = open_.indexOf(fmt);
    // An entry no longer on the stack is dropped from the list, and the token is consumed.
    if (si == OpenElements::kNone) {
      formatting_.removeAt(static_cast<size_t>(fi));
      return true;
    }
    if (!open_.hasNodeInScope(fmt, Scope::Default)) return true;

    // The furthest block is the lowest special element above the formatting element on the stack.
    // Without one, the formatting element and everything above it are popped.
    long fbi = open_.lowestSpecialAbove(si);
    if (fbi == OpenElements::kNone) {
      open_.popUntil(fmt);
      formatting_.remove(fmt);
      return true;
    }
    Node* furthestBlock = open_.at(static_cast<size_t>(fbi));
    // The common ancestor is the element directly below the formatting element on the stack.
    Node* commonAncestor = open_.at(static_cast<size_t>(si) - 1);
    long bookmark = fi;
    Node* lastNode = furthestBlock;
    long nodeIndex = fbi;
    // The walk goes down from the furthest block toward the formatting element. Non-formatting
    // nodes are removed from the stack; after three steps, formatting nodes also lose their list
    // entry. The bookmark is adjusted whenever an entry below it goes.
    for (int inner = 1;; ++inner) {
      --nodeIndex;
      Node* node = open_.at(static_cast<size_t>(nodeIndex));
      if (node == fmt) break;
      long li = formatting_.indexOf(node);
      if (inner > 3 && li != FormattingList::kNone) {
        formatting_.removeAt(static_cast<size_t>(li));
        if (li < bookmark) --bookmark;
        li = FormattingList::kNone;
      }
      if (li == FormattingList::kNone) {
        open_.removeAt(static_cast<size_t>(nodeIndex));
        continue;
      }
      // A formatting node is replaced by a clone in both the list and the stack, and the previous
      // node moves under the clone, rebuilding the chain.
      Node* clone = cloneElement(node);
      formatting_.replaceAt(static_cast<size_t>(li), clone);
      open_.replaceAt(static_cast<size_t>(nodeIndex), clone);
      node = clone;
      if (lastNode == furthestBlock) bookmark = li + 1;
      appendChild(node, lastNode);
      lastNode = node;
    }
    // Example "<b>1<p>2</b>3": the stack is html, body, b, p, so the furthest block is p and the
    // common ancestor is body. p moves into body, a clone of b takes "2" and goes inside p, and
    // the stack becomes html, body, p, b-clone. The result is "<b>1</b><p><b>2</b>3</p>".
    insertAt(appropriatePlace(commonAncestor), lastNode);

    Node* clone = cloneElement(fmt);
    moveChildren(furthestBlock, clone);
    appendChild(furthestBlock, clone);

    long oldIndex = formatting_.indexOf(fmt);
    if (bookmark == oldIndex || bookmark == oldIndex + 1) {
      // The clone takes the element's place (the usual case): same name and attributes,
      // so the list's counters stand.
      formatting_.replaceAt(static_cast<size_t>(oldIndex), clone);
    } else {
      formatting_.removeAt(static_cast<size_t>(oldIndex));
      if (oldIndex < bookmark) --bookmark;
      formatting_.insertAt(static_cast<size_t>(bookmark), clone);
    }

    // The formatting element leaves the stack and its clone goes just above the furthest block, so
    // later content lands inside the clone.
    open_.removeAndInsertAbove(static_cast<size_t>(open_.indexOf(fmt)), furthestBlock, clone);
  }
  return true;
}

}  // namespace platform::html
