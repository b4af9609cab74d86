// The article title from the page's own title element and headings, and the test for a
// heading that merely repeats that title.
#include <algorithm>
#include <string>
#include <string_view>

#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/text_measures.h"
#include "lucidra/text_similarity.h"
#include "lucidra/traverse.h"

namespace lucidra {
namespace {

// Maximal runs of non-whitespace characters.
size_t wordCount(std::string_view s) {
  size_t words = 0;
  bool inWord = false;
  for (size_t i = 0; i < s.size();) {
    bool space = isUnicodeSpace(readRune(s, i, Invalid::kEachByte));
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return words;
}

size_t codePointCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) readRune(s, i, Invalid::kEachByte);
  return n;
}

// Whether the text content of `n`, trimmed, equals `title` (itself trimmed and not empty).
// Compares as it walks and stops at the first difference, so that nested headings on a
// hostile page do not each assemble their whole text.
bool trimmedTextEquals(const Node* n, std::string_view title) {
  enum { Leading, InTitle, Trailing } phase = Leading;
  size_t matched = 0;
  for (const Node* cur = n; cur != nullptr; cur = platform::html::nextInTree(cur, n)) {
    if (!cur->isText()) continue;
    std::string_view text = cur->data();
    for (size_t i = 0; i < text.size();) {
      if (phase == InTitle) {
        size_t take = std::min(text.size() - i, title.size() - matched);
        if (text.substr(i, take) != title.substr(matched, take)) return false;
        i += take;
        matched += take;
        if (matched == title.size()) phase = Trailing;
        continue;
      }
      size_t start = i;
      if (isUnicodeSpace(readRune(text, i, Invalid::kEachByte))) continue;
      if (phase == Trailing) return false;
      phase = InTitle;
      i = start;
    }
  }
  return phase == Trailing;
}

}  // namespace

std::string Parser::getArticleTitle() const {
  std::string fullTitle;
  if (Node* title = getElementByTagName(run.doc, Tag::Title)) fullTitle = getInnerText(title, true);

  std::string candidate = fullTitle;
  bool hierarchical = false;

  if (patterns::HasTitleSeparator(fullTitle)) {
    // "Article Title | Site": keep the part before the last separator, or, when that is
    // too short to be a title, the part after the first one.
    hierarchical = patterns::HasHierarchicalSeparator(fullTitle);
    candidate = patterns::KeepBeforeLastSeparator(fullTitle);
    if (wordCount(candidate) < 3) candidate = patterns::KeepAfterFirstSeparator(fullTitle);
  } else if (fullTitle.find(": ") != std::string::npos) {
    // "Site: Article Title", unless a heading shows the whole text is the title.
    bool headingMatches = false;
    std::string_view trimmedTitle = trimUnicodeSpace(fullTitle);
    for (Node* h : getAllNodesWithTag(run.doc, {Tag::H1, Tag::H2})) {
      if (deadlinePassed()) break;
      if (trimmedTextEquals(h, trimmedTitle)) {
        headingMatches = true;
        break;
      }
    }
    if (!headingMatches) {
      candidate = fullTitle.substr(fullTitle.rfind(':') + 1);
      size_t firstColon = fullTitle.find(':');
      if (wordCount(candidate) < 3) {
        candidate = fullTitle.substr(firstColon + 1);
      } else if (wordCount(std::string_view(fullTitle).substr(0, firstColon)) > 5) {
        candidate = fullTitle;
      }
    }
  } else {
    size_t length = codePointCount(fullTitle);
    if (length > 150 || length < 15) {
      std::vector<Node*> h1s = getAllNodesWithTag(run.doc, {Tag::H1});
      if (h1s.size() == 1) candidate = getInnerText(h1s[0], true);
    }
  }

  candidate = normalizeWhitespace(candidate);
  // A short candidate only replaces the page title when the title was cut at a
  // hierarchical separator and exactly one word was lost.
  size_t candidateWords = wordCount(candidate);
  if (candidateWords <= 4) {
    size_t titleWords = wordCount(patterns::RemoveSeparators(fullTitle));
    if (!hierarchical || candidateWords + 1 != titleWords) return fullTitle;
  }
  return candidate;
}

bool Parser::headerDuplicatesTitle(Node* n) const {
  if (!n->is(Tag::H1) && !n->is(Tag::H2)) return false;
  std::string heading = getInnerText(n, false);
  return textSimilarity(run.articleTitle, heading) > 0.75;
}

}  // namespace lucidra
