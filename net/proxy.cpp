/*
 * Chooses and checks proxies. setupProxy turns the configured proxy into the transport's
 * ProxySettings, while environmentProxyFor decides per URL from the variables read by fromProcess.
 * The environment path skips loopback hosts and hosts matched by a NO_PROXY entry; entries may be
 * '*', CIDR blocks, IP literals with an optional port, or domains with an optional leading dot or
 * '*.'. It then normalises the proxy value's scheme. splitProxyHostPort serves both the configured
 * address and NO_PROXY entries, and maskPassword redacts a URL's password.
 */
#include "net/proxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text/ascii.h"
#include "platform/text/space.h"
#include "platform/url/idna.h"

namespace net {

namespace {

using platform::text::lowerAscii;
using platform::text::trimHttpTabOrSpace;

// The upper-case name is tried first, and an empty value counts as unset, so an empty HTTP_PROXY
// falls back to http_proxy.
std::string envAny(const char* upper, const char* lowerName) {
  for (const char* name : {upper, lowerName}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "";
}

// An IP literal as 16 bytes (IPv4 mapped), or false.
bool parseIP(const std::string& host, unsigned char out[16], bool& v4) {
  // IPv4 is stored in the mapped form ::ffff:a.b.c.d, so both families compare as 16 bytes; v4
  // tells which family was parsed.
  in_addr a4;
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1) {
    std::fill(out, out + 10, 0);
    out[10] = out[11] = 0xff;
    std::memcpy(out + 12, &a4, 4);
    v4 = true;
    return true;
  }
  in6_addr a6;
  if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
    std::memcpy(out, &a6, 16);
    v4 = false;
    return true;
  }
  return false;
}

bool loopback(const std::string& host) {
  if (host == "localhost") return true;
  unsigned char ip[16];
  bool v4;
  if (!parseIP(host, ip, v4)) return false;
  if (v4) return ip[12] == 127;
  static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return std::memcmp(ip, one, 16) == 0;
}

// One NO_PROXY entry against a host (lower case, ASCII form) and port.
bool noProxyEntryMatches(std::string entry, const std::string& host, const std::string& port) {
  // CIDR block.
  if (size_t slash = entry.find('/'); slash != std::string::npos) {
    unsigned char net[16], ip[16];
    bool v4net, v4ip;
    if (!parseIP(entry.substr(0, slash), net, v4net) || !parseIP(host, ip, v4ip) || v4net != v4ip) return false;
    int bits = std::atoi(entry.c_str() + slash + 1) + (v4net ? 96 : 0);
    for (int i = 0; i < 128 && i < bits; ++i) {
      int byte = i / 8, bit = 7 - i % 8;
      if (((net[byte] >> bit) & 1) != ((ip[byte] >> bit) & 1)) return false;
    }
    return true;
  }
  std::string ehost = entry, eport;
  std::string h, p;
  // An entry with a port, such as example.com:8080, matches only that port.
  if (splitProxyHostPort(entry, h, p)) ehost = h, eport = p;
  if (!ehost.empty() && ehost.front() == '[' && ehost.back() == ']') ehost = ehost.substr(1, ehost.size() - 2);
  unsigned char a[16], b[16];
  bool va, vb;
  if (parseIP(ehost, a, va)) return parseIP(host, b, vb) && std::memcmp(a, b, 16) == 0 && (eport.empty() || eport == port);
  // Domain: "example.com" matches it and its subdomains, ".example.com" only subdomains.
  if (ehost.rfind("*.", 0) == 0) ehost = ehost.substr(1);
  bool matchHost = false;
  if (ehost.empty()) return false;
  // The entry example.com becomes .example.com and matches a.example.com by suffix and example.com
  // itself. The entry .example.com matches only by suffix.
  if (ehost[0] != '.') matchHost = true, ehost = "." + ehost;
  bool suffix = host.size() >= ehost.size() && host.compare(host.size() - ehost.size(), ehost.size(), ehost) == 0;
  if (suffix || (matchHost && host == ehost.substr(1))) return eport.empty() || eport == port;
  return false;
}

}  // namespace

