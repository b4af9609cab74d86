// A batch worker: a process that extracts page after page as its parent asks, under a
// memory ceiling of its own, so a page that exhausts it costs that page alone.
#pragma once

#include <cstdint>

namespace cli {

struct WorkerSettings {
  double timeoutSeconds = 25;  // each page's own deadline, fetch included
  uint64_t memoryBytes = 0;    // the worker's address-space ceiling; 0: none
};

// Serves requests from `requests` until it ends, answering on `responses`; never returns.
[[noreturn]] void runWorker(int requests, int responses, const WorkerSettings& settings);

}  // namespace cli
