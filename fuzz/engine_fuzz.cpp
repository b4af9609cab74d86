// libFuzzer target for the whole engine: page bytes in (charset detection, parsing, the
// extraction passes), the article out as HTML and as text.
//
// A short run deadline ends slow inputs the way the program ends them; libFuzzer's own
// timeout is far above it, so an input that reports a timeout ignored the deadline.
// Invariant: whatever the page, the rendered article is valid UTF-8.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lucidra/parser.h"
#include "platform/base/deadline.h"
#include "platform/base/sink.h"
#include "platform/text/utf8.h"
#include "platform/url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const platform::url::URL pageURL = platform::url::parse("https://news.example.com/2024/05/story.html").value();
  std::string_view input(reinterpret_cast<const char*>(data), size);

  auto deadline = platform::Deadline::after(std::chrono::seconds(2));
  auto article = lucidra::FromReader(input, &pageURL, deadline);
  if (!article) return 0;

  platform::StringSink html, text;
  auto htmlStatus = article.value().RenderHTML(html);
  auto textStatus = article.value().RenderText(text);
  if (htmlStatus.ok() != textStatus.ok()) std::abort();
  if (!platform::text::isValidUTF8(html.out) || !platform::text::isValidUTF8(text.out)) std::abort();
  if (!platform::text::isValidUTF8(article.value().Title)) std::abort();
  return 0;
}
