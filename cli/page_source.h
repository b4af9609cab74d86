// Where a page's bytes come from: a file (or standard input) read within the page budget,
// or a URL fetched with the first program's client, limits, origin policy and proxies.
#pragma once

#include <string>

#include "platform/base/deadline.h"
#include "platform/base/error.h"

namespace cli {

struct SourcePage {
  std::string bytes;
  std::string url;  // the page URL: the given one for a file, the final one for a fetch
};

// True for an input that names a page to fetch: an http:// or https:// URL (any case).
bool isPageURL(const std::string& input);

// Reads the file ("-" is standard input) to its end, but never past the page budget:
// "open PATH: reason", "read PATH: reason", "read PATH: size exceeds 10485760 bytes".
platform::Result<std::string> readPageFile(const std::string& path);

// Fetches the page under the deadline with a client of its own (fresh cookies, the proxy
// from the environment); the errors are the first program's, unwrapped.
platform::Result<SourcePage> fetchPageAt(const std::string& url, const platform::Deadline& deadline);

}  // namespace cli
