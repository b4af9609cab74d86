// Running the built lucidra (and the first program beside it) from the tests.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/peers.h"

namespace lucidra_cli_test {

using qae_test::readFile;
using qae_test::TempDir;

struct RunResult {
  int status = -1;
  std::string out, err;
};

inline std::string lucidraPath() { return std::string(QAE_BINARY_DIR) + "/lucidra"; }
inline std::string firstProgramPath() { return std::string(QAE_BINARY_DIR) + "/quillory-article-extractor"; }

// Starts argv with standard input from `stdinPath` and the two outputs into files; returns
// the pid (the caller waits).
inline pid_t spawn(const std::vector<std::string>& argv, const std::string& stdinPath, const std::string& outPath,
                   const std::string& errPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    int in = open(stdinPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

inline int waitExit(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Runs a program to its end with `input` on standard input.
inline RunResult run(const std::vector<std::string>& argv, const std::string& input = "") {
  TempDir dir;
  dir.write("in", input);
  RunResult r;
  r.status = waitExit(spawn(argv, dir.file("in"), dir.file("out"), dir.file("err")));
  r.out = readFile(dir.file("out"));
  r.err = readFile(dir.file("err"));
  return r;
}

inline RunResult lucidra(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), lucidraPath());
  return run(args, input);
}

// The JSON lines of a batch's output.
inline std::vector<nlohmann::json> jsonLines(const std::string& text) {
  std::vector<nlohmann::json> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(nlohmann::json::parse(l));
  return out;
}

// The pids of a process's children (Linux keeps them per thread).
inline std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> out;
  std::istringstream in(
      readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t c; in >> c;) out.push_back(c);
  return out;
}

// Waits until `done` holds, up to `ms`.
template <class F>
bool eventually(F done, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// A page with an article and every kind of metadata the JSON object carries.
inline const char* kArticlePage =
    "<!DOCTYPE html><html lang=\"en-GB\"><head><title>Harbour news</title>"
    "<meta name=\"author\" content=\"Ann Byline\">"
    "<meta property=\"og:site_name\" content=\"Coast Daily\">"
    "<meta property=\"og:image\" content=\"https://cdn.example/harbour.jpg\">"
    "<meta name=\"description\" content=\"The harbour reopens after the storm.\">"
    "<meta property=\"article:published_time\" content=\"2026-03-01T08:00:00Z\">"
    "<meta property=\"article:modified_time\" content=\"2026-03-02T09:30:00Z\">"
    "<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"/favicon.png\">"
    "</head><body><nav><a href='/'>Home</a></nav><article><h1>Harbour news</h1>"
    "<p>The old harbour of the town was rebuilt this spring, and the fishing boats have come back to the quay "
    "where they used to moor before the storm, which pleases everyone who lives along the water.</p>"
    "<p>Engineers spent the winter on the new breakwater, placing thousands of stones by hand, and the result, "
    "as the harbour master said on Tuesday, is a wall that should stand for another hundred years at least.</p>"
    "<p>Visitors can walk along the top of the <a href=\"/breakwater\">breakwater</a> in the evenings, and a "
    "small cafe has opened at its far end, serving coffee, cake and the fish the boats bring in.</p>"
    "</article><footer>Contact</footer></body></html>";

}  // namespace lucidra_cli_test
