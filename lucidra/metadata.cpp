// The metadata record: meta elements read into normalised keys, each field chosen from its
// sources in order, and the small judgements about favicons and author lines.
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/selection_helpers.h"
#include "lucidra/traverse.h"
#include "platform/html/entities.h"
#include "platform/text/space.h"
#include "platform/text/utf8.h"

namespace lucidra {

using platform::text::Invalid;
using platform::text::isUnicodeSpace;
using platform::text::readRune;
using platform::text::trimUnicodeSpace;

namespace {

using MetaValues = std::map<std::string, std::string, std::less<>>;

// Lower case (ASCII: no key of interest has another letter) without any whitespace;
// optionally with every "." turned into ":".
std::string metaKey(std::string_view raw, bool dotsToColons) {
  std::string key;
  key.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    size_t start = i;
    char32_t c = readRune(raw, i, Invalid::kEachByte);
    if (isUnicodeSpace(c)) continue;
    if (c >= 'A' && c <= 'Z') {
      key.push_back(static_cast<char>(c + ('a' - 'A')));
    } else if (c == '.' && dotsToColons) {
      key.push_back(':');
    } else {
      key.append(raw.substr(start, i - start));
    }
  }
  return key;
}

// Every non-overlapping match of the meta-property pattern names a key ('blog:title'
// yields "og:title", 'og:title twitter:title' yields both). True when a key was stored.
bool storePropertyKeys(std::string_view property, std::string_view content, MetaValues& values) {
  bool stored = false;
  size_t pos = 0;
  while (const std::optional<patterns::TextSpan> key = patterns::NextMetaPropertyKey(property, pos)) {
    values[metaKey(property.substr(key->begin, key->end - key->begin), false)] = std::string(trimUnicodeSpace(content));
    stored = true;
    pos = key->end;  // keys are never empty
  }
  return stored;
}

MetaValues readMetaValues(const std::vector<Node*>& metas) {
  MetaValues values;
  for (Node* meta : metas) {
    std::string_view content = meta->attr("content");
    if (content.empty()) continue;
    std::string_view name = meta->attr("name");
    std::string_view property = meta->attr("property");
    bool stored = !property.empty() && storePropertyKeys(property, content, values);
    if (!stored && !name.empty() && patterns::IsMetaName(name)) {
      values[metaKey(name, true)] = std::string(trimUnicodeSpace(content));
    }
  }
  return values;
}

// The first non-empty value among the sources; "jsonld:" names a key of the JSON-LD record.
std::string firstOf(std::initializer_list<std::string_view> sources, const MetaValues& values,
                    const std::optional<JsonLDRecord>& jsonLD) {
  constexpr std::string_view kJSONLD = "jsonld:";
  for (std::string_view src : sources) {
    if (src.starts_with(kJSONLD)) {
      if (!jsonLD) continue;
      auto it = jsonLD->find(std::string(src.substr(kJSONLD.size())));
      if (it != jsonLD->end() && !it->second.empty()) return it->second;
      continue;
    }
    auto it = values.find(src);
    if (it != values.end() && !it->second.empty()) return it->second;
  }
  return {};
}

// A decimal number; values beyond the range saturate.
int64_t parseSize(std::string_view digits) {
  int64_t v = 0;
  for (char c : digits) {
    int d = c - '0';
    if (v > (std::numeric_limits<int64_t>::max() - d) / 10) return std::numeric_limits<int64_t>::max();
    v = v * 10 + d;
  }
  return v;
}

// The icon size from the first "NxN" match with equal numbers, in sizes, then in href.
int64_t iconSize(std::string_view sizes, std::string_view href) {
  for (std::string_view text : {sizes, href}) {
    const std::optional<patterns::SizePair> size = patterns::FirstSizePair(text);
    if (size && size->first == size->second) return parseSize(size->first);
  }
  return 0;
}

// The favicon among the link elements: the largest PNG icon, made absolute.
std::string faviconOf(const std::vector<Node*>& links, const platform::url::URL* base) {
  std::string_view chosen;
  int64_t chosenSize = -1;
  for (Node* link : links) {
    std::string_view rel = trimUnicodeSpace(link->attr("rel"));
    std::string_view type = trimUnicodeSpace(link->attr("type"));
    std::string_view href = trimUnicodeSpace(link->attr("href"));
    std::string_view sizes = trimUnicodeSpace(link->attr("sizes"));
    if (href.empty() || rel.find("icon") == std::string_view::npos) continue;
    if (type != "image/png" && href.find(".png") == std::string_view::npos) continue;
    int64_t size = iconSize(sizes, href);
    if (size > chosenSize) {
      chosen = href;
      chosenSize = size;
    }
  }
  if (chosenSize < 0) return {};
  return toAbsoluteURI(chosen, base);
}

}  // namespace

