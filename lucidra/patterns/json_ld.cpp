// The JSON-LD checks: the Schema.org context, the article types, and the CDATA wrapper
// around a script's text.
#include <string>
#include <string_view>

#include "lucidra/patterns/ascii_fold.h"
#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

// The article types that may stand anywhere in "@type". The list's other types contain one
// of these ("AnalysisNewsArticle" holds "NewsArticle", "ReportageNewsArticle" "Report"), and
// none holds a "k", so the long s is the only fold partner outside ASCII to allow for.
constexpr std::string_view kAnywhereTypes[] = {
    "advertisercontentarticle", "newsarticle", "report", "satiricalarticle", "scholarlyarticle",
    "socialmediaposting", "blogposting", "discussionforumposting", "techarticle"};

}  // namespace

bool IsSchemaContext(std::string_view s) {
  size_t i = foldedWordLength(s, 0, "http");
  if (i == 0) return false;
  i += foldedWordLength(s, i, "s");
  const size_t rest = foldedWordLength(s, i, "://schema.org");
  if (rest == 0) return false;
  i += rest;
  return i == s.size() || (i + 1 == s.size() && s[i] == '/');
}

// As the type list is written, "Article" counts only at the start and "APIReference" only
// at the end; the others anywhere.
bool HasArticleType(std::string_view type) {
  if (foldedWordLength(type, 0, "article") != 0) return true;
  for (size_t i = 0; i < type.size(); ++i) {
    for (std::string_view word : kAnywhereTypes)
      if (foldedWordLength(type, i, word) != 0) return true;
    const size_t len = foldedWordLength(type, i, "apireference");
    if (len != 0 && i + len == type.size()) return true;
  }
  return false;
}

// "<![CDATA[" after leading spaces at the start, and the last "]]>" when only spaces follow
// it, both taken out.
void StripCDATAWrapper(std::string& text) {
  const std::string_view s = text;
  size_t end = s.size();
  while (end > 0 && isPatternSpace(s[end - 1])) --end;
  size_t tail = s.size();  // where the closing "]]>" begins, or the end
  if (end >= 3 && s.substr(end - 3, 3) == "]]>") tail = end - 3;
  size_t head = 0;
  const size_t open = skipPatternSpaces(s, 0);
  if (s.substr(open, 9) == "<![CDATA[") head = open + 9;
  if (head == 0 && tail == s.size()) return;
  text = std::string(s.substr(head, tail - head));
}

}  // namespace lucidra::patterns
