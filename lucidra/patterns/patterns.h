// Class-and-id classifiers (single-pass byte scanners) and the engine's compiled patterns.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <re2/re2.h>

namespace lucidra::patterns {

bool IsByline(std::string_view s);
bool IsPositiveClass(std::string_view s);
bool IsNegativeClass(std::string_view s);
bool IsUnlikelyCandidates(std::string_view s);
bool MaybeItsACandidate(std::string_view s);
// "//", "www." or not, and one of the video hosts (the built-in video-host pattern), in any case.
bool MentionsVideoHost(std::string_view s);
// ".jpg", ".jpeg", ".png" or ".webp" in any case (the image-extension pattern).
bool HasImageExtension(std::string_view s);
// One of | - – — \ / > » between two spaces (the title-separator pattern).
bool HasTitleSeparator(std::string_view s);
// One of \ / > » between two spaces (the hierarchical-separator pattern).
bool HasHierarchicalSeparator(std::string_view s);
// Every run of two or more of tab, LF, FF, CR, space becomes one space.
std::string NormalizeSpaces(std::string_view s);

// Matchers written by hand for patterns a typical page needs, so that its run compiles no
// regular expression. Each gives what the pattern named beside it gives, for every input
// that is valid UTF-8; the tests compare them with the compiled patterns.
//
// Their input is always valid UTF-8: attribute values and texts of documents from the HTML
// parser (which turns invalid bytes into U+FFFD), texts the engine joins or trims from those
// (at character boundaries), and strings from the JSON reader (which does the same as the
// parser). They rely on it where it spares work: an ASCII byte never stands inside another
// character, so a scan for ASCII stops steps byte by byte. On other bytes they stay within
// the text but may answer otherwise than the patterns.

// "display" spaces ":" spaces "none" anywhere, in any case (displayNone).
bool HasDisplayNone(std::string_view style);
// "visibility" spaces ":" spaces "hidden" anywhere, in any case (visibilityHidden).
bool HasVisibilityHidden(std::string_view style);

// The two numbers of the first "<digits>x<digits>" (squareSize's captures).
struct SizePair {
  std::string_view first, second;
};
std::optional<SizePair> FirstSizePair(std::string_view s);

// The whole text is an advertisement label (adLabel) or a loading label (loadingLabel).
bool IsAdLabel(std::string_view s);
bool IsLoadingLabel(std::string_view s);

// Global replacements of the title patterns: headBeforeLastSeparator and
// tailAfterFirstSeparator by their group, separatorRun by nothing.
std::string KeepBeforeLastSeparator(std::string_view title);
std::string KeepAfterFirstSeparator(std::string_view title);
std::string RemoveSeparators(std::string_view title);

// The whole text names a metadata field, with or without a vocabulary (metaName).
bool IsMetaName(std::string_view s);
// The first metadata key in a meta property at or after `from`, with the spaces around it
// (metaProperty's next match from there). Keys are never empty.
struct TextSpan {
  size_t begin, end;
};
std::optional<TextSpan> NextMetaPropertyKey(std::string_view property, size_t from);

// A full stop followed by a space or ending the text (sentenceEnd).
bool HasSentenceEnd(std::string_view text);
// "share" or "sharedaddy" as a word, "_" counting as a separator (share).
bool NamesSharing(std::string_view s);
// An image extension, spaces, a digit (srcsetHint); a whole value that is one image source
// between spaces (srcHint).
bool HasSrcsetHint(std::string_view s);
bool IsSrcHint(std::string_view s);
// The media type of a base64 data URI at the start of a source (dataURI's capture).
std::optional<std::string_view> DataURIMediaType(std::string_view src);
// The JSON-LD checks: the Schema.org context, in full (schemaContext); an article "@type"
// (articleType); the CDATA wrapper around a script's text taken out (cdataWrapper).
bool IsSchemaContext(std::string_view s);
bool HasArticleType(std::string_view type);
void StripCDATAWrapper(std::string& text);

// A pattern compiled on its first use, once, and read-only afterwards (safe to share across
// threads). Compiling all 24 costs about 1.3 ms, a tenth of a typical run, while most runs
// need only some of them (the article types only for JSON-LD, the video hosts only for
// embeds). A typical page's run compiles none: the patterns it would need are matched by
// hand above.
class LazyPattern {
 public:
  explicit LazyPattern(const char* text) : text_(text) {}
  LazyPattern(const LazyPattern&) = delete;
  LazyPattern& operator=(const LazyPattern&) = delete;

  const re2::RE2& get() const;
  operator const re2::RE2&() const { return get(); }  // NOLINT: used where an RE2 is expected
  const re2::RE2* operator->() const { return &get(); }

 private:
  const char* text_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<re2::RE2> re_;
};

// The 24 patterns, named by role, each compiled on first use. The run matches these by hand
// and keeps them only as the reference the tests compare with: imageExtension (videoHost
// too, unless the text holds a Kelvin sign), titleSeparator, hierarchicalSeparator,
// headBeforeLastSeparator, tailAfterFirstSeparator, separatorRun, displayNone,
// visibilityHidden, squareSize, adLabel, loadingLabel, metaName, metaProperty, sentenceEnd,
// share, srcsetHint, srcHint, dataURI, articleType, cdataWrapper and schemaContext.
// RE2 rewrite templates name groups "\\1", not "$1" (re2::RE2::GlobalReplace(&s, re, "\\1")).
struct Patterns {
  LazyPattern videoHost;
  LazyPattern nonWordRun;
  LazyPattern metaProperty;
  LazyPattern metaName;
  LazyPattern titleSeparator;
  LazyPattern hierarchicalSeparator;
  LazyPattern headBeforeLastSeparator;
  LazyPattern tailAfterFirstSeparator;
  LazyPattern separatorRun;
  LazyPattern displayNone;
  LazyPattern visibilityHidden;
  LazyPattern sentenceEnd;
  LazyPattern share;
  LazyPattern squareSize;
  LazyPattern srcsetHint;
  LazyPattern srcHint;
  LazyPattern imageExtension;
  LazyPattern srcsetCandidate;
  LazyPattern dataURI;
  LazyPattern articleType;
  LazyPattern cdataWrapper;
  LazyPattern schemaContext;
  LazyPattern adLabel;
  LazyPattern loadingLabel;

  Patterns();
};

const Patterns& compiled();

}  // namespace lucidra::patterns
