// The Article's two renderings.
#include "lucidra/article.h"

#include "lucidra/render/inner_text.h"
#include "platform/html/serializer.h"

namespace lucidra {
namespace {
// Gives both renderings the same error text when Node is null.
platform::Error nodeIsNil() { return platform::Error("the Node field is nil"); }
}  // namespace

platform::Status Article::RenderHTML(platform::Sink& w) const {
  if (!Node) return nodeIsNil();
  return platform::html::renderOuter(Node, w);
}

platform::Status Article::RenderText(platform::Sink& w) const {
  if (!Node) return nodeIsNil();
  // InnerText builds the whole text first, so the sink receives it in a single write.
  return w.write(InnerText(Node));
}

}  // namespace lucidra
