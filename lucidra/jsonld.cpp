// Reading the Schema.org JSON-LD block of a page: title, byline, excerpt, site name and
// publication time of the first script that describes an article.
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/jsonld_script.h"
#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/text_similarity.h"
#include "platform/text/space.h"

namespace lucidra {

using platform::text::trimUnicodeSpace;

namespace {

// Only `script[type="application/ld+json"]` is ever needed, so the selector is written
// out by hand: the first "type" attribute must be exactly that text.
bool isJSONLDScript(const Node* n) {
  return n->isElement() && n->data() == "script" && n->attr("type") == "application/ld+json";
}

std::string trimmed(const std::string& s) { return std::string(trimUnicodeSpace(s)); }

std::string joinedTrimmed(const std::vector<std::string>& names) {
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += ", ";
    joined += trimmed(names[i]);
  }
  return joined;
}

}  // namespace

std::optional<JsonLDRecord> Parser::getJSONLD() const {
  // An element named "script" has the script tag, so the script elements are all it needs.
  return getJSONLD(platform::html::getElementsByTag(run.doc, Tag::Script));
}

std::optional<JsonLDRecord> Parser::getJSONLD(const std::vector<Node*>& scripts) const {
  using jsonld::ScriptOutcome;
  for (Node* n : scripts) {
    if (!isJSONLDScript(n)) continue;

    std::string text = platform::html::textContent(n);
    patterns::StripCDATAWrapper(text);
    ScriptOutcome script = jsonld::readScript(text);
    if (script.kind == ScriptOutcome::Kind::DecodeError) {
      options.Logger.warn("error decoding JSON-LD", {{"err", script.error}});
      continue;
    }
    if (script.kind == ScriptOutcome::Kind::Unsupported) {
      options.Logger.warn("unsupported JSON-LD structure");
      continue;
    }
    if (script.kind != ScriptOutcome::Kind::Article) continue;

    const jsonld::ArticleFields& f = script.fields;
    JsonLDRecord rec;
    if (f.name && f.headline && *f.name != *f.headline) {
      // Both given and different: prefer the one that the page title confirms.
      std::string title = getArticleTitle();
      bool nameMatches = textSimilarity(*f.name, title) > 0.75;
      bool headlineMatches = textSimilarity(*f.headline, title) > 0.75;
      rec["title"] = headlineMatches && !nameMatches ? *f.headline : *f.name;
    } else if (f.name) {
      rec["title"] = trimmed(*f.name);
    } else if (f.headline) {
      rec["title"] = trimmed(*f.headline);
    }
    if (f.authorNames) rec["byline"] = joinedTrimmed(*f.authorNames);
    if (f.description) rec["excerpt"] = trimmed(*f.description);
    if (f.publisherName) rec["siteName"] = trimmed(*f.publisherName);
    if (f.datePublished) rec["datePublished"] = *f.datePublished;
    return rec;
  }
  return std::nullopt;
}

}  // namespace lucidra
