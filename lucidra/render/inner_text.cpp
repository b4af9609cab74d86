#include "lucidra/render/inner_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/html/tags.h"
#include "platform/text/space.h"
#include "platform/text/utf8.h"

namespace lucidra {
namespace render {

using platform::html::Tag;

namespace {

// ---- text scanning ----

// Length of the UTF-8 sequence of one Unicode White_Space code point at s[i], or 0.
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000.
size_t spaceLength(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c < 0xC2 || i + 1 >= s.size()) return 0;
  unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
  if (c == 0xC2) return (c1 == 0x85 || c1 == 0xA0) ? 2 : 0;
  if (i + 2 >= s.size()) return 0;
  unsigned char c2 = static_cast<unsigned char>(s[i + 2]);
  if (c == 0xE1) return (c1 == 0x9A && c2 == 0x80) ? 3 : 0;
  if (c == 0xE2) {
    if (c1 == 0x80) return (c2 <= 0x8A && c2 >= 0x80) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF ? 3 : 0;
    return (c1 == 0x81 && c2 == 0x9F) ? 3 : 0;
  }
  if (c == 0xE3) return (c1 == 0x80 && c2 == 0x80) ? 3 : 0;
  return 0;
}

// The first position from i whose byte may begin white space (\t to \r, the space, or the
// lead bytes 0xC2, 0xE1, 0xE2 and 0xE3 of the other space characters), else the text's
// size. Words are scanned for their end sixteen bytes at a time.
size_t nextSpaceCandidate(std::string_view s, size_t i) {
  const size_t n = s.size();
#if defined(__SSE2__)
  const __m128i nine = _mm_set1_epi8(0x09), four = _mm_set1_epi8(0x0D - 0x09), space = _mm_set1_epi8(' ');
  const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2)), e1 = _mm_set1_epi8(static_cast<char>(0xE1));
  const __m128i two = _mm_set1_epi8(2), zero = _mm_setzero_si128();
  const auto candidates = [&](__m128i v) {
    // (v - a) saturated below b is zero exactly for a <= v <= a + b.
    const __m128i control = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, nine), four), zero);
    const __m128i lead3 = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, e1), two), zero);
    const __m128i any = _mm_or_si128(_mm_or_si128(control, _mm_cmpeq_epi8(v, space)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, c2), lead3));
    return static_cast<unsigned>(_mm_movemask_epi8(any));
  };
  for (; i + 16 <= n; i += 16) {
    const unsigned m = candidates(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)));
    if (m != 0) return i + static_cast<size_t>(__builtin_ctz(m));
  }
#endif
  for (; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xC2 || (c >= 0xE1 && c <= 0xE3)) return i;
  }
  return n;
}

bool isNoBreakSpace(std::string_view s, size_t i) {
  return static_cast<unsigned char>(s[i]) == 0xC2 && static_cast<unsigned char>(s[i + 1]) == 0xA0;
}

// ---- tag groups ----

enum class Group { Paragraph, Preformatted, Block, Cell, LineBreak, LeftOut, Math, Other };

Group groupOf(const Node* e) {
  switch (e->tag) {
    case Tag::P: case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5:
    case Tag::H6: case Tag::Ol: case Tag::Ul: case Tag::Dl: case Tag::Hr: case Tag::Table:
    case Tag::Blockquote:
      return Group::Paragraph;
    case Tag::Pre:
      return Group::Preformatted;
    case Tag::Li: case Tag::Dt: case Tag::Dd: case Tag::Tr: case Tag::Div: case Tag::Nav:
    case Tag::Form: case Tag::Main: case Tag::Aside: case Tag::Tbody: case Tag::Tfoot:
    case Tag::Thead: case Tag::Dialog: case Tag::Figure: case Tag::Footer: case Tag::Header:
    case Tag::Address: case Tag::Article: case Tag::Caption: case Tag::Details:
    case Tag::Picture: case Tag::Section: case Tag::Summary: case Tag::Fieldset:
    case Tag::Figcaption:
      return Group::Block;
    case Tag::Td: case Tag::Th:
      return Group::Cell;
    case Tag::Br:
      return Group::LineBreak;
    case Tag::Area: case Tag::Audio: case Tag::Canvas: case Tag::Head: case Tag::Iframe:
    case Tag::Map: case Tag::Meta: case Tag::Source: case Tag::Style: case Tag::Svg:
    case Tag::Track: case Tag::Video:
      return Group::LeftOut;
    case Tag::Script: case Tag::Math: case Tag::MjxContainer:
      return Group::Math;
    default:
      return Group::Other;
  }
}

