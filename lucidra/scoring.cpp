// Node scoring: content scores stored on elements, class weight, link density, visibility,
// inner text, the content and structure tests, and the document-order walk.
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lucidra/class_names.h"
#include "lucidra/fixed_point.h"
#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/tag_sets.h"
#include "lucidra/text_measures.h"

namespace lucidra {

using platform::html::nextInTree;
using platform::html::nextSkippingChildren;

namespace {

constexpr std::string_view kScoreAttr = "data-lucidra-score";

// Base score of a tag when an element is first scored.
int tagBaseScore(Tag t) {
  switch (t) {
    case Tag::Div:
      return 5;
    case Tag::Pre: case Tag::Td: case Tag::Blockquote:
      return 3;
    case Tag::Address: case Tag::Ol: case Tag::Ul: case Tag::Dl: case Tag::Dd: case Tag::Dt:
    case Tag::Li: case Tag::Form:
      return -3;
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6: case Tag::Th:
      return -5;
    default:
      return 0;
  }
}

// -25 / +25 for one text (class name or id).
int weightOf(std::string_view text) {
  if (text.empty()) return 0;
  int w = 0;
  if (patterns::IsNegativeClass(text)) w -= 25;
  if (patterns::IsPositiveClass(text)) w += 25;
  return w;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scores

int Parser::getClassWeight(Node* n) {
  if (!run.flagWeightClasses) return 0;
  // Remembered by the raw values: the class name and the id follow from them.
  int weight = 0;
  if (const std::string_view cls = n->attr("class"); !cls.empty()) {
    weight += classWeights_.valueOf(cls, [](std::string_view raw) {
      if (isCollapsedASCII(raw)) return weightOf(raw);
      std::string scratch;
      appendCollapsed(raw, scratch);
      return weightOf(scratch);
    });
  }
  if (const std::string_view id = n->attr("id"); !id.empty())
    weight += idWeights_.valueOf(id, [](std::string_view raw) { return weightOf(trimUnicodeSpace(raw)); });
  return weight;
}

int Parser::initialScore(Node* n) { return getClassWeight(n) + tagBaseScore(n->tag); }

void Parser::initializeNode(Node* n) { setContentScore(n, initialScore(n)); }

void Parser::setContentScore(Node* n, double score) {
  // Fixed notation, four decimals, correctly rounded (an exact half to even), "." as the
  // point whatever the locale: what std::to_chars produces.
  char buf[kFixed4Room];
  n->setAttr(kScoreAttr, std::string_view(buf, formatFixed4(score, buf)));
}

namespace {

// A score attribute's value as a number.
double readScore(std::string_view raw) {
  // Scores this engine wrote read back directly; anything else (a page's own attribute)
  // takes the general path.
  if (double value = 0; parseFixed4(raw, value)) return value;
  std::string_view text = trimUnicodeSpace(raw);
  if (text.empty()) return 0;
  // A leading "+" is a valid sign of a number, which from_chars does not take.
  if (text[0] == '+' && text.size() > 1 && text[1] != '-') text.remove_prefix(1);
  double value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return 0;
  return value;
}

}  // namespace

double Parser::getContentScore(Node* n) { return readScore(n->attr(kScoreAttr)); }

double Parser::storedScore(double score) {
  if (double value = 0; roundTripFixed4(score, value)) return value;
  char buf[kFixed4Room];
  return readScore(std::string_view(buf, formatFixed4(score, buf)));
}

bool Parser::hasContentScore(Node* n) { return n->hasAttr(kScoreAttr); }

// ---------------------------------------------------------------------------------------------
// Link density

double Parser::getLinkDensity(Node* n) {
  // Each open anchor has its own counter; text goes to the total and to the innermost
  // open anchor. An anchor's share is added when the walk leaves its subtree.
  struct OpenAnchor {
    const Node* node;
    CharCounter counter;
    double coefficient;
  };
  CharCounter total;
  double linkLength = 0;
  std::vector<OpenAnchor> anchors;

  const Node* c = n;
  while (c) {
    if (c->isText()) {
      int64_t commas = 0;
      const TextSeg seg = measureText(c->data(), commas);
      total.add(seg);
      if (!anchors.empty()) anchors.back().counter.add(seg);
    } else if (c->is(Tag::A)) {
      anchors.push_back({c, CharCounter{}, getLinkDensityCoefficient(c)});
    }
    if (c->firstChild) {
      c = c->firstChild;
      continue;
    }
    // Leave c and every ancestor whose subtree ends here, closing their anchors.
    while (c) {
      if (!anchors.empty() && anchors.back().node == c) {
        linkLength += static_cast<double>(anchors.back().counter.Total) * anchors.back().coefficient;
        anchors.pop_back();
      }
      if (c == n) {
        c = nullptr;
      } else if (c->nextSibling) {
        c = c->nextSibling;
        break;
      } else {
        c = c->parent;
      }
    }
  }
  if (total.Total == 0) return 0;
  return linkLength / static_cast<double>(total.Total);
}

// ---------------------------------------------------------------------------------------------
// Visibility and text

namespace {

// The word (lower case, two letters or more) occurs in the text in some ASCII case. The
// places where its first two letters stand are found sixteen positions at a time (the last
// block ends at the text's end; a short text is copied into a block of zero bytes, which
// match no letter), and only those are compared in full.
bool containsASCIICaseless(std::string_view text, std::string_view lowerWord) {
  const size_t n = text.size(), m = lowerWord.size();
  if (n < m) return false;
  const auto matchesAt = [&](size_t p) {
    if (p + m > n) return false;
    for (size_t k = 0; k < m; ++k)
      if ((static_cast<unsigned char>(text[p + k]) | 0x20) != static_cast<unsigned char>(lowerWord[k])) return false;
    return true;
  };
#if defined(__SSE2__)
  const __m128i lower = _mm_set1_epi8(0x20), first = _mm_set1_epi8(lowerWord[0]), second = _mm_set1_epi8(lowerWord[1]);
  // Whether the word starts at one of the sixteen positions from `at` (the bytes at[0] to
  // at[16] are read); `base` is at's position in the text.
  const auto blockMatches = [&](const char* at, size_t base) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), lower);
    const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), lower);
    for (unsigned starts = static_cast<unsigned>(
             _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
         starts != 0; starts &= starts - 1)
      if (matchesAt(base + static_cast<size_t>(std::countr_zero(starts)))) return true;
    return false;
  };
  if (n < 17) {
    char block[32] = {};
    std::memcpy(block, text.data(), n);
    return blockMatches(block, 0);
  }
  for (size_t i = 0; i + 17 <= n; i += 16)
    if (blockMatches(text.data() + i, i)) return true;
  return blockMatches(text.data() + n - 17, n - 17);
#else
  for (size_t i = 0; i + m <= n; ++i)
    if (matchesAt(i)) return true;
  return false;
#endif
}

}  // namespace

