// The JSON forms of an extracted page: one object per page (the fields documented in
// lucidra(1)), and the error line of a batch page. Both are written as one line ending
// in a newline, appended to a buffer the caller reuses from page to page.
#pragma once

#include <string>
#include <string_view>

#include "lucidra/extract.h"

namespace cli {

// Appends `s` as a JSON string, quotes included. Bytes that are not UTF-8 become U+FFFD,
// so every line is valid JSON whatever the page or the input name held.
void appendJSONString(std::string& out, std::string_view s);

// Runs of non-white-space characters in the text.
size_t wordCount(std::string_view text);

// {"input":..., "url":..., "title":..., ..., "wordCount":N}\n; `input` is left out when
// null (the extract command has no input name to report).
void appendArticleLine(std::string& out, const std::string* input, const lucidra::Extracted& page);

// {"input":...,"error":...}\n
void appendErrorLine(std::string& out, std::string_view input, std::string_view error);

}  // namespace cli
