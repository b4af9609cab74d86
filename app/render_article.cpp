/*
 * Renders the article as text or HTML into a string through a writer capped at the output limit,
 * wraps any rendering failure, and rejects output that is only white space.
 */
#include "app/render_article.h"

#include "net/limits.h"
#include "platform/base/sink.h"
#include "platform/text/space.h"

namespace app {

platform::Result<std::string> renderArticle(bool plainText, const lucidra::Article& article) {
  platform::StringSink buffer;
  net::LimitedWriter writer(buffer, net::kOutputLimit);
  platform::Status st = plainText ? article.RenderText(writer) : article.RenderHTML(writer);
  if (!st.ok()) return platform::wrap("rendering article", st.error());
  if (platform::text::trimUnicodeSpace(buffer.out).empty()) return platform::Error("extracted article is empty");
  return std::move(buffer.out);
}

}  // namespace app
