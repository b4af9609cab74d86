// Resuming a batch: which pages the output file already holds, and the file made ready for
// more lines (a last line cut short by a kill is removed, and its page done again).
#pragma once

#include <string>
#include <unordered_map>

#include "platform/base/error.h"

namespace cli {

// Each finished page's input, as it is written in its line (JSON-encoded), with how many
// lines hold it (an input listed twice is done twice).
using DonePages = std::unordered_map<std::string, size_t>;

// Reads the output file (missing: nothing done), cuts it after its last complete line,
// and returns the pages it holds. Errors: "open PATH: reason", "read PATH: reason",
// "truncate PATH: reason".
platform::Result<DonePages> pagesAlreadyDone(const std::string& path);

// The JSON-encoded input as a page's line holds it, for looking it up in DonePages.
std::string encodedInput(const std::string& input);

}  // namespace cli
