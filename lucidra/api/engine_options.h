// The public options turned into a Parser ready for one run.
#pragma once

#include "lucidra/options.h"
#include "lucidra/parser.h"
#include "platform/base/error.h"

namespace lucidra::api {

// A Parser with the engine options and the deadline of `options`; an AllowedVideos
// pattern that does not compile fails as invalid input.
platform::Result<Parser> parserFor(const Options& options);

}  // namespace lucidra::api
