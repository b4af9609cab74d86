// Insertion modes for tables and template contents.
#include "platform/html/tree_builder.h"
#include "platform/html/tree_builder_util.h"

namespace platform::html {

namespace {
// Used by inTableBody and inRow to pick out tbody, thead and tfoot end tags, which act only when
// that same tag is in table scope.
bool isTableSection(Tag t) { return t == Tag::Tbody || t == Tag::Thead || t == Tag::Tfoot; }
}  // namespace

// Tokens with a table meaning are handled here, usually after clearing the stack back to a table,
// template or html element. Anything not handled falls through to the foster-parenting tail at the
// end.
Step TreeBuilder::inTable(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character: {
      const Node* n = open_.top();
      // Text is buffered only when the current node is one of these elements. Otherwise the
      // character falls through and is foster parented.
      if (n->ns == Namespace::HTML && (n->tag == Tag::Table || n->tag == Tag::Tbody || n->tag == Tag::Template ||
                                       n->tag == Tag::Tfoot || n->tag == Tag::Thead || n->tag == Tag::Tr)) {
        tableText_.clear();
        // Saving the mode lets inTableText return to the mode that started the run. When inTable
        // is reached as a fallback from inTableBody or inRow, that mode is the one saved.
        originalMode_ = mode_;
        return reprocessIn(InsertionMode::InTableText);
      }
      break;
    }
    case TokenType::Comment:
      insertComment(t.text);
      return Step::Done;
    case TokenType::Doctype:
      return Step::Done;
    case TokenType::StartTag:
      switch (t.tag) {
        case Tag::Caption:
          clearStackBackTo({Tag::Table, Tag::Template, Tag::Html});
          formatting_.pushMarker();
          insertElement(t);
          mode_ = InsertionMode::InCaption;
          return Step::Done;
        case Tag::Colgroup:
          clearStackBackTo({Tag::Table, Tag::Template, Tag::Html});
          insertElement(t);
          mode_ = InsertionMode::InColumnGroup;
          return Step::Done;
        case Tag::Col:
          clearStackBackTo({Tag::Table, Tag::Template, Tag::Html});
          // The col is reprocessed in column-group mode, so it lands inside the colgroup inserted
          // just before it.
          insertSynthetic(Tag::Colgroup);
          return reprocessIn(InsertionMode::InColumnGroup);
        case Tag::Tbody: case Tag::Tfoot: case Tag::Thead:
          clearStackBackTo({Tag::Table, Tag::Template, Tag::Html});
          insertElement(t);
          mode_ = InsertionMode::InTableBody;
          return Step::Done;
        case Tag::Td: case Tag::Th: case Tag::Tr:
          clearStackBackTo({Tag::Table, Tag::Template, Tag::Html});
          // For example, <table><td> gets a tbody here, and then a tr from inTableBody, giving
          // table > tbody > tr > td.
          insertSynthetic(Tag::Tbody);
          return reprocessIn(InsertionMode::InTableBody);
        case Tag::Table:
          // A nested table start tag closes the open table and is then reprocessed in the reset
          // mode, so it opens a sibling table. Without a table in table scope it is ignored.
          if (!open_.hasInScope(Tag::Table, Scope::Table)) return Step::Done;
          open_.popUntilTag(Tag::Table);
          resetInsertionMode();
          return Step::Reprocess;
        case Tag::Style: case Tag::Script: case Tag::Template:
          return inHead(t);
        case Tag::Input: {
          bool hidden = false;
          // The last type attribute wins, and it is compared ignoring case, so type="HIDDEN"
          // counts as hidden. Any other input is foster parented below.
          for (const TokenAttribute& a : t.raw->attrs)
            if (a.name == "type") hidden = equalsAsciiIgnoreCase(a.value, "hidden");
          if (!hidden) break;
          insertElement(t);
          // The element is popped at once, so nothing is ever inserted inside it.
          open_.pop();
          return Step::Done;
        }
        case Tag::Form:
          // The form is ignored when a template is open or form_ is already set. Otherwise it is
          // recorded in form_ and popped at once, so later table content is not nested inside it.
          if (open_.hasTemplate() || form_) return Step::Done;
          form_ = insertElement(t);
          open_.pop();
          return Step::Done;
        default:
          break;
      }
      break;
    case TokenType::EndTag:
      switch (t.tag) {
        case Tag::Table:
          if (!open_.hasInScope(Tag::Table, Scope::Table)) return Step::Done;
          open_.popUntilTag(Tag::Table);
          resetInsertionMode();
          // Unlike the table start tag, this end tag is consumed rather than reprocessed.
          return Step::Done;
        case Tag::Body: case Tag::Caption: case Tag::Col: case Tag::Colgroup: case Tag::Html:
        case Tag::Tbody: case Tag::Td: case Tag::Tfoot: case Tag::Th: case Tag::Thead: case Tag::Tr:
          return Step::Done;
        case Tag::Template:
          return inHead(t);
        default:
          break;
      }
      break;
    case TokenType::EndOfFile:
      // End of file is handled as in body.
      return inBody(t);
  }
  // Anything else is foster parented: handled as in body, but inserted before the table.
  fosterParenting_ = true;
  const Step next = inBody(t);
  fosterParenting_ = false;
  return next;
}

