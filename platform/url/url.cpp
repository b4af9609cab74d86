// A lenient RFC 3986 URL layer. Parsing accepts what browsers accept (spaces, non-ASCII
// bytes, brackets in paths) and rejects only what cannot be given a meaning: control
// characters, malformed percent escapes, bad ports and bad user information. Decoded
// components are kept beside the original spelling of path and fragment, so that a
// round trip through toString() does not change valid escapes such as "%2F".
#include "platform/url/url.h"

#include <cstdint>

#include "platform/text/ascii.h"

namespace platform::url {
namespace {

// Which component a byte is escaped or unescaped for: each allows a different set of
// characters to stand bare.
enum class Mode { Path, Host, Zone, UserPassword, Query, Fragment };

bool isAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned char unhex(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool shouldEscape(unsigned char c, Mode mode) {
  if (isAlnum(c)) return false;
  if (mode == Mode::Host || mode == Mode::Zone) {
    // Sub-delimiters are part of a registered name; ":" and brackets belong to our
    // host:port and IPv6 forms. "<", ">" and '"' stay bare because a host may never
    // use escapes for ASCII bytes, so escaping them would make the result unparsable.
    switch (c) {
      case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
      case ',': case ';': case '=': case ':': case '[': case ']': case '<': case '>':
      case '"':
        return false;
      default:
        break;
    }
  }
  switch (c) {
    case '-': case '_': case '.': case '~':
      return false;
    case '$': case '&': case '+': case ',': case '/': case ':': case ';': case '=':
    case '?': case '@':
      switch (mode) {
        case Mode::Path:
          // The path is handled as a whole, so only "?" would change its meaning.
          return c == '?';
        case Mode::UserPassword:
          return c == '@' || c == '/' || c == '?' || c == ':';
        case Mode::Query:
          return true;
        case Mode::Fragment:
          return false;
        default:
          break;
      }
      break;
    default:
      break;
  }
  if (mode == Mode::Fragment) {
    switch (c) {
      case '!': case '(': case ')': case '*':
        return false;
      default:
        break;
    }
  }
  return true;
}

std::string escape(std::string_view s, Mode mode) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (shouldEscape(c, mode)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// "//" not followed by a third "/" starts an authority ("///x" is a path with an empty
// authority omitted).
bool beginsAuthority(std::string_view rest) {
  return rest.size() >= 2 && rest[0] == '/' && rest[1] == '/' && !(rest.size() >= 3 && rest[2] == '/');
}

Error escapeError(std::string_view s, size_t at) {
  return Error("invalid URL escape \"" + std::string(s.substr(at, 3)) + "\"");
}

// Decodes percent escapes; fails on a malformed escape, and for hosts on escapes of
// ASCII bytes and on bytes that may not stand in a host.
Result<std::string> unescape(std::string_view s, Mode mode) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return escapeError(s, i);
      unsigned char v = static_cast<unsigned char>(unhex(s[i + 1]) << 4 | unhex(s[i + 2]));
      bool isPct25 = s.substr(i, 3) == "%25";
      // In a host only non-ASCII bytes may be escaped, and "%25" in an IPv6 zone.
      if (mode == Mode::Host && unhex(s[i + 1]) < 8 && !isPct25) return escapeError(s, i);
      if (mode == Mode::Zone && !isPct25 && v != ' ' && shouldEscape(v, Mode::Host)) {
        return escapeError(s, i);
      }
      out.push_back(static_cast<char>(v));
      i += 3;
      continue;
    }
    if ((mode == Mode::Host || mode == Mode::Zone) && c < 0x80 && shouldEscape(c, mode)) {
      return Error("invalid character \"" + std::string(1, static_cast<char>(c)) + "\" in host name");
    }
    out.push_back(static_cast<char>(c));
    ++i;
  }
  return out;
}

// True when s, as written, can stand in a URL for the mode without further escaping.
bool validEncoded(std::string_view s, Mode mode) {
  for (unsigned char c : s) {
    switch (c) {
      case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
      case ',': case ';': case '=': case ':': case '@': case '[': case ']': case '%':
        break;
      default:
        if (shouldEscape(c, mode)) return false;
    }
  }
  return true;
}

bool hasControlByte(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// ":digits" or nothing.
bool validOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (char c : port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool validUserinfo(std::string_view s) {
  for (unsigned char c : s) {
    if (isAlnum(c)) continue;
    switch (c) {
      case '-': case '.': case '_': case ':': case '~': case '!': case '$': case '&':
      case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
      case '%': case '@':
        continue;
      default:
        return false;
    }
  }
  return true;
}

// Splits a leading "scheme:"; the scheme is empty when the text has none.
Result<std::pair<std::string_view, std::string_view>> getScheme(std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) return std::pair{std::string_view(), raw};
      continue;
    }
    if (c == ':') {
      if (i == 0) return Error("missing protocol scheme");
      return std::pair{raw.substr(0, i), raw.substr(i + 1)};
    }
    // Any other character means there was no scheme: a relative reference.
    return std::pair{std::string_view(), raw};
  }
  return std::pair{std::string_view(), raw};
}

