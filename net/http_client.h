// The run's single HTTP client: transport settings, proxy, cookie jar and redirect policy.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/headers.h"
#include "net/input_config.h"
#include "platform/base/deadline.h"
#include "platform/base/error.h"

namespace net {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
};

struct HttpResponse {
  int status = 0;
  Headers headers;
  int64_t contentLength = -1;  // -1: unknown
  std::string url;             // URL of the request that produced this response (after redirects)
  // The transport asked for gzip itself and decoded the body: Content-Encoding and
  // Content-Length are gone and the length is unknown.
  bool uncompressed = false;
};

// Called once the final response's headers are known (after redirects); an error aborts.
using HeadersCallback = std::function<platform::Status(const HttpResponse&)>;
// Called with each piece of the final response's body as it arrives; an error aborts the
// transfer and is returned by send.
using BodyCallback = std::function<platform::Status(std::string_view chunk)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends the request, follows redirects by the redirect policy, streams the final body.
  virtual platform::Result<HttpResponse> send(const HttpRequest& req, const platform::Deadline& deadline,
                                              const HeadersCallback& onHeaders, const BodyCallback& onBody) = 0;
  // Closes pooled idle connections (called once when the run ends, on every way out).
  virtual void closeIdleConnections() = 0;
};

// The client's error form for failures before a response: `Get "URL": cause`, the method
// capitalised, the URL with any password masked. The cause's kind is kept.
platform::Error clientError(const std::string& method, const std::string& url, const platform::Error& cause);

// Builds the run's client from the configuration and the page URL (the command-line
// argument). Only the proxy set-up can make it fail.
platform::Result<std::unique_ptr<HttpClient>> newClient(const InputConfig& cfg, const std::string& pageURL);

}  // namespace net
