// Which configured headers and cookies may reach which server: everything but the public
// headers stays with the page origin (the command-line URL), on first requests and on
// redirect hops alike.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "net/cookie_jar.h"
#include "net/http_client.h"
#include "platform/base/error.h"
#include "platform/url/url.h"

namespace net {

// The User-Agent of every request unless one is configured.
inline constexpr const char* kBrowserIdentity =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0 Safari/537.36";

// Same scheme, same host (UTS #46 ASCII form, any letter case), same port (defaults filled in).
bool sameOrigin(const platform::url::URL& a, const platform::url::URL& b);
// The same on URL texts; a text that does not parse has no origin in common with anything.
bool sameOrigin(std::string_view a, std::string_view b);

// Accept, Accept-Language and User-Agent go to every server.
bool publicHeader(std::string_view name);

// Sets the browser identity, then the configured headers the request's URL may receive.
// Cookie is never set here: configured cookies travel through the jar.
void applyHeaders(HttpRequest& req, const std::map<std::string, std::string>& configured,
                  const std::string& pageURL);

// Runs before each redirect hop on the prepared next request, with the requests already
// made (first request first).
class RedirectPolicy {
 public:
  RedirectPolicy(const std::map<std::string, std::string>& configured, std::string pageURL);
  // "stopped after 10 redirects" once ten requests were made; cross-origin hops lose the
  // configured (non-public) headers, Authorization and Cookie.
  platform::Status check(HttpRequest& next, size_t requestsMade) const;

 private:
  std::string pageURL_;
  // What a hop to another origin loses: the configured names but the public ones, and
  // Authorization and Cookie (lower case).
  std::unordered_set<std::string> confined_;
};

inline constexpr int kMaxRequestsPerChain = 10;

// The hop rules of RFC 9110 our client follows (the policy above runs after them):
// a redirect status with a non-empty Location is followed.
bool isRedirectStatus(int status);
// Method of the next hop: 301/302/303 turn anything but HEAD into GET.
std::string redirectMethod(int status, const std::string& method);
// Whether a credential or cookie header of the first request may be copied to a hop: only
// to the first request's host or one of its subdomains.
bool copyCredentialsOnRedirect(const platform::url::URL& initial, const platform::url::URL& dest);
// Referer of a hop: "" when going from https to http; an explicit one kept; to another
// origin only the previous URL's origin ("https://example.org/"); else the previous URL
// without user information (and without fragment).
std::string refererForURL(const platform::url::URL& last, const platform::url::URL& next,
                          const std::string& explicitReferer);

}  // namespace net
