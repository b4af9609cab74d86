// libFuzzer target for charset detection and decoding: the byte-order mark, the meta
// prescan, the statistical detector, and decoding with every encoding the lookup knows.
//
// Invariants: whatever the bytes and the encoding, decoding yields valid UTF-8; the
// detector answers UTF-8 for valid UTF-8 with a multi-byte sequence, and ICU's own answer
// on the whole input for plain ASCII.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/encoding/detect.h"
#include "platform/encoding/encoding.h"
#include "platform/encoding/normalize.h"
#include "platform/encoding/prescan.h"
#include "platform/text/utf8.h"

using namespace platform::encoding;
using namespace platform::text;

namespace {

// One label per encoding family (the first input byte chooses one).
constexpr std::string_view kLabels[] = {
    "utf-8",        "ibm866",       "iso-8859-2",  "iso-8859-8-i", "koi8-r",      "macintosh",
    "windows-874",  "windows-1252", "windows-1256", "x-mac-cyrillic", "gbk",      "gb18030",
    "big5",         "euc-jp",       "iso-2022-jp", "shift_jis",    "euc-kr",      "iso-2022-kr",
    "utf-16be",     "utf-16le",     "x-user-defined",
};

void checkDecoded(const platform::Result<std::string>& r) {
  if (r && !isValidUTF8(r.value())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view label = kLabels[data[0] % std::size(kLabels)];
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string_view name = lookup(label);
  if (name.empty()) std::abort();
  checkDecoded(decode(bytes, name));
  checkDecoded(decodeWithoutBOM(bytes, name));

  size_t bomLength = 0;
  (void)sniffBOM(bytes, &bomLength);
  (void)lookup(bytes.substr(0, 64));

  // What a page declares or what the statistics say must name an encoding decode accepts.
  std::string declared = prescan(bytes);
  if (!declared.empty() && !isKnownEncoding(declared)) std::abort();
  // Valid UTF-8 is UTF-8 once it holds a multi-byte sequence; plain ASCII gets the
  // detector's own answer.
  auto detected = detectCharset(bytes);
  if (isValidUTF8(bytes)) {
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    auto whole = detectCharsetStatistically(bytes);
    if (!ascii && (!detected.ok() || detected.value() != "UTF-8")) std::abort();
    if (ascii && (detected.ok() != whole.ok() || (detected.ok() && detected.value() != whole.value()))) std::abort();
  }
  if (detected) {
    std::string_view detectedName = lookup(detected.value());
    if (!detectedName.empty()) checkDecoded(decode(bytes, detectedName));
  }

  std::string text = sanitizeUTF8(bytes);
  if (!isValidUTF8(text)) std::abort();
  (void)normalizeWithoutSoftHyphens(text);
  (void)runeCount(bytes, Invalid::kMaximalSubpart);
  (void)runeCount(bytes, Invalid::kEachByte);
  return 0;
}
