// Nodes as diagnostic records show them. Values that could leak page data in bulk
// (data: URIs, script URLs) are masked, and only attributes that identify a node are shown.
#include "lucidra/inspect_node.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/encoding/quote.h"
#include "platform/text/ascii.h"
#include "platform/text/space.h"
#include "platform/text/utf8.h"

namespace lucidra {
namespace {

using platform::html::Node;
namespace enc = platform::encoding;
namespace text = platform::text;
using text::Invalid;

constexpr std::string_view kShownKeys[] = {"id",   "for",  "rel",    "name",   "role",
                                           "type", "class", "action", "method", "itemprop"};

// A data: URI keeps everything before its first comma, so "data:image/png;base64,AAAA" logs as
// "data:image/png;base64,***"; one without a comma is shown as written.
std::string maskURL(std::string_view v) {
  if (v.starts_with("data:")) {
    if (size_t comma = v.find(','); comma != std::string_view::npos) return std::string(v.substr(0, comma)) + ",***";
  }
  if (v.starts_with("javascript:")) return "javascript:***";
  return std::string(v);
}

// The first `n` code points of s.
std::string_view prefixRunes(std::string_view s, size_t n) {
  // Each readRune call moves i past one whole code point, so the cut never falls inside a
  // multi-byte sequence.
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); ++k) {
    text::readRune(s, i, Invalid::kMaximalSubpart);
  }
  return s.substr(0, i);
}

// A text already trimmed, shortened to twelve code points when it has sixteen or more.
std::string textPreview(std::string_view trimmed) {
  // The cut-off at sixteen makes the preview always shorter than the text: sixteen code points
  // become twelve plus "...", fifteen.
  if (text::runeCount(trimmed, Invalid::kMaximalSubpart) < 16) return std::string(trimmed);
  return std::string(prefixRunes(trimmed, 12)) + "...";
}

// 1 plus the number of preceding siblings that match.
template <class Match>
size_t position(const Node* n, Match match) {
  size_t k = 1;
  for (const Node* s = n->prevSibling(); s; s = s->prevSibling())
    if (match(s)) ++k;
  return k;
}

}  // namespace

std::string logForm(const Node* n) {
  if (!n) return "";
  if (n->isText()) return std::string(n->data());
  std::string out = "<";
  out += n->data();
  // Attributes neither shown nor masked are replaced by one " ..." in all; those starting with
  // "data-lucidra-" are dropped without it.
  bool hidden = false;
  for (const auto& a : n->attrs()) {
    std::string key = text::lowerAscii(a.key);
    bool shown = std::find(std::begin(kShownKeys), std::end(kShownKeys), key) != std::end(kShownKeys);
    // The key is lowercased only to match the lists; the name is written as the page spelled it.
    if (shown || key == "src" || key == "href") {
      std::string value = shown ? std::string(a.value) : maskURL(a.value);
      out.append(" ").append(a.key).append("=").append(enc::quote(value));
    } else if (!key.starts_with("data-lucidra-")) {
      hidden = true;
    }
  }
  if (hidden) out += " ...";
  // A childless element closes as "<img src=\"...\"/>".
  if (!n->firstChild) out += "/";
  out += ">";
  if (const Node* first = n->firstChild; first && first->isText()) {
    if (std::string_view t = text::trimUnicodeSpace(first->data()); !t.empty()) out += textPreview(t);
  }
  return out;
}

std::string pathForm(const Node* n) {
  if (!n) return "";
  // A text node's path runs through its parent's steps, then gets its own "text()[k]" step.
  const Node* cur = n->isText() ? n->parent : n;
  std::vector<std::string> steps;
  // The loop stops at a node without a parent, so the tree's root adds no step.
  for (; cur && cur->parent; cur = cur->parent) {
    std::string_view name = cur->data();
    // The index counts only preceding element siblings with the same name: the third div after two
    // divs and a p is "div[3]".
    size_t k = position(cur, [name](const Node* s) { return s->isElement() && s->data() == name; });
    steps.push_back(std::string(name) + "[" + std::to_string(k) + "]");
  }
  std::string out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += *it;
  }
  if (n->isText()) {
    if (!out.empty()) out += '/';
    out += "text()[" + std::to_string(position(n, [](const Node* s) { return s->isText(); })) + "]";
  }
  return out;
}

platform::log::Value lazyNode(const Node* n) {
  // The lambda keeps only the pointer, so the node must still exist when the record is formatted.
  return platform::log::Value(platform::log::Lazy([n] { return logForm(n); }));
}

platform::log::Value lazyPath(const Node* n) {
  return platform::log::Value(platform::log::Lazy([n] { return pathForm(n); }));
}

}  // namespace lucidra
