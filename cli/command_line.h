// The subcommands' options: long options written "--name value" or "--name=value", a
// few switches, positional arguments ("-" among them), "--" ending the options.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/error.h"

namespace cli {

struct ParsedArgs {
  std::map<std::string, std::string> values;  // option name (without dashes) to its last value
  std::set<std::string> switches;             // switches given
  std::vector<std::string> positional;
  bool help = false;                          // -h or --help
};

// `valued` names the options that take a value, `switches` those that take none. Errors:
// "unknown option: --x", "option --x needs a value", "option --x takes no value".
platform::Result<ParsedArgs> parseArgs(const std::vector<std::string>& args, const std::set<std::string>& valued,
                                       const std::set<std::string>& switches);

}  // namespace cli
