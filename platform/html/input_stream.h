// Input preprocessing for the HTML tokenizer: CR LF and lone CR become LF, and invalid
// UTF-8 becomes U+FFFD (one per maximal subpart, as the Encoding Standard's decoder does).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::html {

// What the caller knows of a text: a decoder's output is valid UTF-8 already, and checking
// it again would read every byte of the page once more for nothing.
enum class InputText : uint8_t { Unchecked, ValidUTF8 };

// Returns a view of the preprocessed text: `input` itself when it needs no change,
// otherwise `storage` filled with the cleaned copy. Text said to be valid UTF-8 is only
// searched for CR.
std::string_view preprocessInput(std::string_view input, std::string& storage,
                                 InputText kind = InputText::Unchecked);

}  // namespace platform::html
