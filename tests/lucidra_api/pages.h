// Small pages for the library's tests, written against the public headers only.
#pragma once

#include <string>

namespace lucidra_api_test {

inline std::string paragraph() {
  return "<p>The old footbridge over the river had been closed for two winters, and the town council "
         "finally agreed to rebuild it in timber, the way it was first made, after a long debate about "
         "steel, cost and the look of the valley.</p>";
}

// An article long enough to be taken on the first pass, with every kind of metadata, a
// relative link and an image, beside navigation and a footer that must go.
inline std::string articlePage() {
  return "<html lang=\"en-GB\"><head><title>Footbridge | Valley News</title>"
         "<meta name=\"author\" content=\"Ada Byline\">"
         "<meta name=\"description\" content=\"The council rebuilds the bridge.\">"
         "<meta property=\"og:site_name\" content=\"Valley News\">"
         "<meta property=\"og:image\" content=\"https://example.org/bridge.jpg\">"
         "<meta property=\"article:published_time\" content=\"2026-03-01T08:00:00Z\">"
         "<meta property=\"article:modified_time\" content=\"2026-03-02T09:30:00Z\">"
         "<link rel=\"icon\" href=\"/favicon.png\" sizes=\"32x32\">"
         "</head><body><nav><a href=\"/\">Home</a> <a href=\"/news\">News</a></nav><article>" +
         paragraph() + paragraph() + "<p>Read <a href=\"/history\">the bridge's history</a>.</p>" + paragraph() +
         "</article><footer>Copyright</footer></body></html>";
}

inline std::string emptyPage() { return "<html><head><title>Nothing here</title></head><body></body></html>"; }

}  // namespace lucidra_api_test
