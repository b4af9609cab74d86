// Double-quoted literals with backslash escapes, as messages and diagnostics show texts.
#pragma once

#include <string>
#include <string_view>

namespace platform::encoding {

// The text in double quotes: '"' and '\' escaped, \a \b \f \n \r \t \v for those controls,
// other non-printable characters as \xHH (bytes below 0x20, 0x7F and each byte of an
// invalid UTF-8 sequence), \uHHHH or \UHHHHHHHH. Printable means a letter, mark, number,
// punctuation or symbol, or the ASCII space.
std::string quote(std::string_view s);

}  // namespace platform::encoding
