// Making the references of the article absolute, and disarming script links.
#include <string>
#include <string_view>

#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/traverse.h"

namespace lucidra {
namespace {

using platform::html::createElement;
using platform::html::createText;

// Browsers run a "javascript:" link whatever the letter case, and their URL parser drops
// leading C0 controls and spaces and every tab and line break first: "  JavaScript:",
// "\tjava\nscript:" are live script links too.
bool isScriptLink(std::string_view href) {
  constexpr std::string_view kScheme = "javascript:";
  size_t i = 0;
  while (i < href.size() && static_cast<unsigned char>(href[i]) <= 0x20) ++i;
  size_t matched = 0;
  for (; i < href.size() && matched < kScheme.size(); ++i) {
    char c = href[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != kScheme[matched]) return false;
    ++matched;
  }
  return matched == kScheme.size();
}

// A script link becomes its bare text, or a plain span holding its children.
void unwrapLink(Node* link) {
  Node* replacement;
  if (link->firstChild != nullptr && link->firstChild == link->lastChild && link->firstChild->isText()) {
    replacement = createText(*link->arena, link->firstChild->data());
  } else {
    replacement = createElement(*link->arena, Tag::Span);
    platform::html::moveChildren(link, replacement);
  }
  platform::html::replaceChild(link->parent, replacement, link);
}

// Each candidate of a srcset list ("url [descriptor],") gets an absolute URL; descriptors,
// commas and spacing stay as written.
std::string absoluteSrcset(std::string_view srcset, const platform::url::URL* base) {
  const re2::RE2& re = patterns::compiled().srcsetCandidate;
  std::string out;
  out.reserve(srcset.size());
  size_t pos = 0;
  re2::StringPiece text(srcset.data(), srcset.size());
  re2::StringPiece groups[4];
  while (pos < srcset.size() && re.Match(text, pos, srcset.size(), re2::RE2::UNANCHORED, groups, 4)) {
    size_t start = static_cast<size_t>(groups[0].data() - srcset.data());
    out.append(srcset.substr(pos, start - pos));
    out.append(toAbsoluteURI(std::string_view(groups[1]), base));
    out.append(std::string_view(groups[2]));
    out.append(std::string_view(groups[3]));
    pos = start + groups[0].size();
    if (groups[0].empty()) break;  // cannot happen: a candidate holds at least one byte
  }
  out.append(srcset.substr(pos));
  return out;
}

}  // namespace

std::string toAbsoluteURI(std::string_view ref, const platform::url::URL* base) {
  if (ref.empty() || base == nullptr || ref.starts_with("#") || ref.starts_with("data:")) {
    return std::string(ref);
  }
  if (ref.starts_with("//")) return base->scheme + ":" + std::string(ref);
  if (ref.starts_with("https://") || ref.starts_with("http://")) return std::string(ref);
  if (auto req = platform::url::parseRequestURI(ref); req.ok() && !req->scheme.empty() && !req->hostname().empty()) {
    return std::string(ref);
  }
  if (auto parsed = platform::url::parse(ref); parsed.ok()) {
    return platform::url::resolveReference(*base, *parsed).toString();
  }
  return std::string(ref);
}

void Parser::fixRelativeURIs(Node* root) {
  const platform::url::URL* base = documentURL ? &*documentURL : nullptr;

  for (Node* link : getAllNodesWithTag(root, {Tag::A})) {
    std::string href(link->attr("href"));
    if (href.empty()) continue;
    if (isScriptLink(href)) {
      if (link->parent != nullptr) unwrapLink(link);
      continue;
    }
    std::string absolute = toAbsoluteURI(href, base);
    if (absolute.empty()) {
      link->removeAttr("href");
    } else {
      link->setAttr("href", absolute);
    }
  }

  for (Node* media : getAllNodesWithTag(root, {Tag::Img, Tag::Picture, Tag::Figure, Tag::Video, Tag::Audio,
                                               Tag::Source})) {
    std::string src(media->attr("src"));
    std::string poster(media->attr("poster"));
    std::string srcset(media->attr("srcset"));
    if (!src.empty()) media->setAttr("src", toAbsoluteURI(src, base));
    if (!poster.empty()) media->setAttr("poster", toAbsoluteURI(poster, base));
    if (!srcset.empty()) media->setAttr("srcset", absoluteSrcset(srcset, base));
  }
}

}  // namespace lucidra
