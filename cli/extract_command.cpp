#include "cli/extract_command.h"

#include <chrono>

#include "cli/article_json.h"
#include "cli/command_line.h"
#include "cli/page_job.h"
#include "cli/page_source.h"

namespace cli {
namespace {

// The first program's time for a whole run, fetch included.
constexpr auto kRunTime = std::chrono::seconds(25);

enum class Format { JSON, HTML, Text };

platform::Result<Format> formatNamed(const std::string& name) {
  if (name == "json") return Format::JSON;
  if (name == "html") return Format::HTML;
  if (name == "text") return Format::Text;
  return platform::Error("unknown format \"" + name + "\": expected json, html or text");
}

}  // namespace

platform::Status runExtract(const std::vector<std::string>& args, platform::Sink& out) {
  auto parsed = parseArgs(args, {"format", "url"}, {});
  if (!parsed.ok()) return parsed.error();
  if (parsed->help) {
    out.write(std::string(kExtractUsage) + "\n");
    return platform::Error("", platform::ErrorKind::Help);
  }
  if (parsed->positional.size() > 1) return platform::Error(kExtractUsage);
  auto format = formatNamed(parsed->values.count("format") ? parsed->values["format"] : "json");
  if (!format.ok()) return format.error();
  const std::string url = parsed->values.count("url") ? parsed->values["url"] : "";
  if (parsed->values.count("url") && !isPageURL(url))
    return platform::Error("invalid URL: expected an absolute HTTP or HTTPS URL");

  // A file (or "-") is read with --url as its page URL; with no file, --url is fetched,
  // and with neither, the page is standard input.
  std::string input;
  if (!parsed->positional.empty()) input = parsed->positional[0];
  else input = url.empty() ? "-" : url;

  lucidra::Options options;
  // Only what is printed is rendered, so a text-only article fails --format html as the
  // first program fails it, and the other way round.
  options.renderHTML = *format != Format::Text;
  options.renderText = *format != Format::HTML;
  const platform::Deadline deadline = platform::Deadline::after(kRunTime);
  lucidra::Extracted page = extractPage(input, url, options, deadline);
  if (!page.ok()) return platform::Error(page.error.message);

  switch (*format) {
    case Format::HTML: return out.write(page.html);
    case Format::Text: return out.write(page.text);
    case Format::JSON: {
      std::string line;
      appendArticleLine(line, nullptr, page);
      return out.write(line);
    }
  }
  return {};
}

}  // namespace cli
