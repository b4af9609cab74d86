// A parsed page with a Parser pointed at it, and a logger that keeps its records.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lucidra/parser.h"
#include "platform/html/parser.h"
#include "platform/log/log.h"

namespace lucidra::metadata_testing {

// A logging handler that accepts every level. It records each message text, plus the text of every
// attribute keyed "err", so tests can inspect what the parser logged.
class KeepRecords : public platform::log::Handler {
 public:
  bool enabled(platform::log::Level) const override { return true; }
  void handle(platform::log::Level, std::string_view msg, const std::vector<platform::log::Attr>& attrs) override {
    messages.emplace_back(msg);
    for (const auto& a : attrs) {
      if (a.key == "err") errs.push_back(a.value.text());
    }
  }
  std::vector<std::string> messages;
  std::vector<std::string> errs;
};

struct Page {
  explicit Page(std::string_view html, std::string_view url = "https://example.com/news/story.html")
      : doc(platform::html::parseDocument(html)), log(std::make_shared<KeepRecords>()) {
    parser.run.doc = doc.root;
    parser.run.docArena = doc.arena;
    parser.options.Logger = platform::log::Logger(log);
    // An empty url skips parsing, leaving documentURL unset; the favicon test relies on this.
    if (!url.empty()) parser.run.documentURL = platform::url::parse(url).value();
  }
  platform::html::Document doc;
  std::shared_ptr<KeepRecords> log;
  Parser parser;
};

// The JSON text is inserted as is, with no escaping of its contents.
inline std::string ldScript(std::string_view json) {
  return "<script type=\"application/ld+json\">" + std::string(json) + "</script>";
}

}  // namespace lucidra::metadata_testing
