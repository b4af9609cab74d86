// Insertion modes for tables and template contents.
#include "platform/html/tree_builder.h"
#include "platform/html/tree_builder_util.h"

namespace platform::html {

namespace {
bool isTableSection(Tag t) { return t == Tag::Tbody || t == Tag::Thead || t == Tag::Tfoot; }
}  // namespace

bool TreeBuilder::inTable(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character: {
      const Node* n = open_.top();
      if (n->ns == Namespace::HTML && (n->tag == Tag::Table || n->tag == Tag::Tbody || n->tag == Tag::Template ||
                                       n->tag == Tag::Tfoot || n->tag == Tag::Thead || n->tag == Tag::Tr)) {
        tableText_.clear();
        originalMode_ = mode_;
        mode_ = InsertionMode::InTableText;
        return true;
      }
      break;
    }
    case TokenType::Comment:
      insertComment(t.text);
      return false;
    case TokenType::Doctype:
      return false;
    case TokenType::StartTag:
      switch (t.tag) {
        case Tag::Caption:
          clearStackBackTo({Tag::Table, Tag::Template, Tag::Html});
          formatting_.pushMarker();
          insertElement(t);
          mode_ = InsertionMode::InCaption;
          return false;
        case Tag::Colgroup:
          clearStackBackTo({Tag::Table, Tag::Template, Tag::Html});
          insertElement(t);
          mode_ = InsertionMode::InColumnGroup;
          return false;
        case Tag::Col:
          clearStackBackTo({Tag::Table, Tag::Template, Tag::Html});
          insertSynthetic(Tag::Colgroup);
          mode_ = InsertionMode::InColumnGroup;
          return true;
        case Tag::Tbody: case Tag::Tfoot: case Tag::Thead:
          clearStackBackTo({Tag::Table, Tag::Template, Tag::Html});
          insertElement(t);
          mode_ = InsertionMode::InTableBody;
          return false;
        case Tag::Td: case Tag::Th: case Tag::Tr:
          clearStackBackTo({Tag::Table, Tag::Template, Tag::Html});
          insertSynthetic(Tag::Tbody);
          mode_ = InsertionMode::InTableBody;
          return true;
        case Tag::Table:
          if (!open_.hasInScope(Tag::Table, Scope::Table)) return false;
          open_.popUntilTag(Tag::Table);
          resetInsertionMode();
          return true;
        case Tag::Style: case Tag::Script: case Tag::Template:
          return inHead(t);
        case Tag::Input: {
          bool hidden = false;
          for (const TokenAttribute& a : t.raw->attrs)
            if (a.name == "type") hidden = equalsAsciiIgnoreCase(a.value, "hidden");
          if (!hidden) break;
          insertElement(t);
          open_.pop();
          return false;
        }
        case Tag::Form:
          if (open_.hasTemplate() || form_) return false;
          form_ = insertElement(t);
          open_.pop();
          return false;
        default:
          break;
      }
      break;
    case TokenType::EndTag:
      switch (t.tag) {
        case Tag::Table:
          if (!open_.hasInScope(Tag::Table, Scope::Table)) return false;
          open_.popUntilTag(Tag::Table);
          resetInsertionMode();
          return false;
        case Tag::Body: case Tag::Caption: case Tag::Col: case Tag::Colgroup: case Tag::Html:
        case Tag::Tbody: case Tag::Td: case Tag::Tfoot: case Tag::Th: case Tag::Thead: case Tag::Tr:
          return false;
        case Tag::Template:
          return inHead(t);
        default:
          break;
      }
      break;
    case TokenType::EndOfFile:
      return inBody(t);
  }
  // Anything else is foster parented: handled as in body, but inserted before the table.
  fosterParenting_ = true;
  bool again = inBody(t);
  fosterParenting_ = false;
  return again;
}

