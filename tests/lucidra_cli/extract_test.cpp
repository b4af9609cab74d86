// lucidra extract, the built binary: files, standard input and a real local HTTP server.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "tests/app_network/network_fixture.h"

namespace {

using namespace lucidra_cli_test;
using qae_test::HttpTestServer;

// The page file, the empty page and the HTTP server are made once in SetUpTestSuite and shared by
// every test in the suite, which only read them; TearDownTestSuite deletes them.
class Extract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    dir_->write("article.html", kArticlePage);
    dir_->write("empty.html", "<html><body> </body></html>");
    server_ = new HttpTestServer();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }
  static std::string page() { return dir_->file("article.html"); }
  static TempDir* dir_;
  static HttpTestServer* server_;
};
TempDir* Extract::dir_ = nullptr;
HttpTestServer* Extract::server_ = nullptr;

// The html and text fields must equal, byte for byte, what the first program prints for the same
// page and URL, so the JSON wraps that program's output rather than producing its own rendering.
TEST_F(Extract, JSONHoldsTheMetadataAndWhatTheFirstProgramPrints) {
  const std::string url = "https://coast.example/news/harbour";
  auto r = lucidra({"extract", "--url", url, page()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The whole object must be a single line, so the only newline allowed is the last byte.
  ASSERT_EQ(r.out.find('\n'), r.out.size() - 1);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["url"], url);
  EXPECT_EQ(j["title"], "Harbour news");
  EXPECT_EQ(j["byline"], "Ann Byline");
  EXPECT_EQ(j["excerpt"], "The harbour reopens after the storm.");
  EXPECT_EQ(j["siteName"], "Coast Daily");
  EXPECT_EQ(j["image"], "https://cdn.example/harbour.jpg");
  EXPECT_EQ(j["favicon"], "https://coast.example/favicon.png");
  EXPECT_EQ(j["language"], "en-GB");
  EXPECT_EQ(j["publishedTime"], "2026-03-01T08:00:00Z");
  EXPECT_EQ(j["modifiedTime"], "2026-03-02T09:30:00Z");

  // The first program takes the page inside a JSON object on standard input; building it with dump
  // escapes the page's quotes and newlines.
  const std::string config = nlohmann::json{{"html", kArticlePage}}.dump();
  auto html = run({firstProgramPath(), url}, config);
  auto text = run({firstProgramPath(), "-t", url}, config);
  ASSERT_EQ(html.status, 0);
  EXPECT_EQ(j["html"], html.out);
  EXPECT_EQ(j["text"], text.out);
  EXPECT_NE(html.out.find("href=\"https://coast.example/breakwater\""), std::string::npos);
  EXPECT_GT(j["wordCount"].get<int>(), 80);

  // The other formats print the same bytes alone; standard input serves as the file.
  EXPECT_EQ(lucidra({"extract", "--format", "html", "--url", url, page()}).out, html.out);
  EXPECT_EQ(lucidra({"extract", "--format=text", "--url", url, "-"}, kArticlePage).out, text.out);
  EXPECT_EQ(lucidra({"extract", "--format", "text", "--url", url}, "").status, 1);  // --url alone fetches
}

TEST_F(Extract, WithoutAURLRelativeLinksStayAsWritten) {
  auto r = lucidra({"extract"}, kArticlePage);
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["url"], "");
  EXPECT_EQ(j["favicon"], "/favicon.png");
  EXPECT_NE(j["html"].get<std::string>().find("href=\"/breakwater\""), std::string::npos);
}

TEST_F(Extract, FetchesTheURLAndReportsTheURLAfterRedirects) {
  // The reported URL must carry chain=0 while the request asked for chain=2, and the server must
  // have seen at least three requests. Because the server lives for the whole suite, its request
  // list may also hold other tests' requests, hence >= rather than ==.
  const std::string url =
      server_->url("/news?chain=2&file=" + qae_test::q(page()));
  auto r = lucidra({"extract", "--url", url});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["title"], "Harbour news");
  EXPECT_NE(j["url"].get<std::string>().find("chain=0"), std::string::npos) << j["url"];
  EXPECT_EQ(server_->requests().size() >= 3, true);
}

// Every failure must exit with status 1, print nothing on standard output, and write exactly one
// message line ending in a newline.
TEST_F(Extract, FailuresAreOneLineOnStandardErrorAndNothingElse) {
  struct Case {
    std::vector<std::string> args;
    std::string input, message;
  } cases[] = {
      {{"extract", dir_->file("empty.html")}, "", "rendering article: the Node field is nil\n"},
      {{"extract", dir_->file("missing.html")}, "", "open " + dir_->file("missing.html") + ": no such file or directory\n"},
      {{"extract", "--format", "xml"}, "", "unknown format \"xml\": expected json, html or text\n"},
      {{"extract", "--url", "ftp://example.org/"}, "", "invalid URL: expected an absolute HTTP or HTTPS URL\n"},
      {{"extract", "--colour"}, "", "unknown option: --colour\n"},
      {{"extract", "a.html", "b.html"}, "", "usage: lucidra extract [--format json|html|text] [--url URL] [FILE|-]\n"},
      {{"extract", "--url", server_->url("/gone?status=404")}, "", "fetching page: Not Found\n"},
      {{"extract", "-"}, std::string(10485761, 'a'), "read /dev/stdin: size exceeds 10485760 bytes\n"},
      {{"convert"}, "", "unknown command \"convert\": expected extract or batch\n"},
  };
  // The 10485761-byte input is one byte over the 10485760-byte budget named in its message.
  for (const auto& c : cases) {
    auto r = lucidra(c.args, c.input);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(r.err, c.message);
  }
}

}  // namespace