// ---- rendering ----

class Renderer {
 public:
  std::string run(const Node* root);

 private:
  // Renders what comes before the node's children; true when the children are rendered.
  bool enter(const Node* n);
  // The step after the children of an element whose children were rendered.
  void leave(const Node* n);
  void text(std::string_view s);
  void tex(std::string_view formula, bool display);
  void math(const Node* e);

  void oweNewlineWithin(const Node* parent);
  void leaveOwingParent(const Node* n);

  InnerTextBuilder b_;
  size_t preDepth_ = 0;  // > 0 inside a pre element
  // The element in which a word still claims the line break the last block owes.
  const Node* owingParent_ = nullptr;
};

std::string Renderer::run(const Node* root) {
  // Document-order walk over the links: no stack that grows with the depth of the tree.
  const Node* n = root;
  while (n) {
    if (enter(n)) {
      if (n->firstChild) {
        n = n->firstChild;
        continue;
      }
      leave(n);
    }
    for (;;) {
      if (n == root) return b_.Take();
      if (n->nextSibling) {
        n = n->nextSibling;
        break;
      }
      n = n->parent;
      leave(n);
    }
  }
  return b_.Take();
}

bool Renderer::enter(const Node* n) {
  if (n->isText()) {
    if (preDepth_ > 0)
      b_.WritePre(n->data());
    else
      text(n->data());
    return false;
  }
  if (!n->isElement()) return true;
  if (isHiddenElement(n)) return false;
  switch (groupOf(n)) {
    case Group::Paragraph:
      b_.WriteNewline(2);
      return true;
    case Group::Preformatted:
      b_.WriteNewline(2);
      ++preDepth_;
      return true;
    case Group::Block:
      b_.WriteNewline(1);
      return true;
    case Group::Cell:
      b_.QueueSpace(U'\t');
      return true;
    case Group::LineBreak:
      b_.WriteLineBreak();
      return true;
    case Group::LeftOut:
      return false;
    case Group::Math:
      math(n);
      return false;
    case Group::Other:
      return true;
  }
  return true;
}

void Renderer::leave(const Node* n) {
  if (!n->isElement()) return;
  if (n == owingParent_) leaveOwingParent(n);
  switch (groupOf(n)) {
    case Group::Preformatted:
      --preDepth_;
      oweNewlineWithin(n->parent);
      break;
    case Group::Paragraph:
    case Group::Block:
      oweNewlineWithin(n->parent);
      break;
    default:
      break;
  }
}

// A block's line break is owed to a word that follows it inside the same parent, and to
// nothing else: past the parent's end, what separates is the parent's own doing (a
// cell's tab, a row's or a block's line break).
void Renderer::oweNewlineWithin(const Node* parent) {
  b_.OweNewline();
  owingParent_ = parent;
}

// An inline parent (a link or span around a block) does not end the line in a browser:
// the debt moves out to its own parent. Any other parent ends it; if that parent is a
// block, leave() owes its own break next.
void Renderer::leaveOwingParent(const Node* n) {
  if (groupOf(n) == Group::Other) {
    owingParent_ = n->parent;
    return;
  }
  b_.ForgiveNewline();
  owingParent_ = nullptr;
}

void Renderer::text(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (size_t n = spaceLength(s, i)) {
      b_.QueueSpace(n == 2 && isNoBreakSpace(s, i) ? U'\u00A0' : U' ');
      i += n;
      continue;
    }
    // Words with one plain space between them go out as they stand (the space is the
    // separator the second word would be given), so they are written as one piece.
    size_t start = i;
    for (;;) {
      // Up to the next white space: only a candidate byte can begin one.
      while ((i = nextSpaceCandidate(s, i)) < s.size() && !spaceLength(s, i)) ++i;
      if (i + 1 < s.size() && s[i] == ' ' && !spaceLength(s, i + 1)) {
        ++i;
        continue;
      }
      break;
    }
    b_.WriteWord(s.substr(start, i - start));
  }
}

