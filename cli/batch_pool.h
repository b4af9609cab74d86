// The batch's parent: a fixed set of worker processes fed one page at a time over pipes,
// the lines put back in input order through a bounded window, and every page held to its
// deadline (a worker past it is killed) and to its worker's memory ceiling (a worker that
// dies is replaced). A page that fails in any of these ways costs its own line only.
#pragma once

#include <string>
#include <vector>

#include "cli/batch_inputs.h"
#include "cli/batch_worker.h"
#include "cli/progress.h"
#include "platform/base/error.h"

namespace cli {

struct PoolSettings {
  size_t jobs = 1;
  WorkerSettings worker;
  // How long past its deadline a page may run before its worker is killed: the engine
  // and the fetch stop themselves at the deadline, this catches what does not.
  double killMarginSeconds = 2;
};

// Writes one line per page not marked in `skip`, in input order, to `outFd` (named
// `outName` in a write error). Only a write error on the output ends the run early.
platform::Status runPages(const std::vector<PageInput>& pages, const std::vector<bool>& skip, int outFd,
                          const std::string& outName, const PoolSettings& settings, Progress& progress);

}  // namespace cli
