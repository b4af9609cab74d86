// Media types as written in a Content-Type header (RFC 2045 syntax).
#pragma once

#include <string>
#include <string_view>

#include "platform/base/error.h"

namespace platform::mime {

// "type/subtype" in lower case, the parameters checked and dropped. Malformed input fails.
Result<std::string> parseMediaType(std::string_view value);

}  // namespace platform::mime
