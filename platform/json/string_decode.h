// Decoding the body of a JSON string, leniently: invalid UTF-8 becomes U+FFFD (one per
// maximal invalid subpart) and a \u escape of a lone surrogate becomes U+FFFD, unless the target asks for it to be an error. Everything
// else follows RFC 8259.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/syntax_error.h"

namespace platform::json {

// Where a decoded string goes: nowhere (the string is only checked), or appended to `out`
// until it would exceed `limit` bytes; then `overflowed` is set and the rest is only checked.
struct StringTarget {
  std::string* out = nullptr;
  size_t limit = SIZE_MAX;
  bool overflowed = false;
  bool loneSurrogateIsError = false;
};

// Reads the string whose body starts at text[pos] (just after the opening quote). On success
// `pos` is just after the closing quote; on a syntax error `error` says where and why.
bool decodeString(std::string_view text, size_t& pos, StringTarget& target, SyntaxError& error);

}  // namespace platform::json
