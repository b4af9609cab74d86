// Downloads the page: decompression, the page budget, the status rule, charset conversion.
#pragma once

#include <string>
#include <string_view>

#include "net/http_client.h"
#include "net/input_config.h"
#include "platform/base/deadline.h"
#include "platform/base/error.h"

namespace net {

struct FetchedPage {
  std::string body;      // page bytes (converted to UTF-8 when the Content-Type names a charset)
  std::string finalURL;  // URL of the request that produced the final response
};

// The reason phrase of a status code ("Not Found"), or "" for codes without one.
std::string_view reasonPhrase(int status);

// Converts a body to UTF-8 when its Content-Type names a charset other than UTF-8 (HTML
// encoding sniffing decides which); other bodies are returned unchanged.
platform::Result<std::string> convertCharset(std::string body, const std::string& contentType);

platform::Result<FetchedPage> fetchPage(const platform::Deadline& deadline, const std::string& pageURL,
                                        const InputConfig& cfg, HttpClient& client);

}  // namespace net
