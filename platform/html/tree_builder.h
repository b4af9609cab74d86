// The HTML5 tree construction stage (scripting enabled), fed by the tokenizer.
//
// Split over a few files: tree_builder.cpp (token loop, insertion, the document-level
// insertion modes), tree_builder_body.cpp ("in body" and the adoption agency),
// tree_builder_table.cpp (tables, template) and foreign_content.cpp (SVG, MathML).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/html/dom.h"
#include "platform/html/formatting_list.h"
#include "platform/html/open_elements.h"
#include "platform/html/tokenizer.h"

namespace platform::html {

enum class InsertionMode : uint8_t {
  Initial,
  BeforeHtml,
  BeforeHead,
  InHead,
  AfterHead,
  InBody,
  Text,
  InTable,
  InTableText,
  InCaption,
  InColumnGroup,
  InTableBody,
  InRow,
  InCell,
  InTemplate,
  AfterBody,
  InFrameset,
  AfterFrameset,
  AfterAfterBody,
  AfterAfterFrameset,
};

// What an insertion mode's rule leaves for the token loop. The standard ends each rule by
// consuming or ignoring the token, or by "reprocess the token": the token, possibly
// shortened or renamed, goes through the dispatcher again, in the insertion mode the rule
// has just switched to (or the current one, when the rule switched none).
enum class Step : uint8_t { Done, Reprocess };

enum class DocumentMode : uint8_t { NoQuirks, LimitedQuirks, Quirks };

// One token as the rules see it. A character token's text shrinks as rules consume it;
// a rule may rename a tag ("image" becomes "img").
struct TreeToken {
  TokenType type = TokenType::EndOfFile;
  Tag tag = Tag::Other;
  std::string_view name;
  std::string_view text;  // characters, or comment data
  Token* raw = nullptr;   // attributes, doctype fields, self-closing flag

  bool isStart(Tag t) const { return type == TokenType::StartTag && tag == t; }
  bool isEnd(Tag t) const { return type == TokenType::EndTag && tag == t; }
  bool isStartOneOf(std::initializer_list<Tag> tags) const { return type == TokenType::StartTag && in(tags); }
  bool isEndOneOf(std::initializer_list<Tag> tags) const { return type == TokenType::EndTag && in(tags); }
  bool in(std::initializer_list<Tag> tags) const {
    for (Tag t : tags)
      if (t == tag) return true;
    return false;
  }
};

// Where a node goes: appended to parent (before == nullptr) or inserted before `before`.
struct InsertLocation {
  Node* parent = nullptr;
  Node* before = nullptr;
};

// Quirks detection from a doctype token.
DocumentMode documentModeFor(const Token& doctype);

class TreeBuilder : private OptionPopWatcher {
 public:
  TreeBuilder(Arena& arena, Node* document);
  // `inputKept`: the arena keeps `utf8` alive, so nodes may point into it.
  void run(std::string_view utf8, bool inputKept = false, InputText kind = InputText::Unchecked);
  // The fragment parsing algorithm: `root` (an html element the document holds) receives
  // the nodes parsed as the contents of `context`, an element outside the tree.
  void runFragment(std::string_view utf8, Node* root, Node* context);

 private:
  void tokenLoop(std::string_view utf8, bool inputKept, Tokenizer::State firstState,
                 InputText kind = InputText::Unchecked);
  void process(TreeToken& t);
  // The current node, or the context element while a fragment's root is alone on the
  // stack: the node whose namespace decides between HTML and foreign rules.
  const Node* adjustedCurrent() const { return context_ && open_.size() == 1 ? context_ : open_.top(); }
  bool useForeignRules(const TreeToken& t) const;
  Step byMode(InsertionMode m, TreeToken& t);
  // "Switch the insertion mode to m and reprocess the token."
  Step reprocessIn(InsertionMode m) {
    mode_ = m;
    return Step::Reprocess;
  }

  Step initial(TreeToken& t);
  Step beforeHtml(TreeToken& t);
  Step beforeHead(TreeToken& t);
  Step inHead(TreeToken& t);
  Step afterHead(TreeToken& t);
  Step inBody(TreeToken& t);
  Step inBodyStartTag(TreeToken& t);
  Step inBodyEndTag(TreeToken& t);
  Step text(TreeToken& t);
  Step inTable(TreeToken& t);
  Step inTableText(TreeToken& t);
  Step inCaption(TreeToken& t);
  Step inColumnGroup(TreeToken& t);
  Step inTableBody(TreeToken& t);
  Step inRow(TreeToken& t);
  Step inCell(TreeToken& t);
  Step inTemplate(TreeToken& t);
  Step afterBody(TreeToken& t);
  Step inFrameset(TreeToken& t);
  Step afterFrameset(TreeToken& t);
  Step afterAfterBody(TreeToken& t);
  Step afterAfterFrameset(TreeToken& t);
  Step foreignContent(TreeToken& t);

