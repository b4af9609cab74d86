// Test helpers for the engine's passes: parsed pages, lookups by id, and a logger that
// keeps every record.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/parser.h"
#include "platform/html/dom.h"
#include "platform/html/parser.h"
#include "platform/html/serializer.h"
#include "platform/log/log.h"

namespace lucidra::testing {

using platform::html::Node;

inline Node* byId(Node* root, std::string_view id) {
  for (Node* n = root; n; n = platform::html::nextInTree(n, root))
    if (n->isElement() && n->attr("id") == id) return n;
  return nullptr;
}

inline std::string outer(const Node* n) { return n ? platform::html::outerHTML(n) : std::string("<null>"); }
inline std::string inner(const Node* n) { return n ? platform::html::innerHTML(n) : std::string("<null>"); }

// A parsed page whose document the Parser extracts from.
struct Page {
  explicit Page(std::string_view html) : doc(platform::html::parseDocument(html)) {
    parser.run.doc = doc.root;
    parser.run.docArena = doc.arena;
  }
  Node* byId(std::string_view id) { return testing::byId(doc.root, id); }
  Node* body() { return platform::html::firstElementByTag(doc.root, platform::html::Tag::Body); }

  platform::html::Document doc;
  Parser parser;
};

// Parses `<div id="root">` + inner + `</div>` in a body; the root div is what cleaning gets.
struct Fragment : Page {
  explicit Fragment(std::string_view innerHTML)
      : Page("<html><body><div id=\"root\">" + std::string(innerHTML) + "</div></body></html>") {}
  Node* root() { return byId("root"); }
  // The ids of the root's descendants, in document order, space-separated.
  std::string ids() {
    std::string out;
    Node* r = root();
    for (Node* n = platform::html::nextInTree(r, r); n; n = platform::html::nextInTree(n, r)) {
      if (!n->isElement() || n->attr("id").empty()) continue;
      if (!out.empty()) out += ' ';
      out += n->attr("id");
    }
    return out;
  }
};

struct Record {
  platform::log::Level level;
  std::string msg;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::string attr(std::string_view key) const {
    for (const auto& [k, v] : attrs)
      if (k == key) return v;
    return "<none>";
  }
};

class CaptureHandler : public platform::log::Handler {
 public:
  bool enabled(platform::log::Level) const override { return true; }
  void handle(platform::log::Level l, std::string_view msg, const std::vector<platform::log::Attr>& attrs) override {
    Record r{l, std::string(msg), {}};
    for (const auto& a : attrs) r.attrs.emplace_back(a.key, a.value.text());
    records.push_back(std::move(r));
  }
  std::vector<Record> records;
  // The messages, in order, that equal one of `wanted` (or all when empty).
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.msg);
    return out;
  }
  const Record* find(std::string_view msg) const {
    for (const auto& r : records)
      if (r.msg == msg) return &r;
    return nullptr;
  }
};

inline std::shared_ptr<CaptureHandler> capture(Parser& p) {
  auto h = std::make_shared<CaptureHandler>();
  p.options.Logger = platform::log::Logger(h);
  return h;
}

// A sentence of about `n` code points without commas.
inline std::string words(size_t n) {
  std::string s;
  while (s.size() < n) s += "lorem ipsum dolor sit amet ";
  s.resize(n);
  if (!s.empty() && s.back() == ' ') s.back() = 'x';
  return s;
}

}  // namespace lucidra::testing
