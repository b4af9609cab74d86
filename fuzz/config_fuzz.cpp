// libFuzzer target for the configuration reader: any bytes on stdin end in a configuration
// or one error, never a crash, whatever the nesting, the escapes or the encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  auto config = app::readConfig(in);
  // A failure always says what went wrong: the program prints this line and nothing else.
  if (!config && config.error().message.empty()) std::abort();
  return 0;
}
