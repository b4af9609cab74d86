// Rendering the article for output: the output budget and the emptiness test.
#pragma once

#include <string>

#include "lucidra/article.h"
#include "platform/base/error.h"

namespace app {

// The article as plain text or HTML, at most 32 MiB, and not only white space.
platform::Result<std::string> renderArticle(bool plainText, const lucidra::Article& article);

}  // namespace app
