/*
 * Checks a Content-Type value against RFC 2045 syntax and returns only its type and subtype in
 * lower case. A Cursor walks the text once; the type, the '/' and the subtype must be adjacent,
 * and the parameters after them are checked but not kept.
 */
#include "platform/mime/media_type.h"

#include <cstring>

#include "platform/text/ascii.h"
#include "platform/text/space.h"

namespace platform::mime {

namespace {

// RFC 2045 token: US-ASCII without space, controls and the tspecials.
bool isTokenChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;
  return std::strchr("()<>@,;:\\\"/[]?=", c) == nullptr;
}

class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  bool done() const { return i_ >= s_.size(); }
  // Precondition: not done().
  char peek() const { return s_[i_]; }
  void skipSpace() {
    while (!done() && text::isHttpTabOrSpace(peek())) ++i_;
  }
  bool consume(char c) {
    if (done() || peek() != c) return false;
    ++i_;
    return true;
  }
  std::string_view token() {
    size_t start = i_;
    while (!done() && isTokenChar(peek())) ++i_;
    return s_.substr(start, i_ - start);
  }
  // A quoted-string: '"' *(qtext / quoted-pair) '"'.
  bool quotedString() {
    if (!consume('"')) return false;
    while (!done()) {
      char c = s_[i_++];
      if (c == '"') return true;
      // A raw carriage return or a non-ASCII byte rejects the string; an escaped quote does not
      // end it because the byte after the backslash is skipped.
      if (c == '\r' || static_cast<unsigned char>(c) >= 0x80) return false;
      if (c == '\\') {
        if (done() || static_cast<unsigned char>(s_[i_]) >= 0x80) return false;
        ++i_;
      }
    }
    return false;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

Error invalid() { return Error("mime: invalid media type"); }

// *( ";" attribute "=" value ); empty parameters (";;", a trailing ";") are tolerated.
bool parameters(Cursor& c) {
  for (;;) {
    c.skipSpace();
    if (c.done()) return true;
    if (!c.consume(';')) return false;
    c.skipSpace();
    // After a ';' an empty parameter (another ';' or the end) is skipped, so "a/b;;" and "a/b; "
    // pass.
    if (c.done() || c.peek() == ';') continue;
    if (c.token().empty()) return false;
    c.skipSpace();
    if (!c.consume('=')) return false;
    c.skipSpace();
    // The value is a quoted-string or a token; either way the next pass of the loop then requires
    // ';' or the end.
    if (!c.done() && c.peek() == '"') {
      if (!c.quotedString()) return false;
    } else if (c.token().empty()) {
      return false;
    }
  }
}

}  // namespace

Result<std::string> parseMediaType(std::string_view value) {
  Cursor c(value);
  c.skipSpace();
  std::string_view type = c.token();
  if (type.empty() || !c.consume('/')) return invalid();
  std::string_view subtype = c.token();
  if (subtype.empty() || !parameters(c)) return invalid();
  std::string out;
  out.reserve(type.size() + 1 + subtype.size());
  out.append(type).append("/").append(subtype);
  // Example: " Text/HTML ; charset=utf-8" yields "text/html".
  text::lowerAsciiInPlace(out);
  return out;
}

}  // namespace platform::mime
