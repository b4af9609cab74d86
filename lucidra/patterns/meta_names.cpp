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

// Length of the characters "\S" takes at s[i]: not a pattern space and a character in the
// lenient UTF-8 shape (a lead byte C2–DF, E0–EF or F0–F4 and its continuation bytes).
size_t nonSpaceCharAt(std::string_view s, size_t i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return isPatternSpace(s[i]) ? 0 : 1;
  const size_t len = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
  for (size_t k = 1; k < len; ++k)
    if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return len;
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
      if (field == "image") {
        for (size_t step; end < s.size() && (step = nonSpaceCharAt(s, end)) != 0;) end += step;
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
