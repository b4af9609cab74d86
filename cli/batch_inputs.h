// The pages of a batch, in order, from its INPUT arguments: a file listing pages one per
// line, a directory of HTML files, or "-" (the list on standard input).
#pragma once

#include <string>
#include <vector>

#include "platform/base/error.h"

namespace cli {

struct PageInput {
  std::string input;  // a path or an http(s) URL, as it is reported in the page's line
  std::string url;    // the page URL given beside a path ("PATH<TAB>URL"); may be empty
};

// A list line is a URL, a path, or a path, a tab and its page URL; blank lines are
// skipped and a carriage return before the newline is dropped. A directory contributes
// its files named *.html or *.htm, in name order, not its subdirectories.
// Errors: "open INPUT: reason", "read INPUT: reason".
platform::Result<std::vector<PageInput>> readInputs(const std::vector<std::string>& args);

}  // namespace cli
