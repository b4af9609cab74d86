/*
 * Runs the batch command: options are parsed and checked, and the inputs are read into an ordered
 * page list. With --resume, the output file is read first so that the pages it already holds are
 * marked to skip. Only then is the output opened, appending when resuming and truncating
 * otherwise. The pool writes the remaining lines while the progress display runs on standard
 * error.
 */
#include "cli/batch_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cli/batch_inputs.h"
#include "cli/batch_pool.h"
#include "cli/batch_resume.h"
#include "cli/command_line.h"
#include "cli/progress.h"
#include "net/std_streams.h"
#include "net/working_memory.h"

namespace cli {
namespace {

constexpr double kDefaultTimeout = 25;        // the first program's time for one page
constexpr uint64_t kDefaultMemoryMiB = 1024;  // a 10 MiB page takes a few hundred

// Accepts only a whole string that strtod reads fully and that lies in (0, 1e9]. "2.5" gives 2.5,
// while "3x" stops at the x, and an empty text, zero, a negative number, NaN or an out-of-range
// value are refused.
platform::Result<double> positiveNumber(const std::string& name, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !(v > 0) || v > 1e9)
    return platform::Error("invalid value \"" + text + "\" for --" + name + ": expected a positive number");
  return v;
}

struct BatchOptions {
  PoolSettings pool;
  std::string out = "-";
  bool resume = false;
  std::vector<std::string> inputs;
};

platform::Result<BatchOptions> batchOptions(const ParsedArgs& args) {
  BatchOptions o;
  const unsigned cpus = std::thread::hardware_concurrency();
  // hardware_concurrency may report 0 when the count is unknown, so one job is the fallback.
  o.pool.jobs = cpus ? cpus : 1;
  o.pool.worker.timeoutSeconds = kDefaultTimeout;
  o.pool.worker.memoryBytes = kDefaultMemoryMiB << 20;
  if (auto it = args.values.find("jobs"); it != args.values.end()) {
    auto v = positiveNumber("jobs", it->second);
    if (!v.ok()) return v.error();
    // A fractional count fails here: for "2.5" the cast gives 2, which differs from 2.5.
    if (*v != static_cast<size_t>(*v) || *v > 1024)
      return platform::Error("invalid value \"" + it->second + "\" for --jobs: expected a whole number from 1 to 1024");
    o.pool.jobs = static_cast<size_t>(*v);
  }
  if (auto it = args.values.find("timeout"); it != args.values.end()) {
    auto v = positiveNumber("timeout", it->second);
    if (!v.ok()) return v.error();
    o.pool.worker.timeoutSeconds = *v;
  }
  if (auto it = args.values.find("memory"); it != args.values.end()) {
    auto v = positiveNumber("memory", it->second);
    if (!v.ok()) return v.error();
    // The value is in MiB: "1.5" becomes 1572864 bytes.
    o.pool.worker.memoryBytes = static_cast<uint64_t>(*v * 1048576.0);
  }
  if (auto it = args.values.find("out"); it != args.values.end()) o.out = it->second;
  o.resume = args.switches.count("resume") > 0;
  if (o.resume && o.out == "-") return platform::Error("--resume needs --out FILE: the pages done are read from it");
  o.inputs = args.positional;
  if (o.inputs.empty()) return platform::Error(kBatchUsage);
  return o;
}

}  // namespace

platform::Status runBatch(const std::vector<std::string>& args, platform::Sink& out) {
  auto parsed = parseArgs(args, {"jobs", "out", "timeout", "memory"}, {"resume"});
  if (!parsed.ok()) return parsed.error();
  if (parsed->help) {
    out.write(std::string(kBatchUsage) + "\n");
    return platform::Error("", platform::ErrorKind::Help);
  }
  auto opts = batchOptions(*parsed);
  if (!opts.ok()) return opts.error();

  auto pages = readInputs(opts->inputs);
  if (!pages.ok()) return pages.error();

  std::vector<bool> skip(pages->size(), false);
  size_t skipped = 0;
  if (opts->resume) {
    auto done = pagesAlreadyDone(opts->out);
    if (!done.ok()) return done.error();
    for (size_t i = 0; i < pages->size(); ++i) {
      // Each done line is used up by one page with the same encoded input. An input listed twice
      // with only one line done skips its first occurrence and runs again for the second.
      auto it = done->find(encodedInput((*pages)[i].input));
      if (it == done->end() || it->second == 0) continue;
      --it->second;
      skip[i] = true;
      ++skipped;
    }
  }

  int outFd = STDOUT_FILENO;
  if (opts->out != "-") {
    // Truncating here would drop the lines the resume count relied on, so resume appends instead.
    const int mode = O_WRONLY | O_CREAT | O_CLOEXEC | (opts->resume ? O_APPEND : O_TRUNC);
    outFd = open(opts->out.c_str(), mode, 0644);
    if (outFd < 0) return platform::Error("open " + opts->out + ": " + net::errnoText(errno));
  }
  // The lines pass through the heap one after another: freed buffers are kept for the next.
  net::keepFreedMemoryForReuse();
  Progress progress(STDERR_FILENO, isatty(STDERR_FILENO) == 1, pages->size(), skipped);
  progress.draw(true);
  platform::Status st =
      runPages(*pages, skip, outFd, opts->out == "-" ? "/dev/stdout" : opts->out, opts->pool, progress);
  progress.finish();
  // A failed close is reported only when the run itself succeeded; otherwise the run's error is
  // returned.
  if (outFd != STDOUT_FILENO && close(outFd) != 0 && st.ok())
    return platform::Error("close " + opts->out + ": " + net::errnoText(errno));
  return st;
}

}  // namespace cli
