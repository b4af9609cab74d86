// Downloads the page: decompression, the page budget, the status rule, charset conversion.
#pragma once

#include <string>

#include "app/config.h"
#include "app/http_client.h"
#include "platform/base/deadline.h"
#include "platform/base/error.h"

namespace app {

struct FetchedPage {
  std::string body;      // page bytes (converted to UTF-8 when the Content-Type names a charset)
  std::string finalURL;  // URL of the request that produced the final response
};

platform::Result<FetchedPage> fetchPage(const platform::Deadline& deadline, const std::string& pageURL,
                                        const InputConfig& cfg, HttpClient& client);

}  // namespace app
