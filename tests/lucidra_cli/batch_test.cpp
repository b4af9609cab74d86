// lucidra batch, the built binary: real files, a FIFO, a real local HTTP server, kills
// from outside, and a pseudo-terminal for the progress line.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>

#include "cli_fixture.h"
#include "tests/app_network/network_fixture.h"

namespace {

using namespace lucidra_cli_test;
using qae_test::HttpTestServer;

class Batch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new HttpTestServer();
    pages_ = new TempDir();
    pages_->write("article.html", kArticlePage);
    pages_->write("empty.html", "<html><body> </body></html>");
  }
  static void TearDownTestSuite() {
    delete server_;
    delete pages_;
  }
  // A URL the server answers with the article page (its query makes each URL distinct).
  static std::string articleURL(const std::string& tag, const std::string& extra = "") {
    return server_->url("/" + tag + "?file=" + qae_test::q(pages_->file("article.html")) + extra);
  }
  static size_t requestsFor(const std::string& tag) {
    size_t n = 0;
    for (const auto& r : server_->requests())
      if (nlohmann::json::parse(r)["path"].get<std::string>().rfind("/" + tag + "?", 0) == 0) ++n;
    return n;
  }
  static HttpTestServer* server_;
  static TempDir* pages_;
  TempDir dir_;
};
HttpTestServer* Batch::server_ = nullptr;
TempDir* Batch::pages_ = nullptr;

TEST_F(Batch, EveryKindOfInputGivesOneLineInInputOrder) {
  mkdir(dir_.file("site").c_str(), 0755);
  dir_.write("site/b.html", kArticlePage);
  dir_.write("site/a.htm", kArticlePage);
  dir_.write("site/notes.txt", "not a page");
  const std::string article = pages_->file("article.html");
  dir_.write("list.txt", articleURL("fetched") + "\n\n" + article + "\thttps://coast.example/news\r\n" +
                             dir_.file("missing.html") + "\n" + pages_->file("empty.html") + "\n");
  auto r = lucidra({"batch", "--jobs", "2", dir_.file("list.txt"), dir_.file("site"), "-"}, article + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // not a terminal: no progress line
  auto lines = jsonLines(r.out);
  std::vector<std::string> inputs;
  for (const auto& l : lines) inputs.push_back(l["input"]);
  EXPECT_EQ(inputs, (std::vector<std::string>{articleURL("fetched"), article, dir_.file("missing.html"),
                                               pages_->file("empty.html"), dir_.file("site/a.htm"),
                                               dir_.file("site/b.html"), article}));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0]["url"], articleURL("fetched"));
  EXPECT_EQ(lines[0]["title"], "Harbour news");
  EXPECT_EQ(lines[1]["url"], "https://coast.example/news");
  EXPECT_EQ(lines[1]["favicon"], "https://coast.example/favicon.png");
  EXPECT_EQ(lines[2], (nlohmann::json{{"input", dir_.file("missing.html")},
                                      {"error", "open " + dir_.file("missing.html") + ": no such file or directory"}}));
  EXPECT_EQ(lines[3]["error"], "rendering article: the Node field is nil");
  EXPECT_EQ(lines[4]["favicon"], "/favicon.png");  // no URL given: links as written
  EXPECT_EQ(lines[6]["html"], lines[4]["html"]);

  // The same line as lucidra extract gives, input apart.
  auto one = nlohmann::json::parse(lucidra({"extract", "--url", "https://coast.example/news", article}).out);
  auto batchLine = lines[1];
  batchLine.erase("input");
  EXPECT_EQ(batchLine, one);
}