bool TreeBuilder::inTableText(TreeToken& t) {
  if (t.type == TokenType::Character) {
    for (char c : t.text)
      if (c != '\0') tableText_.push_back(c);
    return false;
  }
  if (hasNonSpace(tableText_)) {
    // Stray text in a table is foster parented as in body.
    fosterParenting_ = true;
    bodyCharacters(tableText_);
    fosterParenting_ = false;
  } else {
    insertText(tableText_);
  }
  tableText_.clear();
  mode_ = originalMode_;
  return true;
}

bool TreeBuilder::inCaption(TreeToken& t) {
  bool endsCaption = t.isEnd(Tag::Caption) || t.isEnd(Tag::Table) ||
                     t.isStartOneOf({Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Tbody, Tag::Td, Tag::Tfoot,
                                     Tag::Th, Tag::Thead, Tag::Tr});
  if (endsCaption) {
    if (!open_.hasInScope(Tag::Caption, Scope::Table)) return false;
    generateImpliedEndTags();
    open_.popUntilTag(Tag::Caption);
    formatting_.clearToLastMarker();
    mode_ = InsertionMode::InTable;
    return !t.isEnd(Tag::Caption);
  }
  if (t.isEndOneOf({Tag::Body, Tag::Col, Tag::Colgroup, Tag::Html, Tag::Tbody, Tag::Td, Tag::Tfoot, Tag::Th,
                    Tag::Thead, Tag::Tr}))
    return false;
  return inBody(t);
}

bool TreeBuilder::inColumnGroup(TreeToken& t) {
  switch (t.type) {
    case TokenType::Character:
      insertText(takeLeadingSpace(t));
      if (t.text.empty()) return false;
      if (!currentIs(Tag::Colgroup)) {
        // Each other character is ignored on its own; the spaces between them still count.
        insertWhitespaceOnly(t.text);
        return false;
      }
      break;
    case TokenType::Comment:
      insertComment(t.text);
      return false;
    case TokenType::Doctype:
      return false;
    case TokenType::StartTag:
      if (t.tag == Tag::Html) return inBody(t);
      if (t.tag == Tag::Col) {
        insertElement(t);
        open_.pop();
        return false;
      }
      if (t.tag == Tag::Template) return inHead(t);
      break;
    case TokenType::EndTag:
      if (t.tag == Tag::Colgroup) {
        if (currentIs(Tag::Colgroup)) {
          open_.pop();
          mode_ = InsertionMode::InTable;
        }
        return false;
      }
      if (t.tag == Tag::Col) return false;
      if (t.tag == Tag::Template) return inHead(t);
      break;
    case TokenType::EndOfFile:
      return inBody(t);
  }
  if (!currentIs(Tag::Colgroup)) return false;
  open_.pop();
  mode_ = InsertionMode::InTable;
  return true;
}

bool TreeBuilder::inTableBody(TreeToken& t) {
  if (t.isStart(Tag::Tr)) {
    clearStackBackTo({Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Template, Tag::Html});
    insertElement(t);
    mode_ = InsertionMode::InRow;
    return false;
  }
  if (t.isStartOneOf({Tag::Th, Tag::Td})) {
    clearStackBackTo({Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Template, Tag::Html});
    insertSynthetic(Tag::Tr);
    mode_ = InsertionMode::InRow;
    return true;
  }
  if (t.type == TokenType::EndTag && isTableSection(t.tag)) {
    if (!open_.hasInScope(t.tag, Scope::Table)) return false;
    clearStackBackTo({Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Template, Tag::Html});
    open_.pop();
    mode_ = InsertionMode::InTable;
    return false;
  }
  if (t.isStartOneOf({Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Tbody, Tag::Tfoot, Tag::Thead}) ||
      t.isEnd(Tag::Table)) {
    if (!open_.hasInScope(Tag::Tbody, Scope::Table) && !open_.hasInScope(Tag::Thead, Scope::Table) &&
        !open_.hasInScope(Tag::Tfoot, Scope::Table))
      return false;
    clearStackBackTo({Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Template, Tag::Html});
    open_.pop();
    mode_ = InsertionMode::InTable;
    return true;
  }
  if (t.isEndOneOf({Tag::Body, Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Html, Tag::Td, Tag::Th, Tag::Tr}))
    return false;
  return inTable(t);
}

