// Input preprocessing for the HTML tokenizer: CR LF and lone CR become LF, and invalid
// UTF-8 becomes U+FFFD (one per maximal subpart, as the Encoding Standard's decoder does).
#pragma once

#include <string>
#include <string_view>

namespace platform::html {

// Returns a view of the preprocessed text: `input` itself when it needs no change,
// otherwise `storage` filled with the cleaned copy.
std::string_view preprocessInput(std::string_view input, std::string& storage);

// Length of the valid UTF-8 sequence at the start of `s` (1-4), or 0 when the bytes
// there are not valid; `bad` then receives the length of the maximal subpart (>= 1).
size_t utf8SequenceLength(std::string_view s, size_t& bad);

}  // namespace platform::html
