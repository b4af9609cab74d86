// The built program fetching pages from a real server, with a configuration on stdin.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "network_fixture.h"

namespace {

using qae_test::HttpTestServer;
using qae_test::q;
using qae_test::TempDir;

struct RunResult {
  int status = -1;
  std::string out, err;
};

RunResult runProgram(const std::vector<std::string>& args, const std::string& config) {
  TempDir dir;
  dir.write("config.json", config);
  std::string cmd = std::string(QAE_BINARY_DIR) + "/quillory-article-extractor";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " < " + dir.file("config.json") + " > " + dir.file("out") + " 2> " + dir.file("err");
  RunResult r;
  int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = qae_test::readFile(dir.file("out"));
  r.err = qae_test::readFile(dir.file("err"));
  return r;
}

const char* kArticle =
    "<html><head><title>Harbour news</title></head><body><nav><a href='/'>Home</a></nav>"
    "<article><h1>Harbour news</h1>"
    "<p>The old harbour of the town was rebuilt this spring, and the fishing boats have come back to the quay "
    "where they used to moor before the storm, which pleases everyone who lives along the water.</p>"
    "<p>Engineers spent the winter on the new breakwater, placing thousands of stones by hand, and the result, "
    "as the harbour master said on Tuesday, is a wall that should stand for another hundred years at least.</p>"
    "<p>Visitors can walk along the top of the breakwater in the evenings, and a small cafe has opened at its "
    "far end, serving coffee, cake and, of course, the fish that the boats bring in every morning.</p>"
    "</article><footer>Contact</footer></body></html>";

class Program : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    dir_->write("article.html", kArticle);
    server_ = new HttpTestServer();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }
  static std::string articleURL(const std::string& extra = "") {
    return server_->url("/article?file=" + q(dir_->file("article.html")) + extra);
  }
  static TempDir* dir_;
  static HttpTestServer* server_;
};
TempDir* Program::dir_ = nullptr;
HttpTestServer* Program::server_ = nullptr;

TEST_F(Program, FetchesThePageWithConfiguredHeadersAndCookies) {
  server_->clearLog();
  auto r = runProgram({"-t", articleURL("&gzip=1&chain=1")},
                      R"({"headers": {"X-Token": "t1", "cookie": "session=abc"}})");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("breakwater"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  auto first = qae_test::request(*server_, 0), second = qae_test::request(*server_, 1);
  EXPECT_EQ(qae_test::header(first, "X-Token"), "t1");
  EXPECT_EQ(qae_test::header(second, "Cookie"), "session=abc");
}

TEST_F(Program, FetchFailuresEndTheRunWithOneLine) {
  struct Case {
    std::string url;
    std::string config;
    std::string err;
  } cases[] = {
      {server_->url("/x?status=404"), "", "fetching page: Not Found\n"},
      {server_->url("/x?size=10485761"), "", "downloaded HTML exceeds 10485760 bytes\n"},
      {server_->url("/x?chain=10"), "", "fetching page: Get \"/x?chain=0\": stopped after 10 redirects\n"},
      {server_->url("/x"), R"({"proxy": {}})", "invalid proxy address: expected host:port\n"},
      {server_->url("/x"), R"({"proxy": {"type": "socks4", "address": "127.0.0.1:1"}})",
       "unsupported proxy type: expected http or socks5\n"},
      {server_->url("/x?status=302&location=" + q("ftp://me:Secr3tPw@files.example/")), "",
       "fetching page: Get \"ftp://me:xxxxx@files.example/\": refusing redirect to unsupported protocol scheme "
       "\"ftp\"\n"},
  };
  for (const auto& c : cases) {
    auto r = runProgram({c.url}, c.config);
    EXPECT_EQ(r.status, 1) << c.url;
    EXPECT_EQ(r.out, "") << c.url;
    EXPECT_EQ(r.err, c.err) << c.url;
  }
}

TEST_F(Program, APasswordInThePageURLIsNeverPrinted) {
  std::string port = std::to_string(qae_test::freePort());
  auto r = runProgram({"http://reader:Secr3tPw@127.0.0.1:" + port + "/page"}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("fetching page: Get \"http://reader:xxxxx@127.0.0.1:" + port + "/page\": ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("Secr3tPw"), std::string::npos);
}

}  // namespace
