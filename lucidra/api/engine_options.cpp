#include "lucidra/api/engine_options.h"

#include <memory>

#include <re2/re2.h>

#include "lucidra/api/field_count.h"

namespace lucidra::api {

// Fields of the public options that the engine's lack: the deadline as a time point, the
// two byte budgets and the two renderings.
constexpr size_t kPublicOnlyOptions = 5;
// Fields of the engine's options that the public ones lack: the logger, the deadline as the
// engine keeps it, and the measure reuse a test turns off.
constexpr size_t kEngineOnlyOptions = 3;
static_assert(fieldCount<Options>() - kPublicOnlyOptions == fieldCount<ParserOptions>() - kEngineOnlyOptions,
              "an engine option was added on one side only: add it to both and copy it in parserFor");

platform::Result<Parser> parserFor(const Options& options) {
  Parser p = NewParser();
  p.options.MaxElements = options.MaxElements;
  p.options.TopCandidateCount = options.TopCandidateCount;
  p.options.MinTextLength = options.MinTextLength;
  p.options.PreservedClasses = options.PreservedClasses;
  p.options.KeepAllClasses = options.KeepAllClasses;
  p.options.ScoredTags = options.ScoredTags;
  p.options.SkipJSONLD = options.SkipJSONLD;
  if (!options.AllowedVideos.empty()) {
    auto re = std::make_shared<const re2::RE2>(options.AllowedVideos, re2::RE2::Quiet);
    if (!re->ok()) return platform::Error("invalid AllowedVideos pattern: " + re->error());
    p.options.AllowedVideos = std::move(re);
  }
  if (options.deadline) p.options.Deadline = platform::Deadline(*options.deadline);
  return p;
}

}  // namespace lucidra::api
