// Sets of tags the engine's passes share.
#pragma once

#include "platform/html/tags.h"

namespace lucidra {

// blockLevelTags (blockquote, dl, div, img, ol, p, pre, table, ul, select).
bool isBlockLevelTag(platform::html::Tag t);
// phrasingTags (the 58 phrasing tags; "math" and "svg" are not among them).
bool isPhrasingTag(platform::html::Tag t);

}  // namespace lucidra
