// readConfig: the lenient decoding of the configuration. The JSON reader's SAX events
// drive a small state machine, so memory stays bounded and deep nesting never recurses.
#include "app/config.h"

#include <nlohmann/json.hpp>

#include <string_view>

#include "app/json_tolerance.h"
#include "app/limits.h"
#include "platform/encoding/utf8.h"

namespace app {
namespace {

using Json = nlohmann::json;

// Key comparison without regard to case, with the two non-ASCII letters whose simple case
// folding reaches ASCII: U+017F (long s) folds to "s", U+212A (Kelvin sign) to "k".
std::string foldKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
    else if (key.substr(i, 2) == "\xC5\xBF") out += 's', i += 1;
    else if (key.substr(i, 3) == "\xE2\x84\xAA") out += 'k', i += 2;
    else out += c;
  }
  return out;
}

// Where the next value goes.
enum class Slot { TopLevel, Ignore, HTML, Headers, Proxy, HeaderValue, ProxyText };
// Which object the reader is in.
enum class Scope { Outside, Top, Headers, Proxy };

class ConfigReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit ConfigReader(InputConfig& cfg) : cfg_(cfg) {}

  bool null() {
    if (skipping()) return true;
    switch (slot_) {
      case Slot::Headers: cfg_.Headers.clear(); break;
      case Slot::Proxy: cfg_.Proxy.reset(); break;
      case Slot::HeaderValue: cfg_.Headers[headerName_] = ""; break;
      default: break;  // text members keep their value; a top-level null is an empty configuration
    }
    return valueDone();
  }
  bool boolean(bool) { return scalar("boolean"); }
  bool number_integer(number_integer_t) { return scalar("number"); }
  bool number_unsigned(number_unsigned_t) { return scalar("number"); }
  bool number_float(number_float_t, const string_t&) { return scalar("number"); }
  bool binary(binary_t&) { return scalar("binary"); }

  bool string(string_t& s) {
    if (skipping()) return true;
    switch (slot_) {
      case Slot::HTML: cfg_.HTML = std::move(s); break;
      case Slot::HeaderValue: cfg_.Headers[headerName_] = std::move(s); break;
      case Slot::ProxyText: *proxyText_ = std::move(s); break;
      case Slot::Ignore: break;
      default: typeError("string"); break;
    }
    return valueDone();
  }

  bool start_object(std::size_t) {
    if (skipping()) return ++skipDepth_, true;
    switch (slot_) {
      case Slot::TopLevel: scope_ = Scope::Top; break;
      case Slot::Headers: scope_ = Scope::Headers; break;
      // A repeated proxy object adds to the one before, as a repeated headers object does.
      case Slot::Proxy:
        if (!cfg_.Proxy) cfg_.Proxy.emplace();
        scope_ = Scope::Proxy;
        break;
      case Slot::Ignore: skipDepth_ = 1; break;
      default: typeError("object"), skipDepth_ = 1; break;
    }
    return true;
  }
  bool start_array(std::size_t) {
    if (skipping()) return ++skipDepth_, true;
    if (slot_ != Slot::Ignore) typeError("array");
    skipDepth_ = 1;
    return true;
  }
  bool end_array() { return endContainer(); }
  bool end_object() {
    if (skipping()) return endContainer();
    scope_ = scope_ == Scope::Top ? Scope::Outside : Scope::Top;
    return valueDone();
  }

  bool key(string_t& k) {
    if (skipping()) return true;
    if (scope_ == Scope::Headers) {
      headerName_ = std::move(k);
      slot_ = Slot::HeaderValue;
      return true;
    }
    std::string folded = foldKey(k);
    member_ = k;
    slot_ = Slot::Ignore;
    if (scope_ == Scope::Top) {
      if (folded == "html") slot_ = Slot::HTML;
      else if (folded == "headers") slot_ = Slot::Headers;
      else if (folded == "proxy") slot_ = Slot::Proxy;
    } else if (scope_ == Scope::Proxy) {
      ProxyConfig& p = *cfg_.Proxy;
      std::string* texts[] = {&p.Type, &p.Address, &p.Username, &p.Password};
      const char* names[] = {"type", "address", "username", "password"};
      for (int n = 0; n < 4; ++n)
        if (folded == names[n]) slot_ = Slot::ProxyText, proxyText_ = texts[n];
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    syntaxError_ = true;
    errorPosition_ = position;
    errorDetail_ = ex.what();
    return false;
  }

  bool syntaxError() const { return syntaxError_; }
  std::size_t errorPosition() const { return errorPosition_; }
  const std::string& errorDetail() const { return errorDetail_; }
  const std::string& typeErrorMessage() const { return typeError_; }

 private:
  bool skipping() const { return skipDepth_ > 0; }

  bool endContainer() {
    if (--skipDepth_ == 0) return valueDone();
    return true;
  }

  bool scalar(const char* kind) {
    if (skipping()) return true;
    if (slot_ != Slot::Ignore) typeError(kind);
    return valueDone();
  }

  // After a member's value, the next key decides the slot.
  bool valueDone() {
    slot_ = Slot::Ignore;
    return true;
  }

  // The first type error is reported, after the whole text has proved to be valid JSON.
  void typeError(const char* kind) {
    if (!typeError_.empty()) return;
    switch (slot_) {
      case Slot::TopLevel: typeError_ = std::string("cannot decode ") + kind + " into the configuration object"; break;
      case Slot::Headers: typeError_ = std::string("cannot decode ") + kind + " into member \"" + member_ + "\" (an object of strings)"; break;
      case Slot::Proxy: typeError_ = std::string("cannot decode ") + kind + " into member \"" + member_ + "\" (an object)"; break;
      case Slot::HeaderValue: typeError_ = std::string("cannot decode ") + kind + " into the string value of header \"" + headerName_ + "\""; break;
      default: typeError_ = std::string("cannot decode ") + kind + " into string member \"" + member_ + "\""; break;
    }
  }

  InputConfig& cfg_;
  Scope scope_ = Scope::Outside;
  Slot slot_ = Slot::TopLevel;
  int64_t skipDepth_ = 0;
  std::string member_;
  std::string headerName_;
  std::string* proxyText_ = nullptr;
  std::string typeError_;
  bool syntaxError_ = false;
  std::size_t errorPosition_ = 0;
  std::string errorDetail_;
};

