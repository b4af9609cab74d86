// Input preprocessing for the HTML tokenizer: CR LF and lone CR become LF, and invalid
// UTF-8 becomes U+FFFD (one per maximal subpart, as the Encoding Standard's decoder does).
#pragma once

#include <string>
#include <string_view>

namespace platform::html {

// Returns a view of the preprocessed text: `input` itself when it needs no change,
// otherwise `storage` filled with the cleaned copy.
std::string_view preprocessInput(std::string_view input, std::string& storage);

}  // namespace platform::html
