// Writes the article's images into the rendered HTML as data: URIs.
#pragma once

#include <string>
#include <string_view>

#include "net/http_client.h"
#include "net/input_config.h"
#include "platform/base/deadline.h"
#include "platform/base/error.h"

namespace net {

platform::Result<std::string> embedImages(const platform::Deadline& deadline, std::string_view html,
                                          HttpClient& client, const InputConfig& cfg,
                                          const std::string& pageOriginURL);

// The image as a data: URI, or "" when it cannot be embedded (request failure, status
// outside 200..299, more than 5 MiB declared or read, data that is not an image).
std::string downloadImage(const platform::Deadline& deadline, const std::string& url, HttpClient& client,
                          const InputConfig& cfg, const std::string& pageOriginURL);

}  // namespace net