void Renderer::tex(std::string_view formula, bool display) {
  std::string_view t = platform::text::trimUnicodeSpace(formula);
  if (display) {
    b_.WriteNewline(2);
    b_.WritePre("$$\n");
    b_.WritePre(t);
    b_.WritePre("\n$$");
    b_.WriteNewline(2);
  } else {
    b_.WritePre("$");
    b_.WritePre(t);
    b_.WritePre("$");
  }
}

void Renderer::math(const Node* e) {
  switch (e->tag) {
    case Tag::Script: {
      MathjaxScript m = isMathjaxScript(e);
      if (m.isTex) tex(render::textContent(e), m.display);
      break;
    }
    case Tag::Math:
      if (const Node* a = findAnnotation(e, "application/x-tex")) tex(render::textContent(a), isDisplay(e, "block"));
      break;
    default: {  // mjx-container
      std::string_view latex = findLatex(e);
      if (!latex.empty()) tex(latex, isDisplay(e, "true"));
      break;
    }
  }
}

}  // namespace

// ---- builder ----

void InnerTextBuilder::writeText(std::string_view s) {
  if (newlines_ == 0) {
    if (owed_) {
      // The break owed since a block ended comes first and swallows the separator.
      if (!text_.empty()) text_ += '\n';
    } else if (pending_) {
      platform::text::appendRune(text_, pending_);
    }
  }
  text_.append(s);
  newlines_ = 0;
  pending_ = 0;
  owed_ = false;
}

void InnerTextBuilder::WriteNewline(uint8_t n) {
  if (newlines_ >= n) return;
  if (!text_.empty()) text_.append(n - newlines_, '\n');
  newlines_ = n;
}

void InnerTextBuilder::WriteLineBreak() {
  ++newlines_;
  text_ += '\n';
}

// ---- auxiliaries ----

bool isHiddenElement(const Node* n) {
  const auto* a = n->findAttr("aria-hidden");
  return a && (a->value.empty() || a->value == "true");
}

bool isDisplay(const Node* n, std::string_view want) {
  const auto* a = n->findAttr("display");
  return a && a->value == want;
}

MathjaxScript isMathjaxScript(const Node* script) {
  MathjaxScript m;
  const auto* a = script->findAttr("type");
  if (!a) return m;
  std::string_view type = a->value;
  if (size_t semi = type.find(';'); semi != std::string_view::npos) {
    m.display = type.substr(semi + 1).find("mode=display") != std::string_view::npos;
    type = type.substr(0, semi);
  }
  m.isTex = type == "math/tex";
  return m;
}

const Node* findAnnotation(const Node* n, std::string_view encoding) {
  // Each element is tested before its descendants: a plain pre-order walk.
  for (const Node* c = n->firstChild; c;) {
    if (c->isElement()) {
      if (c->isNamed("annotation")) {
        const auto* a = c->findAttr("encoding");
        if (a && a->value == encoding) return c;
      }
      if (c->firstChild) {
        c = c->firstChild;
        continue;
      }
    }
    c = platform::html::nextSkippingChildren(const_cast<Node*>(c), n);
  }
  return nullptr;
}

std::string_view findLatex(const Node* n) {
  for (const Node* c = n->firstChild; c;) {
    if (c->isElement()) {
      if (const auto* a = c->findAttr("data-latex")) {
        if (!a->value.empty()) return a->value;
        // An empty value ends the search among this element's siblings; the search goes
        // on after its parent.
        if (c->parent == n) return {};
        c = platform::html::nextSkippingChildren(c->parent, n);
        continue;
      }
      if (c->firstChild) {
        c = c->firstChild;
        continue;
      }
    }
    c = platform::html::nextSkippingChildren(const_cast<Node*>(c), n);
  }
  return {};
}

std::string textContent(const Node* n) {
  std::string out;
  for (const Node* c = n->firstChild; c; c = c->nextSibling)
    if (c->isText()) out.append(c->data());
  return out;
}

}  // namespace render

std::string InnerText(const platform::html::Node* node) {
  if (!node) return {};
  return render::Renderer().run(node);
}

}  // namespace lucidra
