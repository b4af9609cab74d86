// lucidra: articles with all their metadata, one page or a batch of many.
#include <unistd.h>

#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/extract_command.h"
#include "net/std_streams.h"
#include "net/working_memory.h"

namespace {

constexpr const char* kUsage =
    "usage: lucidra extract [--format json|html|text] [--url URL] [FILE|-]\n"
    "       lucidra batch [--jobs N] [--out FILE|-] [--timeout S] [--memory MIB] [--resume] INPUT...\n";

}  // namespace

int main(int argc, char** argv) {
  // A reader that closed the pipe must give a write error, not a signal death.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  net::FdSink out(STDOUT_FILENO, "/dev/stdout");
  net::FdSink err(STDERR_FILENO, "/dev/stderr");
  if (args.empty() || args[0] == "-h" || args[0] == "--help") {
    (args.empty() ? err : out).write(kUsage);
    return args.empty() ? 1 : 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());

  platform::Status st;
  try {
    if (command == "extract") {
      // One page, as the first program runs: the heap kept and its working memory mapped ahead.
      net::keepFreedMemoryForReuse();
      if (!net::useLargePagesForHeap()) net::reserveWorkingMemory(net::kStartReserve);
      st = cli::runExtract(args, out);
    } else if (command == "batch") {
      st = cli::runBatch(args, out);
    } else {
      st = platform::Error("unknown command \"" + command + "\": expected extract or batch");
    }
  } catch (const std::bad_alloc&) {
    st = platform::Error("out of memory");
  }
  if (st.ok() || st.error().is(platform::ErrorKind::Help)) return 0;
  err.write(st.error().message + "\n");
  return 1;
}
