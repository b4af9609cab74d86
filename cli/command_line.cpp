/*
 * Splits a subcommand's arguments in one left-to-right pass into option values, switches and
 * positional arguments. It stops at the first bad option and returns that option's error.
 */
#include "cli/command_line.h"

namespace cli {

platform::Result<ParsedArgs> parseArgs(const std::vector<std::string>& args, const std::set<std::string>& valued,
                                       const std::set<std::string>& switches) {
  ParsedArgs out;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-", an empty argument, anything not starting with a dash, and everything after the
    // first "--" are positional.
    if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
      out.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "-h" || a == "--help") {
      out.help = true;
      continue;
    }
    // One or two dashes are taken alike, and the name ends at the first '=': "--url=a=b" and
    // "-url=a=b" both give url the value "a=b".
    const size_t dashes = a.compare(0, 2, "--") == 0 ? 2 : 1;
    const size_t eq = a.find('=');
    const std::string name = a.substr(dashes, eq == std::string::npos ? std::string::npos : eq - dashes);
    if (valued.count(name)) {
      if (eq != std::string::npos) {
        out.values[name] = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        // The next argument is taken even if it starts with a dash: "--url --help" sets url to
        // "--help".
        out.values[name] = args[++i];
      } else {
        return platform::Error("option --" + name + " needs a value");
      }
    } else if (switches.count(name)) {
      if (eq != std::string::npos) return platform::Error("option --" + name + " takes no value");
      out.switches.insert(name);
    } else {
      return platform::Error("unknown option: " + a.substr(0, eq));
    }
  }
  return out;
}

}  // namespace cli
