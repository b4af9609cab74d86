// libFuzzer target for the configuration reader: any bytes on stdin end in a configuration
// or one error, never a crash, whatever the nesting, the escapes or the encoding. The JSON
// reader beneath it must also agree with nlohmann's strict parser on what is valid JSON and
// on every decoded string (tests/support/json_events.h says where nlohmann cannot judge).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/config.h"
#include "tests/support/json_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  auto config = app::readConfig(in);
  // A failure always says what went wrong: the program prints this line and nothing else.
  if (!config && config.error().message.empty()) std::abort();
  if (std::string differs = qae_test::disagreement(text); !differs.empty()) {
    std::fprintf(stderr, "JSON reader and nlohmann disagree: %s\n", differs.c_str());
    std::abort();
  }
  return 0;
}