bool TreeBuilder::inRow(TreeToken& t) {
  if (t.isStartOneOf({Tag::Th, Tag::Td})) {
    clearStackBackTo({Tag::Tr, Tag::Template, Tag::Html});
    insertElement(t);
    mode_ = InsertionMode::InCell;
    formatting_.pushMarker();
    return false;
  }
  if (t.isEnd(Tag::Tr)) {
    if (!open_.hasInScope(Tag::Tr, Scope::Table)) return false;
    clearStackBackTo({Tag::Tr, Tag::Template, Tag::Html});
    open_.pop();
    mode_ = InsertionMode::InTableBody;
    return false;
  }
  if (t.isStartOneOf({Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Tr}) ||
      t.isEnd(Tag::Table)) {
    if (!open_.hasInScope(Tag::Tr, Scope::Table)) return false;
    clearStackBackTo({Tag::Tr, Tag::Template, Tag::Html});
    open_.pop();
    mode_ = InsertionMode::InTableBody;
    return true;
  }
  if (t.type == TokenType::EndTag && isTableSection(t.tag)) {
    if (!open_.hasInScope(t.tag, Scope::Table) || !open_.hasInScope(Tag::Tr, Scope::Table)) return false;
    clearStackBackTo({Tag::Tr, Tag::Template, Tag::Html});
    open_.pop();
    mode_ = InsertionMode::InTableBody;
    return true;
  }
  if (t.isEndOneOf({Tag::Body, Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Html, Tag::Td, Tag::Th})) return false;
  return inTable(t);
}

void TreeBuilder::closeCell() {
  generateImpliedEndTags();
  while (!open_.empty()) {
    bool cell = currentIs(Tag::Td) || currentIs(Tag::Th);
    open_.pop();
    if (cell) break;
  }
  formatting_.clearToLastMarker();
  mode_ = InsertionMode::InRow;
}

bool TreeBuilder::inCell(TreeToken& t) {
  if (t.isEndOneOf({Tag::Td, Tag::Th})) {
    if (!open_.hasInScope(t.tag, Scope::Table)) return false;
    generateImpliedEndTags();
    open_.popUntilTag(t.tag);
    formatting_.clearToLastMarker();
    mode_ = InsertionMode::InRow;
    return false;
  }
  if (t.isStartOneOf({Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Tbody, Tag::Td, Tag::Tfoot, Tag::Th, Tag::Thead,
                      Tag::Tr})) {
    if (!open_.hasInScope(Tag::Td, Scope::Table) && !open_.hasInScope(Tag::Th, Scope::Table)) return false;
    closeCell();
    return true;
  }
  if (t.isEndOneOf({Tag::Body, Tag::Caption, Tag::Col, Tag::Colgroup, Tag::Html})) return false;
  if (t.isEndOneOf({Tag::Table, Tag::Tbody, Tag::Tfoot, Tag::Thead, Tag::Tr})) {
    if (!open_.hasInScope(t.tag, Scope::Table)) return false;
    closeCell();
    return true;
  }
  return inBody(t);
}

bool TreeBuilder::inTemplate(TreeToken& t) {
  auto switchTo = [&](InsertionMode m) {
    if (!templateModes_.empty()) templateModes_.pop_back();
    templateModes_.push_back(m);
    mode_ = m;
    return true;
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
      return false;
    case TokenType::EndOfFile:
      if (!open_.hasTemplate()) return false;
      open_.popUntilTag(Tag::Template);
      formatting_.clearToLastMarker();
      if (!templateModes_.empty()) templateModes_.pop_back();
      resetInsertionMode();
      return true;
  }
  return false;
}

}  // namespace platform::html
