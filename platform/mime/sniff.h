// Content sniffing: the WHATWG MIME Sniffing Standard's rules for identifying an unknown
// MIME type (scriptable types included), on the resource header (the first 512 bytes).
#pragma once

#include <string>
#include <string_view>

namespace platform::mime {

constexpr size_t kSniffLength = 512;

// The MIME type essence for the data: "image/png", "text/html", "text/plain",
// "application/octet-stream", ...
std::string sniffContentType(std::string_view data);

}  // namespace platform::mime
