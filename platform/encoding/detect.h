// Statistical charset detection (ICU's detector) for page bytes whose declarations are
// not trusted.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/error.h"

namespace platform::encoding {

// The charset of page bytes: "UTF-8" for well-formed UTF-8 holding a multi-byte sequence,
// otherwise the name with the highest confidence ("UTF-8", "ISO-8859-1", "Shift_JIS",
// "UTF-16LE", ...). Markup is filtered out first when the input looks like markup; the
// single-byte statistics cover at most 8192 bytes, the UTF-8 validity check and the
// multi-byte ones the whole input. Fails with "Charset not detected." when no candidate
// matches. `validUTF8`, when given, receives whether the bytes are valid UTF-8
// (checked on the way), so that a caller decoding them as UTF-8 need not check again.
Result<std::string> detectCharset(std::string_view bytes, bool* validUTF8 = nullptr);

// ICU's detector alone, without detectCharset's rule for valid UTF-8 (kept for the tests
// that the two agree on plain ASCII and differ only where the rule decides).
Result<std::string> detectCharsetStatistically(std::string_view bytes);

// For valid UTF-8 without NUL bytes and with at most three multi-byte sequences: a shorter
// input to which ICU's recognisers give the same confidences, the multi-byte ones (which
// cannot win there) excepted; empty when none is shorter. detectCharset asks ICU about it.
std::string reducedDetectionInput(std::string_view bytes);

}  // namespace platform::encoding
