// The two classifiers of content selection: unlikely candidates, and the words that
// rescue an element from that verdict.
#include "lucidra/patterns/patterns.h"
#include "lucidra/patterns/word_automaton.h"

namespace lucidra::patterns {

namespace {

// Held in lower case because the automaton folds only the text's ASCII letters before comparing.
constexpr std::string_view kUnlikelyWords[] = {
    "-ad-",       "ad-break", "agegate",    "ai2html", "banner",     "breadcrumbs",
    "combx",      "comment",  "community",  "cover-wrap", "disqus",  "extra",
    "footer",     "gdpr",     "header",     "legends", "menu",       "pager",
    "pagination", "popup",    "related",    "remark",  "replies",    "rss",
    "shoutbox",   "sidebar",  "skyscraper", "social",  "sponsor",    "supplemental",
    "yom-remote"};
// The automaton's shape and its words both come from kUnlikelyWords, so adding a word to the list
// needs no other change.
constexpr WordAutomaton<shapeOf(kUnlikelyWords)> kUnlikely(kUnlikelyWords);

// Also lower case. A text that holds words from both lists makes both functions return true;
// weighing the two results is up to the caller.
constexpr std::string_view kCandidateWords[] = {"and",     "article", "body",    "column",
                                                "content", "main",    "mathjax", "shadow"};
constexpr WordAutomaton<shapeOf(kCandidateWords)> kCandidate(kCandidateWords);

}  // namespace

// True when the automaton finds any listed word in s, in any ASCII case.
bool IsUnlikelyCandidates(std::string_view s) { return kUnlikely.containsWord(s); }

bool MaybeItsACandidate(std::string_view s) { return kCandidate.containsWord(s); }

}  // namespace lucidra::patterns
