// The command line's flag set: two boolean flags, a generated usage block, and the
// messages users of the program see when the command line is wrong.
#pragma once

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/sink.h"

namespace app {

struct Options {
  bool plainText = false;    // -t
  bool embedImages = false;  // -b
  std::vector<std::string> positional;
};

// "Usage of quillory-article-extractor:" and one line per flag, alphabetically.
std::string usageBlock();

// Reads flags left to right until the first argument that is not a flag; the rest is
// positional. Errors are written to `errOut` as one line followed by the usage block,
// then returned. -h / -help write the usage block and return the ErrorKind::Help error.
platform::Result<Options> parseFlags(const std::vector<std::string>& args, platform::Sink& errOut);

}  // namespace app
