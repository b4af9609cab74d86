// The page's metadata as the engine found it. Any text may be empty; times are the page's
// own texts, not parsed.
#pragma once

#include <string>

namespace lucidra {

struct Metadata {
  std::string Title;
  std::string Byline;
  std::string Excerpt;
  std::string SiteName;
  std::string Image;
  std::string Favicon;
  std::string Language;  // the html element's lang attribute
  std::string PublishedTime;
  std::string ModifiedTime;
};

}  // namespace lucidra
