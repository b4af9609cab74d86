#include "net/origin_policy.h"

#include <unordered_map>

#include "platform/text/ascii.h"
#include "platform/url/idna.h"

namespace net {

namespace {

using platform::text::equalsAsciiIgnoreCase;
using platform::text::lowerAscii;

// The host of an origin: its UTS #46 ASCII form, or the host as written when that fails.
std::string originHost(const platform::url::URL& u) {
  std::string host = u.hostname();
  if (auto ascii = platform::url::toASCII(host)) return lowerAscii(*ascii);
  return lowerAscii(host);
}

std::string originPort(const platform::url::URL& u) {
  std::string port = u.port();
  if (!port.empty()) return port;
  return equalsAsciiIgnoreCase(u.scheme, "https") ? "443" : "80";
}

// "scheme://host/" with the port only when it is not the scheme's default.
std::string serialisedOrigin(const platform::url::URL& u) {
  platform::url::URL origin;
  origin.scheme = u.scheme;
  std::string port = u.port();
  bool defaultPort = port.empty() || (equalsAsciiIgnoreCase(u.scheme, "https") ? port == "443" : port == "80");
  origin.host = defaultPort ? u.host.substr(0, u.host.size() - (port.empty() ? 0 : port.size() + 1)) : u.host;
  origin.path = "/";
  return origin.toString();
}

}  // namespace

bool sameOrigin(const platform::url::URL& a, const platform::url::URL& b) {
  return equalsAsciiIgnoreCase(a.scheme, b.scheme) && originHost(a) == originHost(b) && originPort(a) == originPort(b);
}

bool sameOrigin(std::string_view a, std::string_view b) {
  auto ua = platform::url::parse(a);
  auto ub = platform::url::parse(b);
  return ua.ok() && ub.ok() && sameOrigin(ua.value(), ub.value());
}

bool publicHeader(std::string_view name) {
  std::string c = canonicalHeaderName(name);
  return c == "Accept" || c == "Accept-Language" || c == "User-Agent";
}

void applyHeaders(HttpRequest& req, const std::map<std::string, std::string>& configured,
                  const std::string& pageURL) {
  req.headers.set("User-Agent", kBrowserIdentity);
  bool same = sameOrigin(req.url, pageURL);
  // One value per canonical name first, so that names written in several letter cases do
  // not make each set scan the request's headers again.
  std::unordered_map<std::string, const std::string*> chosen;
  for (const auto& [name, value] : configured) {
    if (equalsAsciiIgnoreCase(name, "Cookie")) continue;  // configured cookies travel through the jar
    if (same || publicHeader(name)) chosen[canonicalHeaderName(name)] = &value;
  }
  for (const auto& [name, value] : chosen) req.headers.set(name, *value);
}

RedirectPolicy::RedirectPolicy(const std::map<std::string, std::string>& configured, std::string pageURL)
    : pageURL_(std::move(pageURL)) {
  confined_.reserve(configured.size() + 2);  // one table, never rehashed: configurations hold up to ~900 000 headers
  for (const auto& entry : configured) {
    std::string name = canonicalHeaderName(entry.first);
    if (!publicHeader(name)) confined_.insert(lowerAscii(name));
  }
  confined_.insert("authorization");
  confined_.insert("cookie");
}

platform::Status RedirectPolicy::check(HttpRequest& next, size_t requestsMade) const {
  if (requestsMade >= static_cast<size_t>(kMaxRequestsPerChain)) return platform::Error("stopped after 10 redirects");
  if (sameOrigin(next.url, pageURL_)) return {};
  next.headers.delAll(confined_);
  return {};
}

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string redirectMethod(int status, const std::string& method) {
  if ((status == 301 || status == 302 || status == 303) && method != "GET" && method != "HEAD") return "GET";
  return method;
}

bool copyCredentialsOnRedirect(const platform::url::URL& initial, const platform::url::URL& dest) {
  std::string parent = originHost(initial);
  std::string sub = originHost(dest);
  if (sub == parent) return true;
  // An IPv6 literal has no subdomains.
  if (sub.find_first_of(":%") != std::string::npos) return false;
  return sub.size() > parent.size() + 1 && sub.compare(sub.size() - parent.size(), parent.size(), parent) == 0 &&
         sub[sub.size() - parent.size() - 1] == '.';
}

std::string refererForURL(const platform::url::URL& last, const platform::url::URL& next,
                          const std::string& explicitReferer) {
  if (equalsAsciiIgnoreCase(last.scheme, "https") && equalsAsciiIgnoreCase(next.scheme, "http")) return "";
  if (!explicitReferer.empty()) return explicitReferer;
  // Another origin learns where the request came from, not what was asked there: the path
  // and query of a page URL can carry tokens.
  if (!sameOrigin(last, next)) return serialisedOrigin(last);
  platform::url::URL ref = last;
  ref.hasUser = false;
  ref.username.clear();
  ref.hasPassword = false;
  ref.password.clear();
  ref.fragment.clear();
  ref.rawFragment.clear();
  return ref.toString();
}

}  // namespace net
