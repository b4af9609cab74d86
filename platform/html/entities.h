// HTML named character references and the unescaping of texts that contain references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::html {

// Views into the program's constant table.
struct NamedReference {
  std::string_view name;         // without the leading '&'; may end in ';'
  std::string_view replacement;  // UTF-8
};

// The longest named reference that is a prefix of `text` (which starts just after the
// '&'), or none. Names that only end without a semicolon are the legacy ones.
std::optional<NamedReference> matchNamedReference(std::string_view text);

// Number of names in the table (with and without semicolon counted apart).
size_t namedReferenceCount();
// Entry k of the table (k below the count), sorted by name bytes.
NamedReference namedReference(size_t k);

// The code point a numeric reference stands for, after the standard replacements:
// NUL, surrogates and values above U+10FFFF become U+FFFD, and 0x80-0x9F map to the
// Windows-1252 characters where that table has one.
char32_t numericReferenceValue(uint64_t value);

// Replaces the character references of a text (named ones with or without semicolon by
// longest match, decimal and hexadecimal ones) as the HTML tokenizer does in text content.
std::string unescapeHtml(std::string_view text);

}  // namespace platform::html
