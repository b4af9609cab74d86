// Reading the Schema.org JSON-LD block of a page: title, byline, excerpt, site name and
// publication time of the first script that describes an article.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/text_similarity.h"
#include "lucidra/utils.h"

namespace lucidra {
namespace {

using nlohmann::json;

// Only `script[type="application/ld+json"]` is ever needed, so the selector is written
// out by hand: the first "type" attribute must be exactly that text.
bool isJSONLDScript(const Node* n) {
  return n->isElement() && n->data() == "script" && n->attr("type") == "application/ld+json";
}

// A member's value, or nullptr when the object has no such member.
const json* member(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

const std::string* stringMember(const json& obj, const char* key) {
  const json* v = member(obj, key);
  return v != nullptr && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

bool hasArticleType(const json& obj) {
  const std::string* type = stringMember(obj, "@type");
  return type != nullptr && patterns::HasArticleType(*type);
}

// The first element of an array that is an object with an article "@type".
const json* firstArticle(const json& arr) {
  for (const json& el : arr) {
    if (el.is_object() && hasArticleType(el)) return &el;
  }
  return nullptr;
}

bool isSchemaContext(const std::string& s) {
  return patterns::IsSchemaContext(s);
}

// The "@context" must name the Schema.org vocabulary, directly or as "@vocab".
bool hasSchemaContext(const json& obj) {
  const json* ctx = member(obj, "@context");
  if (ctx == nullptr || ctx->is_null()) return false;
  if (ctx->is_string()) return isSchemaContext(ctx->get_ref<const std::string&>());
  if (ctx->is_object()) {
    const std::string* vocab = stringMember(*ctx, "@vocab");
    return vocab != nullptr && isSchemaContext(*vocab);
  }
  return false;
}

std::string trimmed(const std::string& s) { return std::string(trimSpace(s)); }

std::string bylineOf(const json& author, bool& found) {
  found = false;
  if (author.is_object()) {
    if (const std::string* name = stringMember(author, "name")) {
      found = true;
      return trimmed(*name);
    }
    return {};
  }
  if (!author.is_array()) return {};
  found = true;
  std::string joined;
  bool first = true;
  for (const json& el : author) {
    if (!el.is_object()) continue;
    const std::string* name = stringMember(el, "name");
    if (name == nullptr) continue;
    if (!first) joined += ", ";
    joined += trimmed(*name);
    first = false;
  }
  return joined;
}

}  // namespace

std::optional<jsonLDRecord> Parser::getJSONLD() {
  for (Node* n = doc; n != nullptr; n = platform::html::nextInTree(n, doc)) {
    if (!isJSONLDScript(n)) continue;

    std::string text = platform::html::textContent(n);
    patterns::StripCDATAWrapper(text);

    json parsed;
    try {
      parsed = json::parse(text);
    } catch (const json::exception& e) {
      Logger.warn("error decoding JSON-LD", {{"err", e.what()}});
      continue;
    }

    const json* obj = nullptr;
    if (parsed.is_object()) {
      obj = &parsed;
    } else if (parsed.is_array()) {
      obj = firstArticle(parsed);
    }
    if (obj == nullptr) {
      Logger.warn("unsupported JSON-LD structure");
      continue;
    }
    if (!hasSchemaContext(*obj)) continue;

    // Without a "@type" of its own, the object may carry the article in its "@graph".
    if (member(*obj, "@type") == nullptr) {
      const json* graph = member(*obj, "@graph");
      if (graph == nullptr || !graph->is_array()) continue;
      if (const json* inner = firstArticle(*graph)) obj = inner;
    }
    if (!hasArticleType(*obj)) continue;

    jsonLDRecord rec;
    const std::string* name = stringMember(*obj, "name");
    const std::string* headline = stringMember(*obj, "headline");
    if (name != nullptr && headline != nullptr && *name != *headline) {
      // Both given and different: prefer the one that the page title confirms.
      std::string title = getArticleTitle();
      bool nameMatches = textSimilarity(*name, title) > 0.75;
      bool headlineMatches = textSimilarity(*headline, title) > 0.75;
      rec["title"] = headlineMatches && !nameMatches ? *headline : *name;
    } else if (name != nullptr) {
      rec["title"] = trimmed(*name);
    } else if (headline != nullptr) {
      rec["title"] = trimmed(*headline);
    }

    if (const json* author = member(*obj, "author")) {
      bool found = false;
      std::string byline = bylineOf(*author, found);
      if (found) rec["byline"] = std::move(byline);
    }
    if (const std::string* desc = stringMember(*obj, "description")) rec["excerpt"] = trimmed(*desc);
    if (const json* publisher = member(*obj, "publisher"); publisher != nullptr && publisher->is_object()) {
      if (const std::string* site = stringMember(*publisher, "name")) rec["siteName"] = trimmed(*site);
    }
    if (const std::string* published = stringMember(*obj, "datePublished")) rec["datePublished"] = *published;
    return rec;
  }
  return std::nullopt;
}

}  // namespace lucidra
