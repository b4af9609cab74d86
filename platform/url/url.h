// URLs by RFC 3986: reference parsing that accepts what browsers accept, request-URI
// parsing, resolution by section 5, host and port splitting, serialisation that
// percent-encodes what must be.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/error.h"

namespace platform::url {

struct URL {
  std::string scheme;    // lower case
  std::string opaque;    // the part after "scheme:" when it does not begin with "/" (e.g. mailto:x)
  bool hasUser = false;  // user information present (even empty)
  std::string username;  // decoded
  bool hasPassword = false;
  std::string password;  // decoded
  std::string host;      // host or host:port as in the authority (IPv6 in brackets), decoded
  bool omitHost = false;  // "scheme:/path" or "scheme:///path": an empty authority not to be written back
  std::string path;      // decoded path
  std::string rawPath;   // the path as written when its encoding differs from the default one
  bool forceQuery = false;  // a "?" with an empty query
  std::string rawQuery;     // the query as written, without "?"
  std::string fragment;     // decoded, without "#"
  std::string rawFragment;  // the fragment as written when its encoding differs from the default

  // Host without port and without IPv6 brackets.
  std::string hostname() const;
  // Port without ":" ("" when none).
  std::string port() const;
  bool isAbs() const { return !scheme.empty(); }
  // The serialised form (user information, host, escaped path, query, fragment).
  std::string toString() const;
  // The serialised form with the password (if any) shown as "xxxxx".
  std::string redacted() const;
  // The escaped path ("/" when empty) with "?query" when present.
  std::string requestURI() const;
  // The path as it is written in the serialised form.
  std::string escapedPath() const;
};

// Parses a URL reference (absolute or relative, with an optional "#fragment").
Result<URL> parse(std::string_view text);
// Parses in request-URI form: an absolute URL, or a path beginning with "/"; no fragment.
Result<URL> parseRequestURI(std::string_view text);
// Resolves a reference against a base (RFC 3986 section 5.2, with dot-segment removal).
URL resolveReference(const URL& base, const URL& ref);
// Splits "host:port" (IPv6 host in brackets); false when the form is wrong.
bool splitHostPort(std::string_view hostport, std::string& host, std::string& port);

}  // namespace platform::url
