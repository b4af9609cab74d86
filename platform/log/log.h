// Structured logger: level, fixed message, key/value attributes, child loggers carrying
// fixed attributes. Attribute values may be lazy (computed only when a record is formatted).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::log {

enum class Level : int { Debug = -4, Info = 0, Warn = 4, Error = 8 };

std::string_view levelName(Level l);

// A lazily formatted value.
using Lazy = std::function<std::string()>;

class Value {
 public:
  Value() = default;
  Value(std::string s) : v_(std::move(s)) {}  // NOLINT
  Value(std::string_view s) : v_(std::string(s)) {}  // NOLINT
  Value(const char* s) : v_(std::string(s)) {}  // NOLINT
  Value(int64_t i) : v_(i) {}  // NOLINT
  Value(int i) : v_(static_cast<int64_t>(i)) {}  // NOLINT
  Value(double d) : v_(d) {}  // NOLINT
  Value(bool b) : v_(b) {}  // NOLINT
  Value(Lazy f) : v_(std::move(f)) {}  // NOLINT
  // The value's plain text (lazy values are computed here).
  std::string text() const;

 private:
  std::variant<std::monostate, std::string, int64_t, double, bool, Lazy> v_;
};

struct Attr {
  std::string key;
  Value value;
};

class Handler {
 public:
  virtual ~Handler() = default;
  virtual bool enabled(Level l) const = 0;
  virtual void handle(Level l, std::string_view msg, const std::vector<Attr>& attrs) = 0;
};

// Formats records as "level=DEBUG msg=\"...\" key=value ..." lines into a callback.
class TextHandler : public Handler {
 public:
  TextHandler(std::function<void(std::string_view)> out, Level min) : out_(std::move(out)), min_(min) {}
  bool enabled(Level l) const override { return static_cast<int>(l) >= static_cast<int>(min_); }
  void handle(Level l, std::string_view msg, const std::vector<Attr>& attrs) override;

 private:
  std::function<void(std::string_view)> out_;
  Level min_;
};

class Logger {
 public:
  Logger() = default;
  explicit Logger(std::shared_ptr<Handler> h) : h_(std::move(h)) {}

  // A text logger whose sink discards everything; minimum level info.
  static Logger discard();

  bool enabled(Level l) const { return h_ && h_->enabled(l); }
  void log(Level l, std::string_view msg, std::vector<Attr> attrs = {}) const;
  void debug(std::string_view msg, std::vector<Attr> attrs = {}) const { log(Level::Debug, msg, std::move(attrs)); }
  void info(std::string_view msg, std::vector<Attr> attrs = {}) const { log(Level::Info, msg, std::move(attrs)); }
  void warn(std::string_view msg, std::vector<Attr> attrs = {}) const { log(Level::Warn, msg, std::move(attrs)); }
  void error(std::string_view msg, std::vector<Attr> attrs = {}) const { log(Level::Error, msg, std::move(attrs)); }

  // A child logger whose records carry these attributes first.
  Logger with(std::vector<Attr> attrs) const;

 private:
  std::shared_ptr<Handler> h_;
  std::vector<Attr> fixed_;
};

}  // namespace platform::log
