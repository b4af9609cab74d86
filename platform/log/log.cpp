/*
 * Formats log records as single text lines. Logger asks its handler whether a level is enabled,
 * puts its fixed attributes before the call's own and passes them on; TextHandler writes level,
 * message and key=value pairs to its output callback. Lazy values are computed only while
 * formatting, so not for records Logger filters out.
 */
#include "platform/log/log.h"

#include <cstdio>

namespace platform::log {

std::string_view levelName(Level l) {
  switch (l) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warn: return "WARN";
    case Level::Error: return "ERROR";
  }
  // Reached only for a value outside the four named levels.
  return "INFO";
}

std::string Value::text() const {
  struct Visit {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", d);
      return buf;
    }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const Lazy& f) const { return f ? f() : ""; }
  };
  return std::visit(Visit{}, v_);
}

namespace {
void appendQuotedIfNeeded(std::string& out, const std::string& s) {
  // An empty string starts as not plain, so it is written as a pair of quotes.
  bool plain = !s.empty();
  for (char c : s)
    if (c == ' ' || c == '"' || c == '=' || static_cast<unsigned char>(c) < 0x20) plain = false;
  if (plain) {
    out += s;
    return;
  }
  out += '"';
  // Only a quote or backslash gets a backslash, and a newline becomes \n; other control bytes are
  // copied as they are inside the quotes.
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  out += '"';
}
}  // namespace

void TextHandler::handle(Level l, std::string_view msg, const std::vector<Attr>& attrs) {
  std::string line = "level=";
  line += levelName(l);
  line += " msg=";
  appendQuotedIfNeeded(line, std::string(msg));
  for (const Attr& a : attrs) {
    line += ' ';
    line += a.key;
    line += '=';
    appendQuotedIfNeeded(line, a.value.text());
  }
  line += '\n';
  if (out_) out_(line);
}

Logger Logger::discard() {
  return Logger(std::make_shared<TextHandler>([](std::string_view) {}, Level::Info));
}

void Logger::log(Level l, std::string_view msg, std::vector<Attr> attrs) const {
  if (!enabled(l)) return;
  if (fixed_.empty()) {
    h_->handle(l, msg, attrs);
    return;
  }
  // The fixed attributes are copied because this logger is const; the call's own attributes are
  // moved in after them.
  std::vector<Attr> all = fixed_;
  all.insert(all.end(), std::make_move_iterator(attrs.begin()), std::make_move_iterator(attrs.end()));
  h_->handle(l, msg, all);
}

Logger Logger::with(std::vector<Attr> attrs) const {
  Logger child = *this;
  child.fixed_.insert(child.fixed_.end(), std::make_move_iterator(attrs.begin()), std::make_move_iterator(attrs.end()));
  return child;
}

}  // namespace platform::log
