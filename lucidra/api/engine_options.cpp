#include "lucidra/api/engine_options.h"

#include <memory>

#include <re2/re2.h>

namespace lucidra::api {

platform::Result<Parser> parserFor(const Options& options) {
  Parser p = NewParser();
  p.MaxElements = options.MaxElements;
  p.TopCandidateCount = options.TopCandidateCount;
  p.MinTextLength = options.MinTextLength;
  p.PreservedClasses = options.PreservedClasses;
  p.KeepAllClasses = options.KeepAllClasses;
  p.ScoredTags = options.ScoredTags;
  p.SkipJSONLD = options.SkipJSONLD;
  if (!options.AllowedVideos.empty()) {
    auto re = std::make_shared<const re2::RE2>(options.AllowedVideos, re2::RE2::Quiet);
    if (!re->ok()) return platform::Error("invalid AllowedVideos pattern: " + re->error());
    p.AllowedVideos = std::move(re);
  }
  if (options.deadline) p.Deadline = platform::Deadline(*options.deadline);
  return p;
}

}  // namespace lucidra::api
