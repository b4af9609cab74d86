// Transitional: app/ still names the Unicode trim here. Its home is platform/text/space.h;
// this header goes once app/ calls it there.
#pragma once

#include <string_view>

#include "platform/text/space.h"

namespace platform::encoding {

inline std::string_view trimSpace(std::string_view s) { return text::trimUnicodeSpace(s); }

}  // namespace platform::encoding
