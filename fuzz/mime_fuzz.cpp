// libFuzzer target for media-type parsing and content sniffing.
//
// Invariants: a parsed media type is a lower-case "type/subtype" that parses to itself;
// sniffing looks at the first 512 bytes only and always names a type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/mime/media_type.h"
#include "platform/mime/sniff.h"

using namespace platform::mime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  auto type = parseMediaType(input);
  if (type) {
    const std::string& essence = type.value();
    if (essence.find('/') == std::string::npos) std::abort();
    for (char c : essence)
      if (c >= 'A' && c <= 'Z') std::abort();
    auto again = parseMediaType(essence);
    if (!again || again.value() != essence) std::abort();
  }

  std::string sniffed = sniffContentType(input);
  if (sniffed.empty()) std::abort();
  if (size > kSniffLength && sniffContentType(input.substr(0, kSniffLength)) != sniffed) std::abort();
  return 0;
}
