// `lucidra batch [--jobs N] [--out FILE|-] [--timeout S] [--memory MIB] [--resume] INPUT...`:
// many pages, one JSON line each, in input order.
#pragma once

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/sink.h"

namespace cli {

constexpr const char* kBatchUsage =
    "usage: lucidra batch [--jobs N] [--out FILE|-] [--timeout S] [--memory MIB] [--resume] INPUT...";

// Help writes the usage line to `out` and returns the Help error.
platform::Status runBatch(const std::vector<std::string>& args, platform::Sink& out);

}  // namespace cli
