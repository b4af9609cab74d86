// Host names to their ASCII form by UTS #46 (ICU), without any DNS length checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::url {

enum class IdnaProfile {
  // Origin comparison and cookies: non-transitional, STD3 rules, CheckHyphens,
  // CheckJoiners, the Bidi rule.
  Lookup,
  // The URL Standard's domain-to-ASCII: as Lookup but without STD3 rules and CheckHyphens.
  Whatwg,
};

// The ASCII (Punycode, lower-case) form of a host name, or nullopt when the conversion fails.
std::optional<std::string> toASCII(std::string_view host, IdnaProfile profile = IdnaProfile::Lookup);

}  // namespace platform::url
