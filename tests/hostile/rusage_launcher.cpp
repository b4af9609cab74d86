// The test executable doubles as a small launcher for the program under test. A child
// forked from the test process would inherit the test's own resident size as its peak
// (Linux keeps the high-water mark of the memory image it replaced at exec), and the test
// holds the large hostile inputs. So the test re-executes itself with
// QAE_RUSAGE_FD set; this fresh, small process forks and execs the program, waits for
// it, and reports its raw wait status and ru_maxrss on that descriptor.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void launchAndReport(int reportFd, char** argv) {
  // A limit on the program's address space, as callers may set one (QAE_TEST_AS_LIMIT bytes).
  const char* asLimit = std::getenv("QAE_TEST_AS_LIMIT");
  pid_t pid = fork();
  if (pid == 0) {
    close(reportFd);
    if (asLimit) {
      const rlim_t bytes = std::strtoull(asLimit, nullptr, 10);
      const rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(124);
    }
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) _exit(125);
  char line[64];
  int n = std::snprintf(line, sizeof line, "%d %ld\n", status, usage.ru_maxrss);
  (void)!write(reportFd, line, static_cast<size_t>(n));
  _exit(0);
}

// Runs before GoogleTest's main: argv is read from /proc because static initialisers get
// no arguments. Layout: <test binary> --launch <program> <args...>
bool launchIfAsked() {
  const char* fdText = std::getenv("QAE_RUSAGE_FD");
  if (!fdText) return false;
  FILE* f = std::fopen("/proc/self/cmdline", "rb");
  if (!f) _exit(126);
  static char buf[1 << 16];
  size_t len = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[len] = '\0';
  static char* argv[256];
  int argc = 0;
  for (size_t i = 0; i < len && argc < 255; i += std::strlen(buf + i) + 1) argv[argc++] = buf + i;
  argv[argc] = nullptr;
  if (argc < 3 || std::strcmp(argv[1], "--launch") != 0) _exit(126);
  int fd = std::atoi(fdText);
  unsetenv("QAE_RUSAGE_FD");
  launchAndReport(fd, argv + 2);
}

const bool launched = launchIfAsked();

}  // namespace
