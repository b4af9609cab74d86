// The configuration read from standard input.
#pragma once

#include <istream>
#include <map>
#include <optional>
#include <string>

#include "platform/base/error.h"

namespace app {

struct ProxyConfig {
  std::string Type;
  std::string Address;
  std::string Username;
  std::string Password;
};

struct InputConfig {
  // Extra request headers, name (as written) to value; no order, no duplicate names.
  std::map<std::string, std::string> Headers;
  // The page's HTML; empty means the page is fetched.
  std::string HTML;
  // The proxy for all requests of the run; absent (or JSON null) means none configured.
  std::optional<ProxyConfig> Proxy;
};

// Reads the whole input (at most 16 MiB) and decodes it leniently.
platform::Result<InputConfig> readConfig(std::istream& in);

}  // namespace app
