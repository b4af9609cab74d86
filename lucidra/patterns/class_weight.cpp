// The two classifiers behind the class weight: positive words, and negative words plus
// "hidden tokens".
#include "lucidra/patterns/hidden_token.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/patterns/word_automaton.h"

namespace lucidra::patterns {

bool IsPositiveClass(std::string_view s) {
  static const WordAutomaton words{"article", "blog",       "body", "content", "entry",
                                   "h-entry", "hentry",     "main", "page",    "pagination",
                                   "post",    "story",      "text"};
  return words.containsWord(s);
}

bool IsNegativeClass(std::string_view s) {
  static const WordAutomaton words{
      "-ad-",     "banner",  "com-",     "combx",   "comment", "contact",  "footer",
      "gdpr",     "masthead", "meta",    "outbrain", "promo",  "related",  "share",
      "shopping", "shoutbox", "sidebar", "skyscraper", "sponsor", "tags",  "widget"};
  // Both rules in one forward pass: the hidden-token scanner is asked at every position.
  HiddenTokenScanner hidden(s);
  return words.containsWordOr(s, [&](size_t i) { return hidden.qualifiesAt(i); });
}

}  // namespace lucidra::patterns
