// libFuzzer target for the cookie parsers and the store: Set-Cookie lines, Cookie headers,
// and a store that takes the parsed cookies and answers for a request.
//
// Invariant: a Cookie header written from parsed cookies parses back to the same pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/cookie_jar.h"
#include "platform/url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  std::vector<std::pair<std::string, std::string>> pairs;
  for (const net::Cookie& c : net::parseCookieHeader(input)) pairs.emplace_back(c.name, c.value);
  std::string header = net::cookieHeaderValue(pairs);
  std::vector<std::pair<std::string, std::string>> reparsed;
  for (const net::Cookie& c : net::parseCookieHeader(header)) reparsed.emplace_back(c.name, c.value);
  if (reparsed != pairs) std::abort();

  // Every line is one Set-Cookie value for a page on a host below a public suffix.
  std::vector<net::Cookie> cookies;
  size_t start = 0;
  while (start <= input.size()) {
    size_t nl = input.find('\n', start);
    if (nl == std::string_view::npos) nl = input.size();
    net::Cookie c;
    if (net::parseSetCookie(input.substr(start, nl - start), c)) cookies.push_back(std::move(c));
    start = nl + 1;
  }
  auto page = platform::url::parse("https://www.example.co.uk/a/b/page.html");
  if (!page) std::abort();
  net::CookieStore store;
  store.setCookies(page.value(), cookies);
  (void)net::cookieHeaderValue(store.cookies(page.value()));
  auto other = platform::url::parse("http://example.co.uk/");
  (void)store.cookies(other.value());
  return 0;
}
