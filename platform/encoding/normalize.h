// Unicode normalisation of decoded page text.
#pragma once

#include <string>
#include <string_view>

namespace platform::encoding {

// NFD, then every U+00AD SOFT HYPHEN removed, then NFC: characters on both sides of a
// removed soft hyphen may compose. The input must be valid UTF-8.
std::string normalizeWithoutSoftHyphens(std::string_view utf8);
// The same, handing the text back without a copy when there is nothing to change.
std::string normalizeWithoutSoftHyphens(std::string&& utf8);

// Whether valid UTF-8 text is in NFC (ICU's answer for the whole text, asking ICU only
// about the stretches that hold code points from U+0300 on).
bool isNFC(std::string_view utf8);

}  // namespace platform::encoding