Result<std::string> parseHost(std::string_view host) {
  if (!host.empty() && host[0] == '[') {
    size_t close = host.rfind(']');
    if (close == std::string_view::npos) return Error("missing ']' in host");
    std::string_view colonPort = host.substr(close + 1);
    if (!validOptionalPort(colonPort)) {
      return Error("invalid port \"" + std::string(colonPort) + "\" after host");
    }
    // An IPv6 zone identifier is introduced by "%25" and may hold other bytes.
    size_t zone = host.substr(0, close).find("%25");
    if (zone != std::string_view::npos) {
      auto h1 = unescape(host.substr(0, zone), Mode::Host);
      if (!h1) return h1.error();
      auto h2 = unescape(host.substr(zone, close - zone), Mode::Zone);
      if (!h2) return h2.error();
      auto h3 = unescape(host.substr(close), Mode::Host);
      if (!h3) return h3.error();
      return *h1 + *h2 + *h3;
    }
  } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    std::string_view colonPort = host.substr(colon);
    if (!validOptionalPort(colonPort)) {
      return Error("invalid port \"" + std::string(colonPort) + "\" after host");
    }
  }
  return unescape(host, Mode::Host);
}

Status parseAuthority(std::string_view authority, URL& u) {
  size_t at = authority.rfind('@');
  auto host = parseHost(at == std::string_view::npos ? authority : authority.substr(at + 1));
  if (!host) return host.error();
  u.host = std::move(*host);
  if (at == std::string_view::npos) return Status::Ok();

  std::string_view userinfo = authority.substr(0, at);
  if (!validUserinfo(userinfo)) return Error("invalid userinfo");
  u.hasUser = true;
  size_t colon = userinfo.find(':');
  auto name = unescape(userinfo.substr(0, colon), Mode::UserPassword);
  if (!name) return name.error();
  u.username = std::move(*name);
  if (colon != std::string_view::npos) {
    auto pass = unescape(userinfo.substr(colon + 1), Mode::UserPassword);
    if (!pass) return pass.error();
    u.hasPassword = true;
    u.password = std::move(*pass);
  }
  return Status::Ok();
}

// Sets the decoded path, keeping the spelling as written when it differs from the default.
Status setPath(URL& u, std::string_view p) {
  auto path = unescape(p, Mode::Path);
  if (!path) return path.error();
  u.path = std::move(*path);
  u.rawPath = escape(u.path, Mode::Path) == p ? std::string() : std::string(p);
  return Status::Ok();
}

Status setFragment(URL& u, std::string_view f) {
  auto frag = unescape(f, Mode::Fragment);
  if (!frag) return frag.error();
  u.fragment = std::move(*frag);
  u.rawFragment = escape(u.fragment, Mode::Fragment) == f ? std::string() : std::string(f);
  return Status::Ok();
}

// The reference without its fragment; viaRequest selects the request-URI form.
Result<URL> parseWithoutFragment(std::string_view raw, bool viaRequest) {
  if (hasControlByte(raw)) return Error("invalid control character in URL");
  if (raw.empty() && viaRequest) return Error("empty url");
  URL u;
  if (raw == "*") {
    u.path = "*";
    return u;
  }
  auto split = getScheme(raw);
  if (!split) return split.error();
  auto [scheme, rest] = *split;
  u.scheme.reserve(scheme.size());
  for (char c : scheme) u.scheme.push_back(text::lowerAscii(c));

  // A lone trailing "?" is remembered so that it survives serialisation.
  size_t q = rest.find('?');
  if (q != std::string_view::npos && q + 1 == rest.size()) {
    u.forceQuery = true;
    rest = rest.substr(0, q);
  } else if (q != std::string_view::npos) {
    u.rawQuery = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }

  if (rest.empty() || rest[0] != '/') {
    if (!u.scheme.empty()) {
      // A rootless path after a scheme ("mailto:x") is opaque.
      u.opaque = std::string(rest);
      return u;
    }
    if (viaRequest) return Error("invalid URI for request");
    // Without a scheme, a colon in the first segment would read as a scheme.
    std::string_view segment = rest.substr(0, rest.find('/'));
    if (segment.find(':') != std::string_view::npos) {
      return Error("first path segment in URL cannot contain colon");
    }
  }

  if ((!u.scheme.empty() || !viaRequest) && beginsAuthority(rest)) {
    std::string_view authority = rest.substr(2);
    size_t slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, slash);
    if (Status st = parseAuthority(authority, u); !st) return st.error();
  } else if (!u.scheme.empty() && !rest.empty() && rest[0] == '/') {
    u.omitHost = true;
  }
  if (Status st = setPath(u, rest); !st) return st.error();
  return u;
}

