// Standard Base64 (RFC 4648 alphabet, with padding, no line breaks).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::base64 {

// Length of the encoding of n bytes.
constexpr size_t encodedLength(size_t n) { return (n + 2) / 3 * 4; }

// Appends the encoding of `data` to `out` (one allocation at most).
void appendEncoded(std::string& out, std::string_view data);

std::string encode(std::string_view data);

}  // namespace platform::base64
