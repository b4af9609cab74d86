// How an extraction runs: its limits and the engine's own options.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lucidra {

struct Options {
  // ---- limits ----
  // When the extraction must have ended; none by default. The program allows 25 seconds
  // for a whole run (fetch included).
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // Largest page in bytes (the program's budget for a supplied page); 0 or less: no limit.
  int64_t maxInputBytes = 10485760;
  // Largest rendering in bytes, HTML and text each (the program's output budget); 0 or
  // less: no limit. Applies to lucidra::extract only.
  int64_t maxOutputBytes = 33554432;

  // ---- what lucidra::extract renders ----
  bool renderHTML = true;
  bool renderText = true;

  // ---- the engine ----
  // Largest number of elements the parsed page may hold; 0 or less: no limit.
  int64_t MaxElements = 0;
  // Best-scored candidates that content selection keeps.
  int64_t TopCandidateCount = 5;
  // Characters an extraction pass must reach to be taken at once.
  int64_t MinTextLength = 500;
  // Class names that survive class cleaning.
  std::vector<std::string> PreservedClasses{"page"};
  // Keeps every class attribute as the page wrote it.
  bool KeepAllClasses = false;
  // Tag names of the elements that content selection scores.
  std::vector<std::string> ScoredTags{"section", "h2", "h3", "h4", "h5", "h6", "p", "td", "pre"};
  // Ignores the page's JSON-LD metadata.
  bool SkipJSONLD = false;
  // A regular expression (RE2 syntax) for the video embeds to keep; empty: the built-in
  // list of video hosts. An invalid pattern fails the extraction as invalid input.
  std::string AllowedVideos;
};

}  // namespace lucidra
