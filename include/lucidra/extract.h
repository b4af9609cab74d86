// The one call: a page's HTML and URL in, the article as HTML and plain text with the
// page's metadata out.
#pragma once

#include <string>
#include <string_view>

#include "lucidra/error.h"
#include "lucidra/metadata.h"
#include "lucidra/options.h"

namespace lucidra {

struct Extracted {
  // Kind None on success. With NoArticle the metadata is still filled in.
  Error error;
  // The page URL as it was passed in.
  std::string url;
  Metadata metadata;
  // The article element with its subtree, byte for byte what the program prints.
  std::string html;
  // The article as plain text, byte for byte what the program prints with -t. Empty (and no
  // error) when the article holds no text but has HTML, an image alone say.
  std::string text;

  bool ok() const { return !error; }
};

// Extracts the main article of one page. `html` is the page's bytes in any character set
// (the bytes decide, not the page's declarations); pass it with std::move to spare a copy.
// `url` is the page's absolute http or https URL, the base for its relative links; an
// empty url leaves them as written. Never throws.
Extracted extract(std::string html, std::string_view url, const Options& options = {});

}  // namespace lucidra