Step TreeBuilder::inTableText(TreeToken& t) {
  if (t.type == TokenType::Character) {
    // NUL characters are dropped. The remaining text accumulates until some other kind of token
    // arrives.
    for (char c : t.text)
      if (c != '\0') tableText_.push_back(c);
    return Step::Done;
  }
  // One decision covers the whole buffered run. A run of spaces such as " \n" is inserted in
  // place, while " x " is foster parented in full, spaces included.
  if (hasNonSpace(tableText_)) {
    // Stray text in a table is foster parented as in body.
    fosterParenting_ = true;
    bodyCharacters(tableText_);
    fosterParenting_ = false;
  } else {
    insertText(tableText_);
  }
  tableText_.clear();
  // The token that ended the run is then reprocessed in the saved mode.
  return reprocessIn(originalMode_);
}

Step TreeBuilder::inCaption(TreeToken& t) {
  bool endsCaption = t.isEnd(Tag::Caption) || t.isEnd(Tag::Table) ||
                     t.isStartOneOf({Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Tbody, Tag::Td, Tag::Tfoot,
                                     Tag::Th, Tag::Thead, Tag::Tr});
  if (endsCaption) {
    // Without a caption in table scope, the closing token is ignored.
    if (!open_.hasInScope(Tag::Caption, Scope::Table)) return Step::Done;
    generateImpliedEndTags();
    open_.popUntilTag(Tag::Caption);
    formatting_.clearToLastMarker();
    mode_ = InsertionMode::InTable;
    // Only </caption> is consumed here. For example, a <td> inside a caption closes the caption
    // and is then reprocessed in table mode.
    return t.isEnd(Tag::Caption) ? Step::Done : Step::Reprocess;
  }
  if (t.isEndOneOf({Tag::Body, Tag::Col, Tag::Colgroup, Tag::Html, Tag::Tbody, Tag::Td, Tag::Tfoot, Tag::Th,
                    Tag::Thead, Tag::Tr}))
    return Step::Done;
  return inBody(t);
}

Step TreeBuilder::inColumnGroup(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character:
      // Leading whitespace is inserted as text; whatever is left in t.text starts with a non-space
      // character.
      insertText(takeLeadingSpace(t));
      if (t.text.empty()) return Step::Done;
      if (!currentIs(Tag::Colgroup)) {
        // Each other character is ignored on its own; the spaces between them still count.
        insertWhitespaceOnly(t.text);
        return Step::Done;
      }
      // Non-space text directly in a colgroup reaches the tail below, which closes the colgroup.
      break;
    case TokenType::Comment:
      insertComment(t.text);
      return Step::Done;
    case TokenType::Doctype:
      return Step::Done;
    case TokenType::StartTag:
      if (t.tag == Tag::Html) return inBody(t);
      if (t.tag == Tag::Col) {
        insertElement(t);
        open_.pop();
        return Step::Done;
      }
      if (t.tag == Tag::Template) return inHead(t);
      break;
    case TokenType::EndTag:
      if (t.tag == Tag::Colgroup) {
        // The end tag acts only when the colgroup is the current node. For example, inside a
        // template's column group the template is current, so the tag is ignored.
        if (currentIs(Tag::Colgroup)) {
          open_.pop();
          mode_ = InsertionMode::InTable;
        }
        return Step::Done;
      }
      if (t.tag == Tag::Col) return Step::Done;
      if (t.tag == Tag::Template) return inHead(t);
      break;
    case TokenType::EndOfFile:
      return inBody(t);
  }
  // Any other token closes the colgroup and is reprocessed in table mode. If the current node is
  // not a colgroup, the token is dropped instead.
  if (!currentIs(Tag::Colgroup)) return Step::Done;
  open_.pop();
  return reprocessIn(InsertionMode::InTable);
}

