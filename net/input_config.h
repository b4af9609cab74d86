// What a run's requests are made with: the configured headers, the supplied page and the
// proxy (the first program reads them from its standard input; the second configures none).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace net {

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

}  // namespace net
