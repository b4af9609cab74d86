// One page from its input to its extraction: the work of the extract command and of each
// batch page.
#pragma once

#include <string>

#include "lucidra/extract.h"
#include "platform/base/deadline.h"

namespace cli {

// `input` is a file path, "-" (standard input) or an http(s) URL to fetch; `url` is the
// page URL given for a file (may be empty: relative links stay as written) and ignored for
// a fetch, whose final URL is the page's. Reading and fetching failures come back as the
// result's error (kind InvalidInput) with their message.
// The deadline is set into `options` (kept by the caller, so a batch copies nothing per page).
lucidra::Extracted extractPage(const std::string& input, const std::string& url, lucidra::Options& options,
                               const platform::Deadline& deadline);

}  // namespace cli
