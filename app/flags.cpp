#include "app/flags.h"

#include <string_view>

#include "platform/encoding/quote.h"

namespace app {
namespace {

constexpr std::string_view kFlagSetName = "quillory-article-extractor";

struct BoolFlag {
  std::string_view name;
  std::string_view usage;
  bool Options::*target;
};

// Alphabetical by name: the usage block lists them in this order.
constexpr BoolFlag kFlags[] = {
    {"b", "Embed images as base64 (HTML output only)", &Options::embedImages},
    {"t", "Output plain text instead of HTML", &Options::plainText},
};

const BoolFlag* findFlag(std::string_view name) {
  for (const BoolFlag& f : kFlags)
    if (f.name == name) return &f;
  return nullptr;
}

// The boolean spellings the flag set accepts.
bool parseBool(std::string_view v, bool& out) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"})
    if (v == t) return out = true, true;
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"})
    if (v == f) return out = false, true;
  return false;
}

// Writes the line and the usage block, then hands the error back for the caller to return.
platform::Error fail(platform::Sink& errOut, std::string message) {
  errOut.write(message + "\n" + usageBlock());
  return platform::Error(std::move(message));
}

}  // namespace

std::string usageBlock() {
  std::string out = "Usage of ";
  out.append(kFlagSetName).append(":\n");
  for (const BoolFlag& f : kFlags) out.append("  -").append(f.name).append("\t").append(f.usage).append("\n");
  return out;
}

platform::Result<Options> parseFlags(const std::vector<std::string>& args, platform::Sink& errOut) {
  Options opts;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;  // a positional argument or a lone "-"
    size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends the flags and is consumed
        ++i;
        break;
      }
    }
    std::string_view name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') return fail(errOut, "bad flag syntax: " + std::string(arg));

    std::string_view value;
    bool hasValue = false;
    if (size_t eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }

    const BoolFlag* flag = findFlag(name);
    if (!flag) {
      if (name == "h" || name == "help") {
        errOut.write(usageBlock());
        return platform::Error("flag: help requested", platform::ErrorKind::Help);
      }
      return fail(errOut, "flag provided but not defined: -" + std::string(name));
    }
    bool on = true;  // a boolean flag without a value is set; the next word is never its value
    if (hasValue && !parseBool(value, on))
      return fail(errOut, "invalid boolean value " + platform::encoding::quote(value) + " for -" +
                              std::string(name) + ": parse error");
    opts.*(flag->target) = on;
  }
  opts.positional.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return opts;
}

}  // namespace app
