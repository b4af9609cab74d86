// The configuration read from standard input.
#pragma once

#include <istream>

#include "net/input_config.h"
#include "platform/base/error.h"

namespace app {

using net::InputConfig;
using net::ProxyConfig;

// Reads the whole input (at most 16 MiB) and decodes it leniently.
platform::Result<InputConfig> readConfig(std::istream& in);

}  // namespace app