ProxyEnvironment ProxyEnvironment::fromProcess() {
  ProxyEnvironment env;
  env.httpProxy = envAny("HTTP_PROXY", "http_proxy");
  env.httpsProxy = envAny("HTTPS_PROXY", "https_proxy");
  env.noProxy = envAny("NO_PROXY", "no_proxy");
  return env;
}

bool splitProxyHostPort(std::string_view hp, std::string& host, std::string& port) {
  size_t i = hp.rfind(':');
  if (i == std::string_view::npos) return false;
  size_t j = 0, k = 0;
  if (!hp.empty() && hp[0] == '[') {
    size_t end = hp.find(']');
    if (end == std::string_view::npos) return false;
    // For [::1]:80, end is 4 and i is 5.
    if (end + 1 != i) return false;  // no port after "]", or a colon too many
    host = std::string(hp.substr(1, end - 1));
    j = 1, k = end + 1;
  } else {
    host = std::string(hp.substr(0, i));
    // An unbracketed host holding a colon, such as a bare IPv6 address, is rejected.
    if (host.find(':') != std::string::npos) return false;
  }
  if (hp.substr(j).find('[') != std::string_view::npos) return false;
  if (hp.substr(k).find(']') != std::string_view::npos) return false;
  port = std::string(hp.substr(i + 1));
  return true;
}

platform::Status setupProxy(const std::optional<ProxyConfig>& cfg, Transport& transport) {
  if (!cfg) return {};
  std::string host, port;
  if (!splitProxyHostPort(cfg->Address, host, port) || host.empty() || port.empty())
    return platform::Error("invalid proxy address: expected host:port");
  std::string type = lowerAscii(cfg->Type);
  ProxySettings& p = transport.proxy;
  if (type == "http") {
    p.mode = ProxySettings::Mode::Http;
  } else if (type == "socks5") {
    p.mode = ProxySettings::Mode::Socks5;
  } else {
    return platform::Error("unsupported proxy type: expected http or socks5");
  }
  p.address = cfg->Address;
  // Credentials are used only when a user name is given; a password on its own is dropped.
  p.auth = !cfg->Username.empty();
  p.username = p.auth ? cfg->Username : "";
  p.password = p.auth ? cfg->Password : "";
  return {};
}

std::string environmentProxyFor(const ProxyEnvironment& env, const platform::url::URL& u) {
  const std::string& raw = u.scheme == "https" ? env.httpsProxy : env.httpProxy;
  if (raw.empty()) return "";
  std::string host = lowerAscii(u.hostname());
  // Loopback is checked on the host before its ASCII conversion.
  if (host.empty() || loopback(host)) return "";
  if (auto ascii = platform::url::toASCII(host)) host = lowerAscii(*ascii);
  std::string port = u.port();
  if (port.empty()) port = u.scheme == "https" ? "443" : "80";
  std::string_view list = env.noProxy;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string entry = lowerAscii(trimHttpTabOrSpace(list.substr(0, comma)));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") return "";
    if (noProxyEntryMatches(entry, host, port)) return "";
  }
  // A value without a known scheme is an http proxy.
  std::string scheme = lowerAscii(raw.substr(0, raw.find("://") == std::string::npos ? 0 : raw.find("://")));
  if (scheme != "http" && scheme != "https" && scheme != "socks5" && scheme != "socks5h") return "http://" + raw;
  // A socks5 proxy gets the host names unresolved.
  if (scheme == "socks5") return "socks5h" + raw.substr(6);
  return raw;
}

std::string maskPassword(const std::string& urlText) {
  auto u = platform::url::parse(urlText);
  if (!u.ok() || !u->hasPassword) return urlText;
  return u->redacted();
}

}  // namespace net
