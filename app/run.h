// The program entry and the run sequence.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/sink.h"

namespace app {

// One run: flags, URL, configuration, deadline, client, page, extraction, rendering,
// embedding, one write to `out`. The flag parser's texts go to `err`; the returned error
// (if any) is for the caller to print.
platform::Status run(const std::vector<std::string>& args, std::istream& in, platform::Sink& out, platform::Sink& err);

// Chooses the configuration input, runs, prints the one error line, returns the exit status.
int programMain(int argc, char** argv);

}  // namespace app