// "syntax error at line L, column C: <the reader's description>".
std::string describeSyntaxError(std::string_view original, size_t offset, const std::string& what) {
  offset = std::min(offset, original.size());
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < offset; ++i)
    if (original[i] == '\n') ++line, lineStart = i + 1;
  // The reader's text reads "[json.exception...] parse error at line L, column C: detail".
  std::string detail = what;
  if (size_t col = detail.find("column "); col != std::string::npos)
    if (size_t colon = detail.find(": ", col); colon != std::string::npos) detail = detail.substr(colon + 2);
  return "syntax error at line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart) +
         ": " + detail;
}

platform::Status decode(std::string_view text, InputConfig& cfg) {
  TolerantText tolerant;
  std::string_view strict = makeTolerant(text, tolerant) ? std::string_view(tolerant.text) : text;
  // The reader would skip a byte-order mark silently; JSON text has none.
  if (strict.substr(0, 3) == "\xEF\xBB\xBF")
    return platform::Error("syntax error at line 1, column 0: invalid character U+FEFF looking for beginning of value");

  ConfigReader reader(cfg);
  bool ok = false;
  try {
    ok = Json::sax_parse(strict.data(), strict.data() + strict.size(), &reader, Json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    return platform::Error(e.what());
  }
  if (!ok || reader.syntaxError()) {
    size_t offset = tolerant.text.empty() ? reader.errorPosition() : tolerant.originalOffset(reader.errorPosition());
    return platform::Error(describeSyntaxError(text, offset, reader.errorDetail()));
  }
  if (!reader.typeErrorMessage().empty()) return platform::Error(reader.typeErrorMessage());
  return {};
}

}  // namespace

platform::Result<InputConfig> readConfig(std::istream& in) {
  auto bytes = readLimited(in, kConfigLimit);
  if (!bytes.ok()) return platform::wrap("reading configuration", bytes.error());

  InputConfig cfg;
  if (platform::encoding::trimSpace(*bytes).empty()) return cfg;
  if (platform::Status st = decode(*bytes, cfg); !st.ok()) return platform::wrap("invalid JSON configuration", st.error());
  if (static_cast<int64_t>(cfg.HTML.size()) > kPageLimit)
    return platform::Error("supplied HTML exceeds " + std::to_string(kPageLimit) + " bytes");
  return cfg;
}

}  // namespace app