Step TreeBuilder::inTableBody(TreeToken& t) {
  if (t.isStart(Tag::Tr)) {
    clearStackBackTo({Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Template, Tag::Html});
    insertElement(t);
    mode_ = InsertionMode::InRow;
    return Step::Done;
  }
  if (t.isStartOneOf({Tag::Th, Tag::Td})) {
    clearStackBackTo({Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Template, Tag::Html});
    // A cell with no row gets a synthetic tr and is reprocessed in row mode, where it is inserted
    // as that row's cell.
    insertSynthetic(Tag::Tr);
    return reprocessIn(InsertionMode::InRow);
  }
  if (t.type == TokenType::EndTag && isTableSection(t.tag)) {
    // This needs the very section named by the tag in table scope, not just any section.
    if (!open_.hasInScope(t.tag, Scope::Table)) return Step::Done;
    clearStackBackTo({Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Template, Tag::Html});
    open_.pop();
    mode_ = InsertionMode::InTable;
    return Step::Done;
  }
  if (t.isStartOneOf({Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Tbody, Tag::Tfoot, Tag::Thead}) ||
      t.isEnd(Tag::Table)) {
    // Any open section is enough. After clearing, the section on top is popped whichever it is, so
    // <thead> inside a tbody closes the tbody and then opens the thead.
    if (!open_.hasInScope(Tag::Tbody, Scope::Table) && !open_.hasInScope(Tag::Thead, Scope::Table) &&
        !open_.hasInScope(Tag::Tfoot, Scope::Table))
      return Step::Done;
    clearStackBackTo({Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Template, Tag::Html});
    open_.pop();
    return reprocessIn(InsertionMode::InTable);
  }
  if (t.isEndOneOf({Tag::Body, Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Html, Tag::Td, Tag::Th, Tag::Tr}))
    return Step::Done;
  // Everything else is handled as in table, including foster parenting.
  return inTable(t);
}

Step TreeBuilder::inRow(TreeToken& t) {
  if (t.isStartOneOf({Tag::Th, Tag::Td})) {
    clearStackBackTo({Tag::Tr, Tag::Template, Tag::Html});
    insertElement(t);
    mode_ = InsertionMode::InCell;
    // The marker is pushed after the cell is inserted, so formatting elements opened in the cell
    // stay inside it. Closing the cell clears back to this marker.
    formatting_.pushMarker();
    return Step::Done;
  }
  if (t.isEnd(Tag::Tr)) {
    if (!open_.hasInScope(Tag::Tr, Scope::Table)) return Step::Done;
    clearStackBackTo({Tag::Tr, Tag::Template, Tag::Html});
    open_.pop();
    mode_ = InsertionMode::InTableBody;
    return Step::Done;
  }
  if (t.isStartOneOf({Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Tr}) ||
      t.isEnd(Tag::Table)) {
    // Each of these closes the row and is reprocessed in table-body mode, which may close the
    // section in turn.
    if (!open_.hasInScope(Tag::Tr, Scope::Table)) return Step::Done;
    clearStackBackTo({Tag::Tr, Tag::Template, Tag::Html});
    open_.pop();
    return reprocessIn(InsertionMode::InTableBody);
  }
  if (t.type == TokenType::EndTag && isTableSection(t.tag)) {
    // Both the named section and a row must be in table scope; otherwise the tag is ignored.
    if (!open_.hasInScope(t.tag, Scope::Table) || !open_.hasInScope(Tag::Tr, Scope::Table)) return Step::Done;
    clearStackBackTo({Tag::Tr, Tag::Template, Tag::Html});
    open_.pop();
    return reprocessIn(InsertionMode::InTableBody);
  }
  if (t.isEndOneOf({Tag::Body, Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Html, Tag::Td, Tag::Th})) return Step::Done;
  return inTable(t);
}

