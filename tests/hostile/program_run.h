// Runs the built program as a child process the way its callers do (URL argument,
// configuration on stdin, pipes for all three streams) and measures what the run cost:
// wall time, and the program's peak resident memory from wait4 in a small launcher
// (rusage_launcher.cpp) so that the test's own size does not count.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qae_test {

struct ProgramRun {
  bool exited = false;   // false: killed by a signal (a crash, or our hang guard)
  int status = -1;       // exit status when exited
  int signal = 0;        // the signal when not exited
  bool hungUp = false;   // our guard had to kill it
  std::string out, err;
  double seconds = 0;
  long peakKiB = 0;      // ru_maxrss of the child
};

// Whether the build under test carries the address and undefined-behaviour sanitizers;
// hostile inputs are then scaled down so the suite takes about as long as in a release build.
inline bool sanitizedBuild() {
  std::ifstream cache(std::string(QAE_BINARY_DIR) + "/CMakeCache.txt");
  for (std::string line; std::getline(cache, line);)
    if (line.rfind("QAE_SANITIZE:BOOL=ON", 0) == 0) return true;
  return false;
}

// Starts the program with `args`, feeds `input` on stdin and closes it, collects stdout and
// stderr. A run still going after `guardSeconds` counts as a hang and is killed.
inline ProgramRun runProgram(const std::vector<std::string>& args, const std::string& input,
                             double guardSeconds = 40) {
  int in[2], out[2], err[2], report[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) || pipe(report))
    throw std::runtime_error("pipe");
  std::string binary = std::string(QAE_BINARY_DIR) + "/quillory-article-extractor";
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(report[0]);
    setpgid(0, 0);  // the hang guard ends launcher and program together
    setenv("QAE_RUSAGE_FD", std::to_string(report[1]).c_str(), 1);
    // Environment proxies must not reroute the loopback traffic of these runs.
    for (const char* v : {"HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY", "http_proxy", "https_proxy", "no_proxy"})
      unsetenv(v);
    std::vector<char*> argv{self.data(), const_cast<char*>("--launch"), binary.data()};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  close(report[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);

  ProgramRun r;
  size_t written = 0;
  int inFd = in[1];
  if (input.empty()) close(inFd), inFd = -1;
  int fds[2] = {out[0], err[0]};
  std::string* sinks[2] = {&r.out, &r.err};
  char buf[65536];
  auto deadline = start + std::chrono::duration<double>(guardSeconds);
  while (fds[0] >= 0 || fds[1] >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      r.hungUp = true;
      break;
    }
    pollfd p[3];
    int n = 0;
    for (int fd : fds)
      if (fd >= 0) p[n++] = {fd, POLLIN, 0};
    if (inFd >= 0) p[n++] = {inFd, POLLOUT, 0};
    if (poll(p, n, 100) < 0) continue;
    for (int i = 0; i < n; ++i) {
      if (!p[i].revents) continue;
      if (p[i].fd == inFd) {
        ssize_t w = write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // A program that stops reading early (an oversized configuration) closes the pipe.
        if (written == input.size() || (w < 0 && errno != EAGAIN)) close(inFd), inFd = -1;
        continue;
      }
      for (int k = 0; k < 2; ++k) {
        if (p[i].fd != fds[k]) continue;
        ssize_t got = read(fds[k], buf, sizeof buf);
        if (got > 0) sinks[k]->append(buf, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR) close(fds[k]), fds[k] = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  for (int fd : fds)
    if (fd >= 0) close(fd);
  int launcherStatus = 0;
  waitpid(pid, &launcherStatus, 0);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char line[64] = {0};
  ssize_t got = read(report[0], line, sizeof line - 1);
  close(report[0]);
  int status = 0;
  if (got <= 0 || std::sscanf(line, "%d %ld", &status, &r.peakKiB) != 2) {
    r.signal = SIGKILL;  // no report: the guard killed the launcher
    return r;
  }
  r.exited = WIFEXITED(status);
  r.status = r.exited ? WEXITSTATUS(status) : -1;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return r;
}

// A JSON string literal for any bytes: quotes, backslashes and control characters escaped,
// everything else passed through as it is.
inline std::string jsonString(const std::string& s) {
  std::string o = "\"";
  o.reserve(s.size() + s.size() / 8 + 2);
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') o += '\\', o += static_cast<char>(c);
    else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      o += esc;
    } else o += static_cast<char>(c);
  }
  return o + "\"";
}

// The configuration that supplies `html` as the page.
inline std::string htmlConfig(const std::string& html) { return "{\"html\": " + jsonString(html) + "}"; }

}  // namespace qae_test