MetadataRecord Parser::getArticleMetadata(const std::optional<JsonLDRecord>& jsonLD) const {
  // The meta and link elements from one walk; nothing below changes the document.
  const auto found = sel::elementsByTags(run.doc, {Tag::Meta, Tag::Link});
  return getArticleMetadata(jsonLD, found[0], found[1]);
}

MetadataRecord Parser::getArticleMetadata(const std::optional<JsonLDRecord>& jsonLD, const std::vector<Node*>& metas,
                                          const std::vector<Node*>& links) const {
  MetaValues values = readMetaValues(metas);
  MetadataRecord md;

  md["title"] = firstOf({"jsonld:title", "dc:title", "dcterm:title", "og:title", "weibo:article:title",
                         "weibo:webpage:title", "title", "twitter:title", "parsely-title"},
                        values, jsonLD);
  if (md["title"].empty()) md["title"] = getArticleTitle();

  md["byline"] = firstOf({"jsonld:byline", "dc:creator", "dcterm:creator", "author", "parsely-author"}, values,
                         jsonLD);
  if (md["byline"].empty()) {
    // "article:author" often holds a profile URL rather than a name.
    std::string author = firstOf({"article:author"}, values, jsonLD);
    if (!platform::url::parseRequestURI(author).ok()) md["byline"] = author;
  }

  md["excerpt"] = firstOf({"jsonld:excerpt", "dc:description", "dcterm:description", "og:description",
                           "weibo:article:description", "weibo:webpage:description", "description",
                           "twitter:description"},
                          values, jsonLD);
  md["siteName"] = firstOf({"jsonld:siteName", "og:site_name"}, values, jsonLD);
  md["image"] = firstOf({"og:image", "image", "twitter:image"}, values, jsonLD);
  md["favicon"] = faviconOf(links, run.documentURL ? &*run.documentURL : nullptr);
  // Keys such as "dcterms.created", "weibo:article:create_at" or a JSON-LD "dateModified"
  // are not listed: the key formation above can never produce them.
  md["publishedTime"] = firstOf({"jsonld:datePublished", "article:published_time", "parsely-pub-date"}, values,
                                jsonLD);
  md["modifiedTime"] = firstOf({"article:modified_time"}, values, jsonLD);

  // The parser decoded references in attribute values once; pages often encode twice.
  for (const char* key : {"title", "byline", "excerpt", "siteName", "publishedTime", "modifiedTime"}) {
    md[key] = platform::html::unescapeHtml(md[key]);
  }
  return md;
}

std::string Parser::getArticleFavicon() const {
  return faviconOf(getAllNodesWithTag(run.doc, {Tag::Link}), run.documentURL ? &*run.documentURL : nullptr);
}

bool Parser::isValidByline(Node* n, std::string_view matchString) {
  return n->attr("rel") == "author" || n->attr("itemprop").find("author") != std::string_view::npos ||
         patterns::IsByline(matchString);
}

bool Parser::isValidByline(std::string_view rel, std::string_view itemprop, std::string_view cls,
                           std::string_view id) {
  return rel == "author" || itemprop.find("author") != std::string_view::npos || patterns::IsByline(cls) ||
         patterns::IsByline(id);
}

}  // namespace lucidra