Error parseError(std::string_view text, const Error& cause) {
  std::string msg = "parse \"";
  for (char c : text) {
    if (c == '"' || c == '\\') msg.push_back('\\');
    msg.push_back(c);
  }
  msg.append("\": ").append(cause.message);
  return Error(std::move(msg));
}

// Removes "." and ".." segments from the merged path; the result always begins with "/".
// Works in place on one buffer so hostile chains of ".." stay linear.
std::string resolvePath(std::string_view base, std::string_view ref) {
  std::string full;
  if (ref.empty()) {
    full = base;
  } else if (ref[0] != '/') {
    size_t slash = base.rfind('/');
    full.assign(base.substr(0, slash == std::string_view::npos ? 0 : slash + 1)).append(ref);
  } else {
    full = ref;
  }
  if (full.empty()) return std::string();

  std::string dst = "/";
  bool first = true;
  std::string_view remaining = full;
  std::string_view elem;
  bool found = true;
  while (found) {
    size_t slash = remaining.find('/');
    found = slash != std::string_view::npos;
    elem = remaining.substr(0, slash);
    remaining = found ? remaining.substr(slash + 1) : std::string_view();
    if (elem == ".") {
      first = false;
      continue;
    }
    if (elem == "..") {
      // Drop the last written segment (the leading "/" stays).
      size_t index = dst.rfind('/');
      if (index == 0) {
        dst.resize(1);
        first = true;
      } else {
        dst.resize(index);
      }
      continue;
    }
    if (!first) dst.push_back('/');
    dst.append(elem);
    first = false;
  }
  if (elem == "." || elem == "..") dst.push_back('/');
  // The leading "/" was written up front; an absolute merged path brings its own.
  if (dst.size() > 1 && dst[1] == '/') dst.erase(0, 1);
  return dst;
}

}  // namespace

std::string URL::hostname() const {
  std::string_view hp = host;
  size_t colon = hp.rfind(':');
  if (colon != std::string_view::npos && validOptionalPort(hp.substr(colon))) hp = hp.substr(0, colon);
  if (hp.size() >= 2 && hp.front() == '[' && hp.back() == ']') hp = hp.substr(1, hp.size() - 2);
  return std::string(hp);
}

std::string URL::port() const {
  std::string_view hp = host;
  size_t colon = hp.rfind(':');
  if (colon != std::string_view::npos && validOptionalPort(hp.substr(colon))) {
    return std::string(hp.substr(colon + 1));
  }
  return std::string();
}

std::string URL::escapedPath() const {
  if (!rawPath.empty() && validEncoded(rawPath, Mode::Path)) {
    auto p = unescape(rawPath, Mode::Path);
    if (p && *p == path) return rawPath;
  }
  if (path == "*") return "*";
  return escape(path, Mode::Path);
}

namespace {

std::string escapedFragment(const URL& u) {
  if (!u.rawFragment.empty() && validEncoded(u.rawFragment, Mode::Fragment)) {
    auto f = unescape(u.rawFragment, Mode::Fragment);
    if (f && *f == u.fragment) return u.rawFragment;
  }
  return escape(u.fragment, Mode::Fragment);
}

std::string serialise(const URL& u, bool redactPassword) {
  std::string out;
  if (!u.scheme.empty()) out.append(u.scheme).push_back(':');
  if (!u.opaque.empty()) {
    out.append(u.opaque);
  } else {
    bool wroteAuthority = false;
    if (!u.scheme.empty() || !u.host.empty() || u.hasUser) {
      bool omit = u.omitHost && u.host.empty() && !u.hasUser;
      if (!omit) {
        if (!u.host.empty() || !u.path.empty() || u.hasUser) {
          out.append("//");
          wroteAuthority = true;
        }
        if (u.hasUser) {
          out.append(escape(u.username, Mode::UserPassword));
          if (u.hasPassword) {
            out.push_back(':');
            out.append(redactPassword ? std::string("xxxxx") : escape(u.password, Mode::UserPassword));
          }
          out.push_back('@');
        }
        if (!u.host.empty()) out.append(escape(u.host, Mode::Host));
      }
    }
    std::string path = u.escapedPath();
    if (!path.empty() && path[0] != '/' && !u.host.empty()) out.push_back('/');
    // Without an authority, a path that begins like one would read back as one ("%2F/x"
    // decodes to "//x"): "/." keeps it a path with the same segments.
    if (!wroteAuthority && beginsAuthority(path)) out.append("/.");
    if (out.empty()) {
      // A colon in the first segment of a relative path would read as a scheme.
      std::string_view segment = std::string_view(path).substr(0, path.find('/'));
      if (segment.find(':') != std::string_view::npos) out.append("./");
    }
    out.append(path);
  }
  if (u.forceQuery || !u.rawQuery.empty()) out.append("?").append(u.rawQuery);
  if (!u.fragment.empty()) out.append("#").append(escapedFragment(u));
  return out;
}

}  // namespace

