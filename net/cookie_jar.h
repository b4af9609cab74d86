// Cookies by RFC 6265: Set-Cookie and Cookie header parsing, a store that consults the
// public suffix list, and the two-store jar that keeps configured cookies on the page origin.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/url/url.h"

namespace net {

struct Cookie {
  std::string name;
  std::string value;
  std::string path;    // "" when the attribute is absent
  std::string domain;  // "" when the attribute is absent
  // Expiry: maxAge > 0 seconds from now; maxAge < 0 deletes; 0 means no Max-Age attribute.
  int64_t maxAge = 0;
  bool hasExpires = false;
  std::chrono::system_clock::time_point expires{};
  bool secure = false;
  bool httpOnly = false;
};

// One Set-Cookie header value; nullopt-like (empty name) results are dropped by the caller.
bool parseSetCookie(std::string_view line, Cookie& out);
// A Cookie request header: "a=1; b=2". Invalid parts are dropped.
std::vector<Cookie> parseCookieHeader(std::string_view header);

// What every jar answers: which cookies go with a request, and where a response's go.
class CookieJar {
 public:
  virtual ~CookieJar() = default;
  virtual std::vector<std::pair<std::string, std::string>> cookies(const platform::url::URL& u) = 0;
  virtual void setCookies(const platform::url::URL& u, const std::vector<Cookie>& cookies) = 0;
};

// An RFC 6265 store: Domain attributes naming a public suffix are refused (taken as a
// host-only cookie when equal to the host); matching by domain, path, Secure and expiry.
class CookieStore : public CookieJar {
 public:
  std::vector<std::pair<std::string, std::string>> cookies(const platform::url::URL& u) override;
  void setCookies(const platform::url::URL& u, const std::vector<Cookie>& cookies) override;
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name, value, domain, path;
    bool hostOnly = false, secure = false, persistent = false;
    std::chrono::system_clock::time_point expires{};
    uint64_t seq = 0;  // creation order
  };
  // Keyed by (domain, path, name): a cookie replaces the one with the same key.
  std::map<std::tuple<std::string, std::string, std::string>, Entry> entries_;
  uint64_t nextSeq_ = 0;
};

// The jar of a run with configured cookies: those stay with the page origin.
class OriginCookieJar : public CookieJar {
 public:
  OriginCookieJar(std::unique_ptr<CookieStore> configured, platform::url::URL origin)
      : configured_(std::move(configured)), origin_(std::move(origin)) {}
  std::vector<std::pair<std::string, std::string>> cookies(const platform::url::URL& u) override;
  void setCookies(const platform::url::URL& u, const std::vector<Cookie>& cookies) override;

 private:
  CookieStore general_;
  std::unique_ptr<CookieStore> configured_;
  platform::url::URL origin_;
};

// The client's jar: an OriginCookieJar when the configured headers carry cookies, else a
// plain store.
std::unique_ptr<CookieJar> originCookieJar(const std::map<std::string, std::string>& configured,
                                           const std::string& pageURL);

// "name=value; name2=value2" for a Cookie request header.
std::string cookieHeaderValue(const std::vector<std::pair<std::string, std::string>>& cookies);

}  // namespace net
