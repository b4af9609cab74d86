// The two classifiers behind the class weight: positive words, and negative words plus
// "hidden tokens".
#include "lucidra/patterns/hidden_token.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/patterns/word_automaton.h"

namespace lucidra::patterns {

namespace {

constexpr std::string_view kPositiveWords[] = {"article", "blog",   "body", "content", "entry",
                                               "h-entry", "hentry", "main", "page",    "pagination",
                                               "post",    "story",  "text"};
constexpr WordAutomaton<shapeOf(kPositiveWords)> kPositive(kPositiveWords);

constexpr std::string_view kNegativeWords[] = {
    "-ad-",     "banner",   "com-",    "combx",      "comment", "contact", "footer",
    "gdpr",     "masthead", "meta",    "outbrain",   "promo",   "related", "share",
    "shopping", "shoutbox", "sidebar", "skyscraper", "sponsor", "tags",    "widget"};
constexpr WordAutomaton<shapeOf(kNegativeWords)> kNegative(kNegativeWords);

}  // namespace

bool IsPositiveClass(std::string_view s) { return kPositive.containsWord(s); }

bool IsNegativeClass(std::string_view s) {
  // Both rules in one forward pass: the hidden-token scanner is asked at every position.
  HiddenTokenScanner hidden(s);
  return kNegative.containsWordOr(s, [&](size_t i) { return hidden.qualifiesAt(i); });
}

}  // namespace lucidra::patterns