std::string URL::toString() const { return serialise(*this, false); }

std::string URL::redacted() const { return serialise(*this, hasPassword); }

std::string URL::requestURI() const {
  std::string result = opaque;
  if (result.empty()) {
    result = escapedPath();
    if (result.empty()) result = "/";
  } else if (result.rfind("//", 0) == 0) {
    result = scheme + ":" + result;
  }
  if (forceQuery || !rawQuery.empty()) result.append("?").append(rawQuery);
  return result;
}

Result<URL> parse(std::string_view text) {
  size_t hash = text.find('#');
  auto u = parseWithoutFragment(text.substr(0, hash), false);
  if (!u) return parseError(text, u.error());
  if (hash != std::string_view::npos && hash + 1 < text.size()) {
    if (Status st = setFragment(*u, text.substr(hash + 1)); !st) return parseError(text, st.error());
  }
  return u;
}

Result<URL> parseRequestURI(std::string_view text) {
  auto u = parseWithoutFragment(text, true);
  if (!u) return parseError(text, u.error());
  return u;
}

URL resolveReference(const URL& base, const URL& ref) {
  URL url = ref;
  if (ref.scheme.empty()) url.scheme = base.scheme;
  if (!ref.scheme.empty() || !ref.host.empty() || ref.hasUser) {
    // An absolute URI or a network-path reference: only its own dot segments go.
    (void)setPath(url, resolvePath(ref.escapedPath(), ""));
    return url;
  }
  if (!ref.opaque.empty()) {
    url.hasUser = url.hasPassword = false;
    url.username.clear();
    url.password.clear();
    url.host.clear();
    url.path.clear();
    url.rawPath.clear();
    return url;
  }
  if (ref.path.empty() && !ref.forceQuery && ref.rawQuery.empty()) {
    url.rawQuery = base.rawQuery;
    url.forceQuery = base.forceQuery;
    if (ref.fragment.empty()) {
      url.fragment = base.fragment;
      url.rawFragment = base.rawFragment;
    }
  }
  if (ref.path.empty() && !base.opaque.empty()) {
    url.opaque = base.opaque;
    url.hasUser = url.hasPassword = false;
    url.username.clear();
    url.password.clear();
    url.host.clear();
    url.path.clear();
    url.rawPath.clear();
    return url;
  }
  // An absolute-path or relative-path reference takes the base's authority.
  url.host = base.host;
  url.omitHost = base.omitHost;
  url.hasUser = base.hasUser;
  url.username = base.username;
  url.hasPassword = base.hasPassword;
  url.password = base.password;
  (void)setPath(url, resolvePath(base.escapedPath(), ref.escapedPath()));
  return url;
}

bool splitHostPort(std::string_view hostport, std::string& host, std::string& port) {
  size_t i = hostport.rfind(':');
  if (i == std::string_view::npos) return false;  // missing port
  size_t j = 0, k = 0;
  std::string_view h;
  if (hostport[0] == '[') {
    size_t end = hostport.find(']');
    if (end == std::string_view::npos) return false;
    // The closing bracket must stand right before the last colon.
    if (end + 1 != i) return false;
    h = hostport.substr(1, end - 1);
    j = 1;
    k = end + 1;
  } else {
    h = hostport.substr(0, i);
    if (h.find(':') != std::string_view::npos) return false;  // too many colons
  }
  if (hostport.substr(j).find('[') != std::string_view::npos) return false;
  if (hostport.substr(k).find(']') != std::string_view::npos) return false;
  host = std::string(h);
  port = std::string(hostport.substr(i + 1));
  return true;
}

}  // namespace platform::url
