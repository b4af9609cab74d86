// readConfig: the lenient decoding of the configuration. The JSON reader's tokens drive a
// small decoder that follows the configuration's own shape (top-level object, headers and
// proxy objects); anything else is skipped by the reader, so nesting in the input never
// deepens the call stack, and strings that go nowhere are never copied.
#include "app/config.h"

#include <string_view>

#include "net/limits.h"
#include "platform/json/reader.h"
#include "platform/text/ascii.h"
#include "platform/text/space.h"

namespace app {
namespace {

using platform::json::Reader;
using platform::json::Token;

// Key comparison without regard to case, with the two non-ASCII letters whose simple case
// folding reaches ASCII: U+017F (long s) folds to "s", U+212A (Kelvin sign) to "k".
std::string foldKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (size_t i = 0; i < key.size(); ++i) {
    if (key.substr(i, 2) == "\xC5\xBF") out += 's', i += 1;
    else if (key.substr(i, 3) == "\xE2\x84\xAA") out += 'k', i += 2;
    else out += platform::text::lowerAscii(key[i]);
  }
  return out;
}

// A key that decodes to more bytes than this cannot fold to a member name (the longest has
// eight letters, each at most three bytes), so it is not copied further.
constexpr size_t kLongestMemberKey = 24;

// Where a value goes.
enum class Slot { TopLevel, Ignore, HTML, Headers, Proxy, HeaderValue, ProxyText };
// Whose members the keys name.
enum class Scope { Top, Headers, Proxy };

const char* kindOf(Token t) {
  switch (t) {
    case Token::String: return "string";
    case Token::Number: return "number";
    case Token::True:
    case Token::False: return "boolean";
    case Token::ObjectStart: return "object";
    default: return "array";
  }
}

class ConfigDecoder {
 public:
  ConfigDecoder(Reader& reader, InputConfig& cfg) : r_(reader), cfg_(cfg) {}

  void run() { value(Slot::TopLevel, r_.next()); }

  // The first type error, to be reported once the whole text has proved to be valid JSON.
  const std::string& typeError() const { return typeError_; }

 private:
  // The value that token `t` starts, decoded into `slot`. Calls nest at most as deep as the
  // configuration's shape (top level, then headers or proxy), whatever the input's nesting.
  void value(Slot slot, Token t) {
    switch (t) {
      case Token::Null: null(slot); break;
      case Token::String: string(slot); break;
      case Token::ObjectStart: object(slot); break;
      case Token::ArrayStart:
        mismatch(slot, t);
        r_.skipContainer();
        break;
      case Token::Number:
      case Token::True:
      case Token::False: mismatch(slot, t); break;
      default: break;  // a syntax error: the reader keeps it
    }
  }

  // Null leaves a member at its empty value; text members keep what they had, and a
  // top-level null is an empty configuration.
  void null(Slot slot) {
    switch (slot) {
      case Slot::Headers: cfg_.Headers.clear(); break;
      case Slot::Proxy: cfg_.Proxy.reset(); break;
      case Slot::HeaderValue: cfg_.Headers[headerName_].clear(); break;
      default: break;
    }
  }

  void string(Slot slot) {
    switch (slot) {
      case Slot::HTML: r_.readString(cfg_.HTML); break;
      case Slot::HeaderValue: r_.readString(cfg_.Headers[headerName_]); break;
      case Slot::ProxyText: r_.readString(*proxyText_); break;
      default: mismatch(slot, Token::String); break;  // left unread: the reader skips it
    }
  }

  void object(Slot slot) {
    switch (slot) {
      case Slot::TopLevel: members(Scope::Top); break;
      case Slot::Headers: members(Scope::Headers); break;
      // A repeated proxy object adds to the one before, as a repeated headers object does.
      case Slot::Proxy:
        if (!cfg_.Proxy) cfg_.Proxy.emplace();
        members(Scope::Proxy);
        break;
      default:
        mismatch(slot, Token::ObjectStart);
        r_.skipContainer();
        break;
    }
  }

  // The members of an object whose start was just read, up to its end.
  void members(Scope scope) {
    while (r_.next() == Token::Key) {
      Slot slot = keySlot(scope);
      value(slot, r_.next());
    }
  }

  // Reads the key just seen and says where its value goes.
  Slot keySlot(Scope scope) {
    if (scope == Scope::Headers) {
      r_.readString(headerName_);
      return Slot::HeaderValue;
    }
    if (!r_.readShortString(member_, kLongestMemberKey)) return Slot::Ignore;
    std::string folded = foldKey(member_);
    if (scope == Scope::Top) {
      if (folded == "html") return Slot::HTML;
      if (folded == "headers") return Slot::Headers;
      if (folded == "proxy") return Slot::Proxy;
      return Slot::Ignore;
    }
    ProxyConfig& p = *cfg_.Proxy;
    std::string* texts[] = {&p.Type, &p.Address, &p.Username, &p.Password};
    const char* names[] = {"type", "address", "username", "password"};
    for (int n = 0; n < 4; ++n)
      if (folded == names[n]) {
        proxyText_ = texts[n];
        return Slot::ProxyText;
      }
    return Slot::Ignore;
  }

  // A value of the wrong JSON type for its slot (anything goes where it is ignored).
  void mismatch(Slot slot, Token t) {
    if (slot == Slot::Ignore || !typeError_.empty()) return;
    std::string kind = kindOf(t);
    switch (slot) {
      case Slot::TopLevel: typeError_ = "cannot decode " + kind + " into the configuration object"; break;
      case Slot::Headers: typeError_ = "cannot decode " + kind + " into member \"" + member_ + "\" (an object of strings)"; break;
      case Slot::Proxy: typeError_ = "cannot decode " + kind + " into member \"" + member_ + "\" (an object)"; break;
      case Slot::HeaderValue: typeError_ = "cannot decode " + kind + " into the string value of header \"" + headerName_ + "\""; break;
      default: typeError_ = "cannot decode " + kind + " into string member \"" + member_ + "\""; break;
    }
  }

  Reader& r_;
  InputConfig& cfg_;
  std::string member_;      // the last member key read, as written
  std::string headerName_;  // the last header name read
  std::string* proxyText_ = nullptr;
  std::string typeError_;
};

platform::Status decode(std::string_view text, InputConfig& cfg) {
  Reader reader(text);
  ConfigDecoder decoder(reader, cfg);
  decoder.run();
  // The rest must be checked too: only white space may follow the value.
  Token t = reader.next();
  while (t != Token::End && t != Token::Error) t = reader.next();
  if (reader.failed()) {
    const auto& error = reader.error();
    auto at = platform::json::positionOf(text, error.offset);
    return platform::Error("syntax error at line " + std::to_string(at.line) + ", column " +
                           std::to_string(at.column) + ": " + error.description);
  }
  if (!decoder.typeError().empty()) return platform::Error(decoder.typeError());
  return {};
}

}  // namespace

platform::Result<InputConfig> readConfig(std::istream& in) {
  auto bytes = net::readLimited(in, net::kConfigLimit);
  if (!bytes.ok()) return platform::wrap("reading configuration", bytes.error());

  InputConfig cfg;
  if (platform::text::trimUnicodeSpace(*bytes).empty()) return cfg;
  if (platform::Status st = decode(*bytes, cfg); !st.ok()) return platform::wrap("invalid JSON configuration", st.error());
  if (static_cast<int64_t>(cfg.HTML.size()) > net::kPageLimit)
    return platform::Error("supplied HTML exceeds " + std::to_string(net::kPageLimit) + " bytes");
  return cfg;
}

}  // namespace app
