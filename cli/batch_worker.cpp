#include "cli/batch_worker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <new>
#include <string>

#include "cli/article_json.h"
#include "cli/batch_protocol.h"
#include "cli/page_job.h"
#include "net/working_memory.h"

namespace cli {
namespace {

// The sanitizers reserve terabytes of address space for their shadow memory: a ceiling
// on it would stop the worker before its first page.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCeilingPossible = false;
#else
constexpr bool kCeilingPossible = true;
#endif

void setMemoryCeiling(uint64_t bytes) {
  if (bytes == 0 || !kCeilingPossible) return;
  rlimit lim{bytes, bytes};
  setrlimit(RLIMIT_AS, &lim);
}

struct Request {
  uint64_t index = 0;
  std::string input;
  std::string url;
};

bool readRequest(int fd, Request& r) {
  RequestHeader h{};
  if (!readFull(fd, &h, sizeof h)) return false;
  r.index = h.index;
  r.input.resize(h.inputSize);
  r.url.resize(h.urlSize);
  return readFull(fd, r.input.data(), h.inputSize) && readFull(fd, r.url.data(), h.urlSize);
}

// The page's line into `line` (cleared first, its capacity kept for the next page).
uint32_t answer(const Request& r, lucidra::Options& options, const WorkerSettings& settings, std::string& line) {
  const auto timeout = std::chrono::duration_cast<platform::Deadline::Clock::duration>(
      std::chrono::duration<double>(settings.timeoutSeconds));
  lucidra::Extracted page = extractPage(r.input, r.url, options, platform::Deadline::after(timeout));
  line.clear();
  if (page.ok()) {
    appendArticleLine(line, &r.input, page);
    return 0;
  }
  appendErrorLine(line, r.input, page.error.message);
  const bool leave = page.error.kind == lucidra::ErrorKind::OutOfMemory;
  return kPageFailed | (leave ? uint32_t{kWorkerLeaves} : 0u);
}

}  // namespace

void runWorker(int requests, int responses, const WorkerSettings& settings) {
  // A parent that has gone makes the next write fail, not kill the worker silently mid-line.
  std::signal(SIGPIPE, SIG_IGN);
  net::keepFreedMemoryForReuse();
  if (!net::useLargePagesForHeap()) net::reserveWorkingMemory(net::kStartReserve);
  setMemoryCeiling(settings.memoryBytes);

  lucidra::Options options;
  Request request;
  std::string line;
  while (readRequest(requests, request)) {
    uint32_t flags;
    try {
      flags = answer(request, options, settings, line);
    } catch (const std::bad_alloc&) {
      // The line itself did not fit: a short one in memory the failure freed.
      line.clear();
      line.shrink_to_fit();
      appendErrorLine(line, request.input, "out of memory");
      flags = kPageFailed | kWorkerLeaves;
    }
    ResponseHeader h{request.index, static_cast<uint32_t>(line.size()), flags};
    if (!writeFull(responses, &h, sizeof h, line.data(), line.size())) _exit(0);
    if (flags & kWorkerLeaves) _exit(0);
    // A line far above the usual size is not kept as the next page's buffer.
    if (line.capacity() > (size_t{8} << 20)) std::string().swap(line);
  }
  _exit(0);
}

}  // namespace cli
