// The two classifiers of content selection: unlikely candidates, and the words that
// rescue an element from that verdict.
#include "lucidra/patterns/patterns.h"
#include "lucidra/patterns/word_automaton.h"

namespace lucidra::patterns {

bool IsUnlikelyCandidates(std::string_view s) {
  static const WordAutomaton words{
      "-ad-",      "ad-break",   "agegate",      "ai2html", "banner",     "breadcrumbs",
      "combx",     "comment",    "community",    "cover-wrap", "disqus",  "extra",
      "footer",    "gdpr",       "header",       "legends", "menu",       "pager",
      "pagination", "popup",     "related",      "remark",  "replies",    "rss",
      "shoutbox",  "sidebar",    "skyscraper",   "social",  "sponsor",    "supplemental",
      "yom-remote"};
  return words.containsWord(s);
}

bool MaybeItsACandidate(std::string_view s) {
  static const WordAutomaton words{"and",     "article", "body",    "column",
                                   "content", "main",    "mathjax", "shadow"};
  return words.containsWord(s);
}

}  // namespace lucidra::patterns
