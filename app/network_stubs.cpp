// Placeholders until the network and embedding code lands; each fails clearly.
#include "app/http_client.h"
#include "app/page_fetch.h"

namespace app {

platform::Result<std::unique_ptr<HttpClient>> newClient(const InputConfig&, const std::string&) {
  return platform::Error("HTTP client not available in this build");
}

platform::Result<FetchedPage> fetchPage(const platform::Deadline&, const std::string&, const InputConfig&,
                                        HttpClient&) {
  return platform::Error("page fetch not available in this build");
}

}  // namespace app
