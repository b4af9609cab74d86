// Class-and-id classifiers (single-pass byte scanners) and the engine's compiled patterns.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <re2/re2.h>

namespace lucidra::patterns {

bool IsByline(std::string_view s);
bool IsPositiveClass(std::string_view s);
bool IsNegativeClass(std::string_view s);
bool IsUnlikelyCandidates(std::string_view s);
bool MaybeItsACandidate(std::string_view s);
// Every run of two or more of tab, LF, FF, CR, space becomes one space.
std::string NormalizeSpaces(std::string_view s);

// The 24 compiled patterns, built once in this order and read-only afterwards.
// RE2 rewrite templates name groups "\\1", not "$1" (re2::RE2::GlobalReplace(&s, re, "\\1")).
struct Patterns {
  re2::RE2 videoHost;
  re2::RE2 nonWordRun;
  re2::RE2 metaProperty;
  re2::RE2 metaName;
  re2::RE2 titleSeparator;
  re2::RE2 hierarchicalSeparator;
  re2::RE2 headBeforeLastSeparator;
  re2::RE2 tailAfterFirstSeparator;
  re2::RE2 separatorRun;
  re2::RE2 displayNone;
  re2::RE2 visibilityHidden;
  re2::RE2 sentenceEnd;
  re2::RE2 share;
  re2::RE2 squareSize;
  re2::RE2 srcsetHint;
  re2::RE2 srcHint;
  re2::RE2 imageExtension;
  re2::RE2 srcsetCandidate;
  re2::RE2 dataURI;
  re2::RE2 articleType;
  re2::RE2 cdataWrapper;
  re2::RE2 schemaContext;
  re2::RE2 adLabel;
  re2::RE2 loadingLabel;

  Patterns();
};

const Patterns& compiled();

}  // namespace lucidra::patterns
