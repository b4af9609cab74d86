// Making the references of the article absolute, and disarming script links.
#include <string>
#include <string_view>

#include "lucidra/parser.h"
#include "lucidra/patterns/patterns.h"
#include "lucidra/traverse.h"
#include "platform/text/ascii.h"
#include "platform/text/space.h"
#include "platform/text/utf8.h"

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
    if (platform::text::lowerAscii(c) != kScheme[matched]) return false;
    ++matched;
  }
  return matched == kScheme.size();
}

// A script link becomes its bare text, or a plain span holding its children.
void unwrapLink(Node* link) {
  Node* replacement;
  if (link->firstChild != nullptr && link->firstChild == link->lastChild() && link->firstChild->isText()) {
    replacement = createText(*link->arena(), link->firstChild->data());
  } else {
    replacement = createElement(*link->arena(), Tag::Span);
    platform::html::moveChildren(link, replacement);
  }
  platform::html::replaceChild(link->parent, replacement, link);
}

bool isDescriptorDigit(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// One match of the srcset-candidate pattern: the URL, the optional descriptor with the white
// space before it, and the trailing white space with its comma (or the end of the text).
struct SrcsetCandidate {
  size_t start = 0, end = 0;
  std::string_view url, descriptor, tail;
};

// The pattern's leftmost match at or after `pos`, worked out by hand for valid UTF-8 (the
// pattern's white space, digits, 'x', 'w' and ',' are ASCII, and no other byte of valid UTF-8
// is one of them): the pattern engine needs tens of thousands of instructions per candidate.
// At a start, the URL first takes the whole run of non-space characters; the matcher then
// backs off in the pattern's order: descriptor present, descriptor absent, then the URL
// shortened to end before the last comma inside the run. No later start in the same run can
// match once its first start fails.
bool nextSrcsetCandidate(std::string_view s, size_t pos, SrcsetCandidate& out) {
  const size_t n = s.size();
  for (size_t i = pos;;) {
    while (i < n && platform::text::isHtmlSpace(s[i])) ++i;
    if (i >= n) return false;
    size_t e = i;
    while (e < n && !platform::text::isHtmlSpace(s[e])) ++e;
    size_t k = e;
    while (k < n && platform::text::isHtmlSpace(s[k])) ++k;
    if (k > e) {
      size_t m = k;
      while (m < n && isDescriptorDigit(s[m])) ++m;
      if (m > k && m < n && ((s[m] | 0x20) == 'x' || (s[m] | 0x20) == 'w')) {
        size_t q = m + 1;
        while (q < n && platform::text::isHtmlSpace(s[q])) ++q;
        if (q == n || s[q] == ',') {
          const size_t end = q == n ? q : q + 1;
          out = {i, end, s.substr(i, e - i), s.substr(e, m + 1 - e), s.substr(m + 1, end - (m + 1))};
          return true;
        }
      }
    }
    if (k == n || s[k] == ',') {
      const size_t end = k == n ? k : k + 1;
      out = {i, end, s.substr(i, e - i), {}, s.substr(e, end - e)};
      return true;
    }
    for (size_t j = e - 1; j > i; --j) {
      if (s[j] == ',') {
        out = {i, j + 1, s.substr(i, j - i), {}, s.substr(j, 1)};
        return true;
      }
    }
    i = e;
  }
}

// The same match by the pattern engine, for text that is not valid UTF-8.
bool nextSrcsetCandidateByPattern(std::string_view s, size_t pos, SrcsetCandidate& out) {
  const re2::RE2& re = patterns::compiled().srcsetCandidate;
  re2::StringPiece text(s.data(), s.size());
  re2::StringPiece groups[4];
  if (!re.Match(text, pos, s.size(), re2::RE2::UNANCHORED, groups, 4)) return false;
  const size_t start = static_cast<size_t>(groups[0].data() - s.data());
  out = {start, start + groups[0].size(), std::string_view(groups[1].data(), groups[1].size()),
         std::string_view(groups[2].data(), groups[2].size()), std::string_view(groups[3].data(), groups[3].size())};
  return true;
}

// Each candidate of a srcset list ("url [descriptor],") gets an absolute URL; descriptors,
// commas and spacing stay as written.
std::string absoluteSrcset(std::string_view srcset, const platform::url::URL* base) {
  const auto next = platform::text::isValidUTF8(srcset) ? nextSrcsetCandidate : nextSrcsetCandidateByPattern;
  std::string out;
  out.reserve(srcset.size());
  size_t pos = 0;
  SrcsetCandidate c;
  while (pos < srcset.size() && next(srcset, pos, c)) {
    out.append(srcset.substr(pos, c.start - pos));
    out.append(toAbsoluteURI(c.url, base));
    out.append(c.descriptor);
    out.append(c.tail);
    pos = c.end;
    if (c.end == c.start) break;  // cannot happen: a candidate holds at least one byte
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
  const platform::url::URL* base = run.documentURL ? &*run.documentURL : nullptr;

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
