#include "platform/html/open_elements.h"

#include <algorithm>

#include "platform/text/ascii.h"

namespace platform::html {
namespace {

constexpr size_t kTags = static_cast<size_t>(Tag::Count_);

using TagTable = std::array<bool, kTags>;

constexpr TagTable tableOf(std::initializer_list<Tag> tags) {
  TagTable t{};
  for (Tag tag : tags) t[static_cast<size_t>(tag)] = true;
  return t;
}

// Worked out at compile time: the tree builder asks for every element it pushes or pops.
// select is no longer special since its contents are parsed as body content: an end tag
// of a formatting element around it closes it like any other phrasing element.
constexpr TagTable kHtmlSpecial = tableOf({
    Tag::Address, Tag::Applet, Tag::Area, Tag::Article, Tag::Aside, Tag::Base, Tag::Basefont,
    Tag::Bgsound, Tag::Blockquote, Tag::Body, Tag::Br, Tag::Button, Tag::Caption, Tag::Center,
    Tag::Col, Tag::Colgroup, Tag::Dd, Tag::Details, Tag::Dir, Tag::Div, Tag::Dl, Tag::Dt,
    Tag::Embed, Tag::Fieldset, Tag::Figcaption, Tag::Figure, Tag::Footer, Tag::Form, Tag::Frame,
    Tag::Frameset, Tag::H1, Tag::H2, Tag::H3, Tag::H4, Tag::H5, Tag::H6, Tag::Head, Tag::Header,
    Tag::Hgroup, Tag::Hr, Tag::Html, Tag::Iframe, Tag::Img, Tag::Input, Tag::Keygen, Tag::Li,
    Tag::Link, Tag::Listing, Tag::Main, Tag::Marquee, Tag::Menu, Tag::Meta, Tag::Nav,
    Tag::Noembed, Tag::Noframes, Tag::Noscript, Tag::Object, Tag::Ol, Tag::P, Tag::Param,
    Tag::Plaintext, Tag::Pre, Tag::Script, Tag::Search, Tag::Section, Tag::Source,
    Tag::Style, Tag::Summary, Tag::Table, Tag::Tbody, Tag::Td, Tag::Template, Tag::Textarea,
    Tag::Tfoot, Tag::Th, Tag::Thead, Tag::Title, Tag::Tr, Tag::Track, Tag::Ul, Tag::Wbr,
    Tag::Xmp});

constexpr TagTable kHtmlDefaultBoundary = tableOf({Tag::Applet, Tag::Caption, Tag::Html, Tag::Table,
                                                  Tag::Td, Tag::Th, Tag::Marquee, Tag::Object,
                                                  Tag::Template});

constexpr TagTable kHtmlResetRelevant = tableOf({Tag::Td, Tag::Th, Tag::Tr, Tag::Tbody,
                                                Tag::Thead, Tag::Tfoot, Tag::Caption, Tag::Colgroup,
                                                Tag::Table, Tag::Template, Tag::Head, Tag::Body,
                                                Tag::Frameset, Tag::Html});

bool isMathmlBoundary(Tag t) {
  return t == Tag::Mi || t == Tag::Mo || t == Tag::Mn || t == Tag::Ms || t == Tag::Mtext ||
         t == Tag::AnnotationXml;
}

bool isSvgBoundary(Tag t) { return t == Tag::ForeignObject || t == Tag::Desc || t == Tag::Title; }

// Foreign elements that end scopes and count as special.
bool isForeignBoundary(const Node* n) {
  if (n->ns == Namespace::MathML) return isMathmlBoundary(n->tag);
  if (n->ns == Namespace::SVG) return isSvgBoundary(n->tag);
  return false;
}

constexpr uint32_t bit(StackGroup g) { return 1u << static_cast<unsigned>(g); }

// The groups of each HTML tag.
constexpr std::array<uint8_t, kTags> groupTable() {
  std::array<uint8_t, kTags> t{};
  for (size_t i = 0; i < kTags; ++i) {
    const auto tag = static_cast<Tag>(i);
    uint32_t g = 0;
    if (kHtmlDefaultBoundary[i]) g |= bit(StackGroup::DefaultBoundary);
    if (kHtmlSpecial[i]) {
      g |= bit(StackGroup::Special);
      if (tag != Tag::Address && tag != Tag::Div && tag != Tag::P) g |= bit(StackGroup::SpecialNotADP);
    }
    if (kHtmlResetRelevant[i]) g |= bit(StackGroup::ResetRelevant);
    t[i] = static_cast<uint8_t>(g);
  }
  return t;
}
constexpr std::array<uint8_t, kTags> kHtmlGroups = groupTable();
static_assert(static_cast<size_t>(StackGroup::Count_) <= 8);

uint32_t groupsOf(const Node* n) {
  if (n->ns != Namespace::HTML) {
    return isForeignBoundary(n) ? bit(StackGroup::DefaultBoundary) | bit(StackGroup::Special) |
                                      bit(StackGroup::SpecialNotADP)
                                : 0;
  }
  return kHtmlGroups[static_cast<size_t>(n->tag)];
}

// Appends with the vector's growth kept out of line: the lists grow rarely, and growth code
// in line made every push save and restore registers it needs.
template <class T>
[[gnu::noinline]] void appendGrowing(std::vector<T>& v, T x) {
  v.push_back(x);
}
template <class T>
inline void append(std::vector<T>& v, T x) {
  if (v.size() != v.capacity()) [[likely]]
    v.push_back(x);
  else
    appendGrowing(v, x);
}

long topOf(const std::vector<uint32_t>& v) { return v.empty() ? OpenElements::kNone : static_cast<long>(v.back()); }

}  // namespace

bool isSpecial(const Node* n) {
  return n->ns == Namespace::HTML ? kHtmlSpecial[static_cast<size_t>(n->tag)] : isForeignBoundary(n);
}

bool isMathmlTextIntegrationPoint(const Node* n) {
  return n->ns == Namespace::MathML &&
         (n->tag == Tag::Mi || n->tag == Tag::Mo || n->tag == Tag::Mn || n->tag == Tag::Ms || n->tag == Tag::Mtext);
}

bool isHtmlIntegrationPoint(const Node* n) {
  if (n->ns == Namespace::SVG) return isSvgBoundary(n->tag);
  if (n->ns == Namespace::MathML && n->tag == Tag::AnnotationXml) {
    std::string_view enc = n->attr("encoding");
    return text::equalsAsciiIgnoreCase(enc, "text/html") || text::equalsAsciiIgnoreCase(enc, "application/xhtml+xml");
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

// Every push and pop passes here; an interned HTML tag (nearly every element) takes the
// short way, in line.
inline void OpenElements::record(Node* n, uint32_t pos) {
  if (n->ns == Namespace::HTML && n->tag != Tag::Other) [[likely]]
    append(byTag_[static_cast<size_t>(n->tag)], pos);
  else
    recordByName(n, pos);
  for (uint32_t g = groupsOf(n); g; g &= g - 1) append(byGroup_[static_cast<size_t>(__builtin_ctz(g))], pos);
  n->parserSlot_ = (n->parserSlot_ & kFormattingBit) | (pos + 1);
}

inline void OpenElements::unrecord(Node* n) {
  if (n->ns == Namespace::HTML && n->tag != Tag::Other) [[likely]]
    byTag_[static_cast<size_t>(n->tag)].pop_back();
  else
    unrecordByName(n);
  for (uint32_t g = groupsOf(n); g; g &= g - 1) byGroup_[static_cast<size_t>(__builtin_ctz(g))].pop_back();
  n->parserSlot_ &= kFormattingBit;
}

void OpenElements::recordByName(Node* n, uint32_t pos) {
  if (n->ns != Namespace::HTML) {
    foreignByName_[text::lowerAscii(n->name())].push_back(pos);
    if (pos == 0 || stack_[pos - 1]->ns == Namespace::HTML) foreignRuns_.push_back(pos);
  } else {
    otherByName_[n->name()].push_back(pos);
  }
}

// A name's emptied position list stays while there are few names: the same custom and
// SVG elements open and close all through a page, and each erase would free a map node
// that the next push allocates again.
constexpr size_t kKeepEmptyLists = 256;

void OpenElements::unrecordByName(Node* n) {
  if (n->ns != Namespace::HTML) {
    auto it = foreignByName_.find(text::lowerAscii(n->name()));
    it->second.pop_back();
    if (it->second.empty() && foreignByName_.size() > kKeepEmptyLists) foreignByName_.erase(it);
    if (!foreignRuns_.empty() && foreignRuns_.back() + 1 == stack_.size()) foreignRuns_.pop_back();
  } else {
    auto it = otherByName_.find(n->name());
    it->second.pop_back();
    if (it->second.empty() && otherByName_.size() > kKeepEmptyLists) otherByName_.erase(it);
  }
}

void OpenElements::push(Node* n) {
  record(n, static_cast<uint32_t>(stack_.size()));
  append(stack_, Link<Node>(n));
}

// In line in pop, which every closed element passes through.
[[gnu::always_inline]] inline void OpenElements::popTop() {
  unrecord(stack_.back());
  stack_.pop_back();
}

void OpenElements::pop() {
  if (stack_.empty()) return;
  Node* top = stack_.back();
  popTop();
  if (optionWatcher_ && isHtml(top, Tag::Option)) optionWatcher_->optionPopped(top);
}

void OpenElements::popUntil(const Node* n) {
  while (!stack_.empty()) {
    Node* top = stack_.back();
    pop();
    if (top == n) return;
  }
}

void OpenElements::popUntilTag(Tag t) {
  while (!stack_.empty()) {
    Node* top = stack_.back();
    pop();
    if (isHtml(top, t)) return;
  }
}

// Middle edits pop everything above the edit point and push it again, so the position
// lists stay ascending; the cost is that of moving the elements above, as for any vector.
// The elements above wait in a buffer the stack keeps: the adoption agency edits the middle
// of the stack for every misnested tag, and a buffer of its own each time cost an
// allocation and a free.
void OpenElements::removeAt(size_t i) {
  moved_.assign(stack_.begin() + static_cast<long>(i) + 1, stack_.end());
  while (stack_.size() > i) popTop();
  for (Node* n : moved_) push(n);
}

void OpenElements::removeAndInsertAbove(size_t i, const Node* below, Node* n) {
  moved_.assign(stack_.begin() + static_cast<long>(i) + 1, stack_.end());
  while (stack_.size() > i) popTop();
  for (Node* m : moved_) {
    push(m);
    if (m == below) push(n);
  }
}

void OpenElements::remove(const Node* n) {
  long i = indexOf(n);
  if (i != kNone) removeAt(static_cast<size_t>(i));
}

void OpenElements::insertAt(size_t i, Node* n) {
  moved_.assign(stack_.begin() + static_cast<long>(i), stack_.end());
  while (stack_.size() > i) popTop();
  push(n);
  for (Node* a : moved_) push(a);
}

void OpenElements::replaceAt(size_t i, Node* n) {
  stack_[i]->parserSlot_ &= kFormattingBit;
  stack_[i] = n;
  n->parserSlot_ = (n->parserSlot_ & kFormattingBit) | static_cast<uint32_t>(i + 1);
}

long OpenElements::indexOf(const Node* n) const {
  uint32_t slot = n->parserSlot_ & kStackSlotMask;
  return slot == 0 ? kNone : static_cast<long>(slot) - 1;
}

long OpenElements::topIndexOf(Tag t) const { return topOf(byTag_[static_cast<size_t>(t)]); }

long OpenElements::topIndexOfOther(std::string_view name) const {
  auto it = otherByName_.find(name);
  return it == otherByName_.end() ? kNone : topOf(it->second);
}

long OpenElements::topIndexOfForeign(std::string_view lowerName) const {
  auto it = foreignByName_.find(std::string(lowerName));
  return it == foreignByName_.end() ? kNone : topOf(it->second);
}

long OpenElements::topIndexOf(StackGroup g) const { return topOf(byGroup_[static_cast<size_t>(g)]); }

long OpenElements::topHtmlIndex() const {
  if (stack_.empty()) return kNone;
  if (stack_.back()->ns == Namespace::HTML) return static_cast<long>(stack_.size()) - 1;
  return static_cast<long>(foreignRuns_.back()) - 1;
}

long OpenElements::topIndexBelow(Tag t, long limit) const {
  const auto& v = byTag_[static_cast<size_t>(t)];
  auto it = std::lower_bound(v.begin(), v.end(), static_cast<uint32_t>(std::max(limit, 0L)));
  if (limit <= 0 || it == v.begin()) return kNone;
  return static_cast<long>(*(it - 1));
}

// The furthest block is almost always a few elements above the formatting element, near
// the top of a stack that may be a million deep: the search gallops down from the top, so
// it costs the logarithm of the distance from the top rather than of the depth.
long OpenElements::lowestSpecialAbove(long pos) const {
  const auto& v = byGroup_[static_cast<size_t>(StackGroup::Special)];
  const auto target = static_cast<uint32_t>(pos);
  size_t hi = v.size();  // v[hi..] are all above pos
  size_t step = 1;
  while (hi > 0 && v[hi - 1] > target) {
    const size_t lo = hi > step ? hi - step : 0;
    if (v[lo] > target) {
      hi = lo;
      step *= 2;
      continue;
    }
    hi = static_cast<size_t>(std::upper_bound(v.begin() + static_cast<long>(lo), v.begin() + static_cast<long>(hi), target) - v.begin());
    break;
  }
  return hi == v.size() ? kNone : static_cast<long>(v[hi]);
}

long OpenElements::boundary(Scope s) const {
  long b = topIndexOf(StackGroup::DefaultBoundary);
  switch (s) {
    case Scope::Default:
      return b;
    case Scope::ListItem:
      return std::max({b, topIndexOf(Tag::Ol), topIndexOf(Tag::Ul)});
    case Scope::Button:
      return std::max(b, topIndexOf(Tag::Button));
    case Scope::Table:
      return std::max({topIndexOf(Tag::Html), topIndexOf(Tag::Table), topIndexOf(Tag::Template)});
  }
  return b;
}

// The target may itself be a boundary (a table in table scope): it is found first, hence >=.
bool OpenElements::hasInScope(Tag t, Scope s) const {
  long pos = topIndexOf(t);
  return pos != kNone && pos >= boundary(s);
}

bool OpenElements::hasNodeInScope(const Node* n, Scope s) const {
  long pos = indexOf(n);
  return pos != kNone && pos >= boundary(s);
}

}  // namespace platform::html