  // ---- "in body" pieces ----
  void bodyCharacters(std::string_view s);
  bool adoptionAgency(const TreeToken& t);  // false: act as "any other end tag"
  void anyOtherEndTag(const TreeToken& t);
  void closePElement();
  void closePIfInButtonScope();
  void closeCell();
  void addMissingAttributes(Node* target, const Token& raw);

  // ---- select (tree_builder_select.cpp) ----
  bool inFragmentOfSelect() const;
  void startSelect(const TreeToken& t);
  void endSelect();
  bool closeSelectForInput();  // false: the input is ignored
  void startOptionOrOptgroup(const TreeToken& t);
  void closeOptionsBeforeHr();
  void startSelectedcontent(const TreeToken& t);
  void noteOption(Node* option);
  void optionPopped(Node* option) override;
  void mirrorInto(Node* selectedcontent, const Node* option);

  // ---- tree building ----
  // Without foster parenting (nearly always) the place is the end of the target, decided
  // in line; foster parenting works out the place next to the table.
  InsertLocation appropriatePlace(Node* overrideTarget = nullptr) {
    Node* target = overrideTarget ? overrideTarget : open_.top();
    if (!fosterParenting_) [[likely]] return {target, nullptr};
    return fosterPlace(target);
  }
  InsertLocation fosterPlace(Node* target);
  void insertAt(const InsertLocation& loc, Node* n);
  Node* createElement(std::string_view name, Tag tag, Namespace ns, const Token* raw);
  void copyAttributes(Node* n, const Token& raw);
  Node* cloneElement(const Node* n);
  Node* insertElement(const TreeToken& t, Namespace ns = Namespace::HTML);
  Node* insertSynthetic(Tag tag);
  void insertText(std::string_view s);
  void insertWhitespaceOnly(std::string_view s);
  void insertComment(std::string_view data, Node* parent = nullptr);
  // Most tree operations find no text waiting: they skip the call.
  void flushText() {
    if (hasPendingText()) flushPending();
  }
  void flushPending();
  void genericRawText(TreeToken& t, Tokenizer::State state);
  void reconstructFormatting();
  void generateImpliedEndTags(Tag except = Tag::Other);
  void generateImpliedEndTagsThoroughly();
  void clearStackBackTo(std::initializer_list<Tag> tags);
  void resetInsertionMode();
  bool currentIs(Tag t) const { return isHtml(open_.top(), t); }
  void switchTokenizer(Tokenizer::State s);

  // ---- foreign content ----
  Node* insertForeignElement(const TreeToken& t, Namespace ns);

  Arena& arena_;
  Node* document_;
  Tokenizer* tokenizer_ = nullptr;
  OpenElements open_;
  FormattingList formatting_;
  std::vector<InsertionMode> templateModes_;
  InsertionMode mode_ = InsertionMode::Initial;
  InsertionMode originalMode_ = InsertionMode::Initial;
  DocumentMode documentMode_ = DocumentMode::NoQuirks;
  Node* context_ = nullptr;  // the fragment's context element; null for a document
  Node* head_ = nullptr;
  Node* form_ = nullptr;
  bool framesetOk_ = true;
  bool fosterParenting_ = false;
  bool ignoreNextLF_ = false;

  // Text whose bytes live as long as the tree (the page's text, kept by the arena): names,
  // values and texts that point into it are not copied.
  std::string_view stable_;
  bool isStable(std::string_view s) const {
    const auto at = reinterpret_cast<uintptr_t>(s.data());
    const auto from = reinterpret_cast<uintptr_t>(stable_.data());
    return at >= from && at + s.size() <= from + stable_.size();
  }
  std::string_view keepOrCopy(std::string_view s) { return isStable(s) ? s : arena_.copy(s); }

  // Character tokens are gathered here and become one text node when any other tree
  // operation happens (or the location changes): as a view of the stable text while they
  // follow one another there (the usual case, one token), else as a copy.
  std::string_view pendingView_;
  std::string pendingText_;
  bool hasPendingText() const { return !pendingView_.empty() || !pendingText_.empty(); }
  InsertLocation pendingAt_;
  // The text node last extended, with the capacity of its buffer, so that repeated merges
  // into one node grow it geometrically instead of copying it each time.
  Node* grownText_ = nullptr;
  size_t grownCap_ = 0;

  // Reopening formatting elements is the one rule whose output is not bounded by its input:
  // k distinct unclosed <b id=..> closed by </div>, then m short blocks of text, build k*m
  // elements (a 70 kB page makes nine million). Past this many reopened elements the
  // parser stops reopening; real pages stay far below it.
  static constexpr size_t kReconstructBudget = size_t{1} << 20;
  size_t reconstructBudget_ = kReconstructBudget;

  // "in table text": the pending table character tokens.
  std::string tableText_;

  // Per select element with options or a selectedcontent element: the first
  // selectedcontent, and the option selected so far (the last with a "selected"
  // attribute, else the first one that is not disabled).
  struct SelectState {
    Node* selectedcontent = nullptr;
    Node* selected = nullptr;
  };
  std::unordered_map<const Node*, SelectState> selects_;
};

}  // namespace platform::html
