// Which proxy a request goes through: a configured HTTP or SOCKS5 proxy, or the
// environment's HTTP_PROXY / HTTPS_PROXY / NO_PROXY (loopback never proxied).
#pragma once

#include <optional>
#include <string>

#include "net/input_config.h"
#include "platform/base/error.h"
#include "platform/url/url.h"

namespace net {

// The environment's proxy variables, read once per client (upper-case names first).
struct ProxyEnvironment {
  std::string httpProxy;
  std::string httpsProxy;
  std::string noProxy;
  static ProxyEnvironment fromProcess();
};

struct ProxySettings {
  enum class Mode { Environment, Http, Socks5 };
  Mode mode = Mode::Environment;
  std::string address;  // host:port of a configured proxy
  bool auth = false;    // a user name was configured
  std::string username;
  std::string password;
  ProxyEnvironment env;
};

// The transport settings a configured proxy changes.
struct Transport {
  ProxySettings proxy;
};

// Applies the configured proxy (absent: the environment stays in force). The address is
// checked before the type.
platform::Status setupProxy(const std::optional<ProxyConfig>& cfg, Transport& transport);

// Splits "host:port" by the usual rules (IPv6 host in brackets); false when the form is
// wrong: no port, no closing bracket, a colon too many, a stray bracket.
bool splitProxyHostPort(std::string_view hostport, std::string& host, std::string& port);

// The proxy URL of the environment for a request URL ("" for a direct connection):
// the variable of the URL's scheme, unless the host is loopback or NO_PROXY matches.
std::string environmentProxyFor(const ProxyEnvironment& env, const platform::url::URL& u);

// A URL text with its password shown as "xxxxx" (texts that do not parse stay as they are).
std::string maskPassword(const std::string& urlText);

}  // namespace net
