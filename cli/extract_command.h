// `lucidra extract [--format json|html|text] [--url URL] [FILE|-]`: one page, its article
// as HTML, as plain text, or as one JSON object with all its metadata.
#pragma once

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/sink.h"

namespace cli {

constexpr const char* kExtractUsage = "usage: lucidra extract [--format json|html|text] [--url URL] [FILE|-]";

// The result goes to `out` in one write; the returned error (if any) is the caller's one
// line. Help writes the usage line to `out` and returns the Help error.
platform::Status runExtract(const std::vector<std::string>& args, platform::Sink& out);

}  // namespace cli
