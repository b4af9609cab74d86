// Character encodings of the WHATWG Encoding Standard: label lookup and decoding to UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/error.h"

namespace platform::encoding {

// The name of the encoding a label stands for ("latin1" -> "windows-1252", "sjis" ->
// "Shift_JIS", "iso-2022-kr" -> "replacement"), or "" when the label is unknown. ASCII
// white space around the label and ASCII letter case are ignored.
std::string_view lookup(std::string_view label);

// True when `name` is an encoding name that decode accepts (the names lookup returns).
bool isKnownEncoding(std::string_view name);

// The encoding named by a byte-order mark at the start ("UTF-8", "UTF-16LE", "UTF-16BE"),
// or "" when there is none; `bomLength` receives the mark's length.
std::string_view sniffBOM(std::string_view bytes, size_t* bomLength = nullptr);

// The Encoding Standard's "decode": a byte-order mark overrides the given encoding and is
// removed, then the bytes are decoded with the encoding (a name as lookup returns it).
// Malformed and unmapped sequences become U+FFFD; the result is always valid UTF-8.
// Fails only for an unknown encoding name.
Result<std::string> decode(std::string_view bytes, std::string_view encodingName);

// Decodes with exactly the named encoding: no byte-order mark is sniffed or removed.
Result<std::string> decodeWithoutBOM(std::string_view bytes, std::string_view encodingName);

}  // namespace platform::encoding