TEST_F(Batch, HostilePagesCostTheirOwnLineAndTheBatchGoesOn) {
  // A FIFO nobody writes to: reading it blocks past any deadline, so the worker is killed.
  // The deadline leaves the huge page time to reach the memory ceiling on a loaded machine.
  ASSERT_EQ(mkfifo(dir_.file("stuck").c_str(), 0644), 0);
  // Far more tree than the memory ceiling allows (4 million nodes), and quickly: a page that
  // only just exceeds it may reach the deadline first.
  std::string huge = "<html><body>";
  for (int i = 0; i < 2000000; ++i) huge += "<p>x";
  dir_.write("huge.html", huge);
  const std::string article = pages_->file("article.html");
  dir_.write("list.txt", article + "\n" + dir_.file("stuck") + "\n" + article + "\n" + dir_.file("huge.html") +
                             "\n" + articleURL("slow", "&delay=8000") + "\n" + article + "\n");
  auto r = lucidra({"batch", "--jobs", "2", "--timeout", "2", "--memory", "200", dir_.file("list.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = jsonLines(r.out);
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i : {0, 2, 5}) EXPECT_EQ(lines[i]["title"], "Harbour news") << i;
  EXPECT_EQ(lines[1]["error"], "context deadline exceeded");  // killed by the parent
  // The fetch stops itself at the deadline.
  EXPECT_EQ(lines[4]["error"], "fetching page: Get \"" + articleURL("slow", "&delay=8000") + "\": context deadline exceeded");
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(lines[3]["error"], "out of memory");
#endif
}

TEST_F(Batch, AWorkerThatDiesOnAPageIsReplaced) {
  const std::string article = pages_->file("article.html");
  dir_.write("list.txt", article + "\n" + articleURL("crash", "&delay=20000") + "\n" + article + "\n");
  const pid_t batch = spawn({lucidraPath(), "batch", "--jobs", "1", "--out", dir_.file("out.jsonl"),
                             dir_.file("list.txt")},
                            "/dev/null", dir_.file("stdout"), dir_.file("stderr"));
  // The worker is inside the second page once the server has its request.
  ASSERT_TRUE(eventually([] { return requestsFor("crash") == 1; }));
  auto workers = childrenOf(batch);
  ASSERT_EQ(workers.size(), 1u);
  // The death of a failed assertion or an uncaught exception (and, unlike a segmentation
  // fault, not caught by the sanitizers' handlers in their builds).
  kill(workers[0], SIGABRT);
  ASSERT_EQ(waitExit(batch), 0) << readFile(dir_.file("stderr"));
  auto lines = jsonLines(readFile(dir_.file("out.jsonl")));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["error"], "worker died: killed by signal 6 (Aborted)");
  EXPECT_EQ(lines[2]["title"], "Harbour news");
}

TEST_F(Batch, ResumeAfterAKillDoesOnlyThePagesNotDone) {
  std::string list;
  for (int i = 0; i < 3; ++i) list += articleURL("before" + std::to_string(i)) + "\n";
  list += articleURL("hang", "&delay=30000") + "\n";
  for (int i = 0; i < 2; ++i) list += articleURL("after" + std::to_string(i)) + "\n";
  dir_.write("list.txt", list);
  const std::string out = dir_.file("out.jsonl");
  const pid_t batch = spawn({lucidraPath(), "batch", "--jobs", "1", "--out", out, dir_.file("list.txt")},
                            "/dev/null", dir_.file("stdout"), dir_.file("stderr"));
  ASSERT_TRUE(eventually([] { return requestsFor("hang") == 1; }));
  auto workers = childrenOf(batch);
  kill(batch, SIGKILL);
  waitExit(batch);
  for (pid_t w : workers) kill(w, SIGKILL);
  ASSERT_EQ(jsonLines(readFile(out)).size(), 3u);
  // A kill in the middle of a write leaves the last line cut short.
  {
    std::ofstream(out, std::ios::app) << "{\"input\":\"" << articleURL("hang", "&delay=30000") << "\",\"url\":\"ht";
  }

  // The page that hung answers at once this time.
  std::string resumed = list;
  resumed.replace(resumed.find("&delay=30000"), 12, "");
  dir_.write("list.txt", resumed);
  auto r = lucidra({"batch", "--jobs", "2", "--resume", "--out", out, dir_.file("list.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = jsonLines(readFile(out));
  ASSERT_EQ(lines.size(), 6u);
  std::istringstream in(resumed);
  std::string input;
  for (size_t i = 0; std::getline(in, input); ++i) {
    EXPECT_EQ(lines[i]["input"], input);
    EXPECT_EQ(lines[i]["title"], "Harbour news");
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(requestsFor("before" + std::to_string(i)), 1u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(requestsFor("after" + std::to_string(i)), 1u);

  // Everything done: a further resume changes nothing.
  const std::string before = readFile(out);
  ASSERT_EQ(lucidra({"batch", "--resume", "--out", out, dir_.file("list.txt")}).status, 0);
  EXPECT_EQ(readFile(out), before);
}

TEST_F(Batch, ProgressLineOnATerminalOnly) {
  std::string list;
  for (int i = 0; i < 5; ++i) list += pages_->file("article.html") + "\n";
  list += dir_.file("missing.html") + "\n";
  dir_.write("list.txt", list);

  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Standard error stays the terminal; the lines go to a file.
    const std::string out = dir_.file("out.jsonl");
    execl(lucidraPath().c_str(), "lucidra", "batch", "--jobs", "2", "--out", out.c_str(),
          dir_.file("list.txt").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string terminal;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) terminal.append(buf, static_cast<size_t>(n));
  close(master);
  ASSERT_EQ(waitExit(pid), 0) << terminal;
  EXPECT_NE(terminal.find("6/6 pages"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("pages/s, 1 failed, 0:00 left"), std::string::npos) << terminal;
  EXPECT_EQ(jsonLines(readFile(dir_.file("out.jsonl"))).size(), 6u);

  auto r = lucidra({"batch", "--jobs", "2", "--out", dir_.file("out2.jsonl"), dir_.file("list.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(Batch, BatchFailuresAreOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"batch"}, "usage: lucidra batch [--jobs N] [--out FILE|-] [--timeout S] [--memory MIB] [--resume] INPUT...\n"},
      {{"batch", "--resume", "x"}, "--resume needs --out FILE: the pages done are read from it\n"},
      {{"batch", "--jobs", "0", "x"}, "invalid value \"0\" for --jobs: expected a positive number\n"},
      {{"batch", "--timeout", "soon", "x"}, "invalid value \"soon\" for --timeout: expected a positive number\n"},
      {{"batch", dir_.file("nolist")}, "open " + dir_.file("nolist") + ": no such file or directory\n"},
      {{"batch", "--out", dir_.file("no/such/dir"), "-"}, "open " + dir_.file("no/such/dir") + ": no such file or directory\n"},
  };
  for (const auto& c : cases) {
    auto r = lucidra(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }
}

}  // namespace
