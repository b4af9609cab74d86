// Runs the built program as a child process with chosen standard streams.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/peers.h"

namespace qae_cli {

inline std::string programPath() {
  const char* dir = std::getenv("QAE_BINARY_DIR");
  return std::string(dir ? dir : QAE_BINARY_DIR) + "/quillory-article-extractor";
}

struct Outcome {
  bool exited = false;  // false: killed by a signal, or did not finish in time
  int status = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

// How standard input and output are attached.
struct Streams {
  int stdinFd = -1;   // -1: the file with `input`
  int stdoutFd = -1;  // -1: a file that is read back into Outcome::out
};

// Waits at most `timeoutMs` for the child; kills it (by its pid) when it overstays.
inline Outcome waitFor(pid_t pid, int timeoutMs) {
  Outcome o;
  int ws = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pid_t r = waitpid(pid, &ws, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &ws, 0);
      return o;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(ws)) o.exited = true, o.status = WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) o.signal = WTERMSIG(ws);
  return o;
}

// Runs the program with `args`; `input` is its standard input (a regular file).
inline Outcome runProgram(const std::vector<std::string>& args, const std::string& input = "",
                          Streams streams = {}, int timeoutMs = 60000,
                          const std::vector<std::string>& extraEnv = {}) {
  qae_test::TempDir dir;
  dir.write("in", input);
  std::string inPath = dir.file("in"), outPath = dir.file("out"), errPath = dir.file("err");

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (streams.stdinFd >= 0) posix_spawn_file_actions_adddup2(&fa, streams.stdinFd, 0);
  else posix_spawn_file_actions_addopen(&fa, 0, inPath.c_str(), O_RDONLY, 0);
  if (streams.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, streams.stdoutFd, 1);
  else posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::string path = programPath();
  std::vector<char*> argv{path.data()};
  std::vector<std::string> copies(args);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  // No proxy from the test environment may reach the program.
  std::vector<std::string> envCopies{"PATH=/usr/bin:/bin"};
  for (const auto& e : extraEnv) envCopies.push_back(e);
  std::vector<char*> envp;
  for (auto& e : envCopies) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The program must protect itself from SIGPIPE: it starts with the default action.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return {};
  Outcome o = waitFor(pid, timeoutMs);
  if (streams.stdoutFd < 0) o.out = qae_test::readFile(outPath);
  o.err = qae_test::readFile(errPath);
  return o;
}

inline const std::string kUsage =
    "Usage of quillory-article-extractor:\n"
    "  -b\tEmbed images as base64 (HTML output only)\n"
    "  -t\tOutput plain text instead of HTML\n";

// A configuration whose "html" is the given page (JSON-escaped).
inline std::string htmlConfig(const std::string& html) {
  std::string out = "{\"html\":\"";
  for (char c : html) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"}";
}

// A small page the engine extracts an article from.
inline std::string articlePage() {
  std::string p = "<html><head><title>Harbour notes</title></head><body><div class=\"content\">";
  for (int i = 0; i < 4; ++i)
    p += "<p>The harbour wall was repaired over the winter, and the fishing boats returned in spring, "
         "with the market stalls lining the quay again, as they had for a hundred years.</p>";
  return p + "</div></body></html>";
}

}  // namespace qae_cli