// Pops from the top through the first td or th, together with anything still open above it. The
// loop also stops if the stack runs empty.
void TreeBuilder::closeCell() {
  generateImpliedEndTags();
  while (!open_.empty()) {
    // The check comes before the pop, so the cell itself is popped before the loop ends.
    bool cell = currentIs(Tag::Td) || currentIs(Tag::Th);
    open_.pop();
    if (cell) break;
  }
  formatting_.clearToLastMarker();
  mode_ = InsertionMode::InRow;
}

Step TreeBuilder::inCell(TreeToken& t) {
  if (t.isEndOneOf({Tag::Td, Tag::Th})) {
    if (!open_.hasInScope(t.tag, Scope::Table)) return Step::Done;
    generateImpliedEndTags();
    open_.popUntilTag(t.tag);
    formatting_.clearToLastMarker();
    mode_ = InsertionMode::InRow;
    return Step::Done;
  }
  if (t.isStartOneOf({Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Tbody, Tag::Td, Tag::Tfoot, Tag::Th, Tag::Thead,
                      Tag::Tr})) {
    // A token like this closes the open cell and is reprocessed in row mode. For example,
    // <td>a<td>b yields two sibling cells.
    if (!open_.hasInScope(Tag::Td, Scope::Table) && !open_.hasInScope(Tag::Th, Scope::Table)) return Step::Done;
    closeCell();
    return Step::Reprocess;
  }
  if (t.isEndOneOf({Tag::Body, Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Html})) return Step::Done;
  if (t.isEndOneOf({Tag::Table, Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Tr})) {
    // These close the cell only when the named tag is in table scope. Reprocessing in row mode
    // then closes the row or section as well.
    if (!open_.hasInScope(t.tag, Scope::Table)) return Step::Done;
    closeCell();
    return Step::Reprocess;
  }
  return inBody(t);
}

Step TreeBuilder::inTemplate(TreeToken& t) {
  auto switchTo = [&](InsertionMode m) {
    // Replaces the current template mode rather than stacking a new one. The emptiness check
    // avoids popping an empty stack.
    if (!templateModes_.empty()) templateModes_.pop_back();
    templateModes_.push_back(m);
    return reprocessIn(m);
  };
  switch (t.type) {
    case TokenType::Character:
    case TokenType::Comment:
    case TokenType::Doctype:
      return inBody(t);
    case TokenType::StartTag:
      switch (t.tag) {
        case Tag::Base: case Tag::Basefont: case Tag::Bgsound: case Tag::Link: case Tag::Meta:
        case Tag::Noframes: case Tag::Script: case Tag::Style: case Tag::Template: case Tag::Title:
          return inHead(t);
        case Tag::Caption: case Tag::Colgroup: case Tag::Tbody: case Tag::Tfoot: case Tag::Thead:
          // The first tag of this kind fixes how the template's contents are parsed from then on.
          // For example, <template><tr> switches to table-body mode.
          return switchTo(InsertionMode::InTable);
        case Tag::Col:
          return switchTo(InsertionMode::InColumnGroup);
        case Tag::Tr:
          return switchTo(InsertionMode::InTableBody);
        case Tag::Td: case Tag::Th:
          return switchTo(InsertionMode::InRow);
        default:
          return switchTo(InsertionMode::InBody);
      }
    case TokenType::EndTag:
      if (t.tag == Tag::Template) return inHead(t);
      return Step::Done;
    case TokenType::EndOfFile:
      // At end of file the template is closed, with its markers and its mode entry. The
      // end-of-file token is then reprocessed, so any enclosing templates are closed too.
      if (!open_.hasTemplate()) return Step::Done;
      open_.popUntilTag(Tag::Template);
      formatting_.clearToLastMarker();
      if (!templateModes_.empty()) templateModes_.pop_back();
      resetInsertionMode();
      return Step::Reprocess;
  }
  return Step::Done;
}

}  // namespace platform::html
