// The HTML Standard's prescan of a byte stream for a meta charset declaration.
#pragma once

#include <string>
#include <string_view>

namespace platform::encoding {

// Looks at the first 1024 bytes for <meta charset> or <meta http-equiv="content-type"
// content="...charset=...">; returns the encoding name (as lookup returns it; UTF-16
// declarations read as UTF-8, x-user-defined as windows-1252), or "" when none is found.
std::string prescan(std::string_view bytes);

// The charset named in a Content-Type-like text ("text/html; charset=x"), or "".
std::string extractCharsetFromMeta(std::string_view content);

}  // namespace platform::encoding