bool Parser::isProbablyVisible(Node* n) {
  return isProbablyVisible(n->attr("style"), n->hasAttr("hidden"), n->attr("aria-hidden"), n->attr("class"));
}

bool Parser::isProbablyVisible(std::string_view style, bool hidden, std::string_view ariaHidden,
                               std::string_view cls) {
  // Every match of the two style patterns holds "none" or "hidden" in some ASCII case (none of
  // these two words' letters has a case partner outside ASCII), so most styles are settled by
  // the quick search.
  if (!style.empty() && ((containsASCIICaseless(style, "none") && patterns::HasDisplayNone(style)) ||
                         (containsASCIICaseless(style, "hidden") && patterns::HasVisibilityHidden(style))))
    return false;
  if (hidden) return false;
  if (ariaHidden == "true" && cls.find("fallback-image") == std::string_view::npos) return false;
  return true;
}

std::string Parser::getInnerText(Node* n, bool normalize) {
  std::string text = platform::html::textContent(n);
  if (normalize) return normalizeWhitespace(text);
  std::string_view trimmed = trimUnicodeSpace(text);
  if (trimmed.size() == text.size()) return text;
  return std::string(trimmed);
}

// ---------------------------------------------------------------------------------------------
// Content and structure tests

bool Parser::isWhitespace(Node* n) {
  return (n->isText() && !hasContent(n->data())) || n->is(Tag::Br);
}

bool Parser::isPhrasingContent(Node* n, bool deep) {
  if (n->isText() || n->isComment()) return true;
  if (!n->isElement()) return false;
  if (n->is(Tag::Math) || n->is(Tag::Svg)) return true;
  if (!isPhrasingTag(n->tag)) return false;
  if (!deep) return true;
  // Deep: every node of the subtree must be phrasing; "math" and "svg" end the descent.
  for (Node* c = nextInTree(n, n); c;) {
    if (c->isText() || c->isComment()) {
      c = nextInTree(c, n);
    } else if (c->is(Tag::Math) || c->is(Tag::Svg)) {
      c = nextSkippingChildren(c, n);
    } else if (c->isElement() && isPhrasingTag(c->tag)) {
      c = nextInTree(c, n);
    } else {
      return false;
    }
  }
  return true;
}

bool Parser::hasChildBlockElement(Node* n) {
  for (Node* c = nextInTree(n, n); c; c = nextInTree(c, n))
    if (c->isElement() && isBlockLevelTag(c->tag)) return true;
  return false;
}

bool Parser::hasSingleTagInsideElement(Node* n, Tag tag) {
  bool seen = false;
  for (Node* c = n->firstChild; c; c = c->nextSibling) {
    if (c->isText()) {
      if (hasContent(c->data())) return false;
    } else if (c->isElement()) {
      if (seen || c->tag != tag) return false;
      seen = true;
    }
  }
  return seen;
}

bool Parser::isElementWithoutContent(Node* n) {
  if (!n->isElement()) return false;
  for (Node* c = n->firstChild; c; c = c->nextSibling) {
    if (c->isText() && hasContent(c->data())) return false;
    if (c->isElement() && !c->is(Tag::Br) && !c->is(Tag::Hr)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Document-order walk

Node* Parser::getNextNode(Node* n, bool skip) {
  if (!skip)
    if (Node* child = n->firstElementChild()) return child;
  for (Node* up = n; up; up = up->parent)
    if (Node* sibling = up->nextElementSibling()) return sibling;
  return nullptr;
}

Node* Parser::removeAndGetNext(Node* n) {
  Node* next = getNextNode(n, true);
  if (n->parent) platform::html::detach(n);
  return next;
}

}  // namespace lucidra
