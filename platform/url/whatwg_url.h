// Request URLs as browsers send them: parsing and serialisation by the WHATWG URL
// Standard for the special schemes (http, https, ws, wss, ftp).
#pragma once

#include <string>
#include <string_view>

#include "platform/base/error.h"

namespace platform::url {

// The serialised URL: scheme and host in lower case, the host in its ASCII form (UTS #46)
// or a normalised IP address, the default port dropped, an empty path made "/", dot
// segments resolved, the percent-encode sets applied. A "%" not followed by two hex
// digits becomes "%25". Fails for a missing or invalid host, a bad port, or a scheme that
// is not special.
Result<std::string> whatwgSerialize(std::string_view input);

}  // namespace platform::url
