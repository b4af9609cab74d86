// The names and properties of meta elements that carry metadata, matched by hand.
//
// A name is a whole text: spaces, optionally a vocabulary ("dc", "og", "weibo:article", ...)
// with spaces, one of - . : and spaces, then a field ("title", "pub-date", ...) and spaces.
// A property may hold several keys: each is a vocabulary, spaces, ":", spaces and a field
// (for "image" with whatever non-space characters follow), with the spaces around it.
//
// Every word is read case-insensitively; of their letters only "s" has a case partner
// outside ASCII, the long s. Each vocabulary and field begins with a letter, so the spaces
// before it are taken whole.
#include <array>
#include <string_view>

#include "lucidra/patterns/ascii_fold.h"
#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

constexpr std::array<std::string_view, 8> kNameVocabularies = {
    "dc", "dcterm", "article", "og", "twitter", "parsely", "weibo:article", "weibo:webpage"};
constexpr std::array<std::string_view, 9> kNameFields = {
    "author", "creator", "pub-date", "description", "title", "site_name", "published_time", "modified_time", "image"};

// In the order the property pattern tries them: the first that leads to a match wins.
constexpr std::array<std::string_view, 5> kPropertyVocabularies = {"dc", "dcterm", "og", "article", "twitter"};
constexpr std::array<std::string_view, 8> kPropertyFields = {
    "author", "creator", "description", "title", "site_name", "published_time", "modified_time", "image"};

// A name field at s[i] and nothing but spaces after it.
bool nameFieldToEnd(std::string_view s, size_t i) {
  for (std::string_view field : kNameFields) {
    const size_t len = foldedWordLength(s, i, field);
    if (len != 0 && skipPatternSpaces(s, i + len) == s.size()) return true;
  }
  return false;
}

// The end of a property key whose vocabulary stands at s[i], spaces after it included;
// npos when none stands there.
size_t propertyKeyEnd(std::string_view s, size_t i) {
  for (std::string_view vocabulary : kPropertyVocabularies) {
    const size_t len = foldedWordLength(s, i, vocabulary);
    if (len == 0) continue;
    size_t j = skipPatternSpaces(s, i + len);
    if (j == s.size() || s[j] != ':') continue;
    j = skipPatternSpaces(s, j + 1);
    for (std::string_view field : kPropertyFields) {
      const size_t fieldLen = foldedWordLength(s, j, field);
      if (fieldLen == 0) continue;
      size_t end = j + fieldLen;
      // "\S*": the pattern spaces are ASCII, so the run is found byte by byte.
      if (field == "image") {
        while (end < s.size() && !isPatternSpace(s[end])) ++end;
      }
      return skipPatternSpaces(s, end);
    }
  }
  return std::string_view::npos;
}

}  // namespace

bool IsMetaName(std::string_view s) {
  const size_t i = skipPatternSpaces(s, 0);
  if (nameFieldToEnd(s, i)) return true;
  for (std::string_view vocabulary : kNameVocabularies) {
    const size_t len = foldedWordLength(s, i, vocabulary);
    if (len == 0) continue;
    const size_t j = skipPatternSpaces(s, i + len);
    if (j < s.size() && (s[j] == '-' || s[j] == '.' || s[j] == ':') && nameFieldToEnd(s, skipPatternSpaces(s, j + 1)))
      return true;
  }
  return false;
}

std::optional<TextSpan> NextMetaPropertyKey(std::string_view s, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    const unsigned char first = foldASCII(static_cast<unsigned char>(s[i]));
    if (first != 'd' && first != 'o' && first != 'a' && first != 't') continue;
    const size_t end = propertyKeyEnd(s, i);
    if (end == std::string_view::npos) continue;
    // The key begins with the spaces before its vocabulary.
    size_t begin = i;
    while (begin > from && isPatternSpace(s[begin - 1])) --begin;
    return TextSpan{begin, end};
  }
  return std::nullopt;
}

}  // namespace lucidra::patterns
