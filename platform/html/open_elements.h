// The stack of open elements of the tree builder, with the scope queries of the HTML
// parsing algorithm answered in constant time.
//
// Hostile pages keep a million elements open and then ask "is there a p in button scope?"
// for every tag. Walking the stack for each question would be quadratic, so the stack keeps,
// for every interned HTML tag and for every group of scope boundaries, the ascending list of
// stack positions holding such an element. A question then compares two list tails.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/html/dom.h"

namespace platform::html {

enum class Scope : uint8_t { Default, ListItem, Button, Table };

// Groups of elements whose topmost stack position the tree builder asks for.
enum class StackGroup : uint8_t {
  DefaultBoundary,  // the elements that end the default scope
  Special,          // the "special" category
  SpecialNotADP,    // special, except address, div and p (the li / dd / dt walk)
  ResetRelevant,    // the elements that decide "reset the insertion mode appropriately"
  Count_
};

// Node::parserSlot_ holds the element's stack position plus one in its low bits and, in its
// top bit, whether the list of active formatting elements holds it.
constexpr uint32_t kStackSlotMask = 0x7fffffffu;
constexpr uint32_t kFormattingBit = 0x80000000u;

// Element predicates shared by the tree builder files.
inline bool isHtml(const Node* n, Tag t) { return n && n->ns == Namespace::HTML && n->tag == t; }
bool isSpecial(const Node* n);
bool isMathmlTextIntegrationPoint(const Node* n);
bool isHtmlIntegrationPoint(const Node* n);

// Told when an HTML option element is popped off the stack (a selectedcontent element
// mirrors the selected option as it stood then).
class OptionPopWatcher {
 public:
  virtual void optionPopped(Node* option) = 0;

 protected:
  ~OptionPopWatcher() = default;
};

class OpenElements {
 public:
  static constexpr long kNone = -1;

  bool empty() const { return stack_.empty(); }
  size_t size() const { return stack_.size(); }
  Node* top() const { return stack_.empty() ? nullptr : stack_.back(); }
  Node* at(size_t i) const { return stack_[i]; }

  void push(Node* n);
  void pop();
  // From now on, popped option elements are reported to `w`.
  void watchOptionPops(OptionPopWatcher* w) { optionWatcher_ = w; }
  // Pops elements until `n` has been popped (n must be on the stack).
  void popUntil(const Node* n);
  // Pops elements until an HTML element with the tag has been popped.
  void popUntilTag(Tag t);
  // Middle edits (the adoption agency, </form>, after-head elements).
  void removeAt(size_t i);
  void remove(const Node* n);
  void insertAt(size_t i, Node* n);
  // Removes the element at i and inserts n just above `below`, an element above i: the
  // adoption agency's last step, in one pass over the elements above i.
  void removeAndInsertAbove(size_t i, const Node* below, Node* n);
  // Replaces the element at i by one with the same name and namespace.
  void replaceAt(size_t i, Node* n);

  bool contains(const Node* n) const { return (n->parserSlot_ & kStackSlotMask) != 0; }
  long indexOf(const Node* n) const;
  // Topmost position of an HTML element with this (interned) tag, or kNone.
  long topIndexOf(Tag t) const;
  // Topmost position of an HTML element with this name that is not interned, or kNone.
  long topIndexOfOther(std::string_view name) const;
  // Topmost position of a foreign element whose name, in lower case, is `lowerName`.
  long topIndexOfForeign(std::string_view lowerName) const;
  // Topmost position of an element of the group, or kNone.
  long topIndexOf(StackGroup g) const;
  // Topmost position of an element in the HTML namespace, or kNone.
  long topHtmlIndex() const;
  // Topmost position below `limit` of an HTML element with this tag, or kNone.
  long topIndexBelow(Tag t, long limit) const;
  // Lowest position above `pos` holding a special element, or kNone.
  long lowestSpecialAbove(long pos) const;

  bool hasInScope(Tag t, Scope s) const;
  bool hasNodeInScope(const Node* n, Scope s) const;
  bool hasTemplate() const { return topIndexOf(Tag::Template) != kNone; }

 private:
  long boundary(Scope s) const;
  void record(Node* n, uint32_t pos);
  void unrecord(Node* n);
  // The position lists of names that are not interned, and of foreign names.
  void recordByName(Node* n, uint32_t pos);
  void unrecordByName(Node* n);
  // Removes the top element without reporting it (middle edits push it back).
  void popTop();

  // Links, not pointers: a page nested a million levels deep keeps a million elements open.
  std::vector<Link<Node>> stack_;
  OptionPopWatcher* optionWatcher_ = nullptr;
  std::array<std::vector<uint32_t>, static_cast<size_t>(Tag::Count_)> byTag_;
  std::array<std::vector<uint32_t>, static_cast<size_t>(StackGroup::Count_)> byGroup_;
  // Where each run of foreign elements on the stack begins: the topmost HTML element lies
  // just below the last run when the top is foreign. Almost every element is HTML, so they
  // are the ones that cost nothing here.
  std::vector<uint32_t> foreignRuns_;
  // Names that are not interned, and foreign names (lower-cased), have position lists too,
  // so that end tags for them are matched without a walk.
  std::unordered_map<std::string_view, std::vector<uint32_t>> otherByName_;
  std::unordered_map<std::string, std::vector<uint32_t>> foreignByName_;
  // The elements a middle edit takes off and pushes back.
  std::vector<Node*> moved_;
};

}  // namespace platform::html
