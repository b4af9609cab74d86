// The public suffix list ("com", "co.uk", "github.io"), for the cookie store's domain rule.
//
// libpsl, and through it libidn2 and libunistring, would be mapped and relocated at every
// start if linked; they held most of the dynamic loader's symbol work, yet only a
// Set-Cookie with a Domain attribute ever asks the list. The library is therefore loaded
// on the first question, as libcurl is (net/curl_lazy.h).
#pragma once

#include <string>

namespace net {

// True when `domain` (lower-case ASCII, no trailing dot) is a public suffix. When the
// library or its list cannot be loaded, every domain counts as one, so that a cookie stays
// with the host that set it rather than widening to a domain nobody could check.
bool isPublicSuffix(const std::string& domain);

}  // namespace net
