// The built program end to end: command line, configuration, exit status, the streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <sstream>

#include "app/render_article.h"
#include "lucidra/parser.h"
#include "tests/app_cli/program.h"

namespace {

using qae_cli::htmlConfig;
using qae_cli::kUsage;
using qae_cli::Outcome;
using qae_cli::runProgram;

// The address used with supplied HTML; CliOutput also parses it as the base URL for the expected
// rendering.
const std::string kURL = "https://example.org/article";

// A failure: one line on standard error, status 1, nothing on standard output.
void expectFailure(const Outcome& o, const std::string& line) {
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, line + "\n");
  EXPECT_EQ(o.out, "");
}

TEST(CliHelp, PrintsTheUsageBlockAndSucceeds) {
  // All four spellings, with one or two dashes, behave alike even with a URL after them, and the
  // usage goes to standard error.
  for (const char* h : {"-h", "--h", "-help", "--help"}) {
    Outcome o = runProgram({h, kURL});
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0) << h;
    EXPECT_EQ(o.err, kUsage) << h;
    EXPECT_EQ(o.out, "") << h;
  }
}

TEST(CliFlags, ErrorsPrintLineUsageAndLineAgain) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"-x", kURL}, "flag provided but not defined: -x"},
      {{"--verbose=1", kURL}, "flag provided but not defined: -verbose"},
      {{"---t", kURL}, "bad flag syntax: ---t"},
      {{"-=t", kURL}, "bad flag syntax: -=t"},
      {{"-t=yes", kURL}, "invalid boolean value \"yes\" for -t: parse error"},
      {{"--b=", kURL}, "invalid boolean value \"\" for -b: parse error"},
  };
  for (const Case& c : cases) {
    Outcome o = runProgram(c.args);
    EXPECT_EQ(o.status, 1) << c.line;
    // A flag error prints its line, the whole usage block, then the line again; a double dash is
    // reported with one ("--verbose=1" gives "-verbose"), and a boolean flag takes only a value it
    // can parse.
    EXPECT_EQ(o.err, c.line + "\n" + kUsage + c.line + "\n");
    EXPECT_EQ(o.out, "");
  }
}

TEST(CliArguments, NotExactlyOnePositionalArgument) {
  const std::string usage = "usage: quillory-article-extractor [options] <url>";
  // Positional arguments are counted after flag parsing stops: a flag after the URL is a second
  // argument, "--" ends the flags so the later "-t" counts, and "-" alone is positional.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"-t"}, {kURL, "-t"}, {kURL, kURL}, {"--", "-t", kURL}, {"-", kURL}})
    expectFailure(runProgram(args, htmlConfig(qae_cli::articlePage())), usage);
}

TEST(CliArguments, RejectsAnythingButAnAbsoluteHttpURLWithAHost) {
  const std::string invalid = "invalid URL: expected an absolute HTTP or HTTPS URL";
  // Wrong scheme, no scheme, no host, a port without a host, an empty authority, an unclosed IPv6
  // bracket: each gets the same single line.
  for (const char* url : {"ftp://example.org/file", "example.org/article", "/article", "http://", "http://:8080/",
                          "https:///path", "mailto:someone@example.org", "http://[::1", "javascript:alert(1)"})
    expectFailure(runProgram({url}, htmlConfig(qae_cli::articlePage())), invalid);
}

TEST(CliArguments, AcceptsUpperCaseSchemesAndFlagsBeforeTheURL) {
  std::string config = htmlConfig(qae_cli::articlePage());
  // The scheme is matched without regard to case, and "--" before the URL is accepted.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"HTTPS://example.org/a"}, {"Http://example.org/a"}, {"--", "http://example.org/a"}}) {
    Outcome o = runProgram(args, config);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("The harbour wall"), std::string::npos);
  }
  Outcome text = runProgram({"-t", "--b", kURL}, config);
  EXPECT_EQ(text.status, 0) << text.err;
  // With both flags, text output wins, so no markup at all reaches standard output.
  EXPECT_EQ(text.out.find('<'), std::string::npos) << "-t wins over -b";
  Outcome html = runProgram({"-t=false", kURL}, config);
  EXPECT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(html.out.rfind("<div", 0), 0u);
}

// The bytes on standard output are exactly the rendering: nothing added, nothing trimmed.
TEST(CliOutput, IsTheRenderingWithNothingAdded) {
  std::string page = "<html><body><article>\n  " + qae_cli::articlePage() + "  \n</article></body></html>";
  for (bool plain : {false, true}) {
    auto url = platform::url::parse(kURL);
    // The expected bytes come from the same parser and renderer run in-process on the same page,
    // with kURL parsed as its address; the white space around the article checks that the program
    // neither trims nor adds.
    auto article = lucidra::FromReader(page, &*url);
    ASSERT_TRUE(article.ok());
    auto expected = app::renderArticle(plain, *article);
    ASSERT_TRUE(expected.ok());
    std::vector<std::string> args = plain ? std::vector<std::string>{"-t", kURL} : std::vector<std::string>{kURL};
    Outcome o = runProgram(args, htmlConfig(page));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, *expected);
  }
}

TEST(CliConfiguration, FailureRows) {
  struct Case {
    std::string input;
    std::string prefix;
  } cases[] = {
      {"{", "invalid JSON configuration: "},
      {"{\"html\":\"<p>x</p>\"} {}", "invalid JSON configuration: "},
      {"{\"html\": 12}", "invalid JSON configuration: "},
      {"{\"headers\": {\"X-Test\": 1}}", "invalid JSON configuration: "},
      {"[\"html\"]", "invalid JSON configuration: "},
      {"{\"proxy\": {}}", ""},  // the proxy address error of the client
  };
  for (const Case& c : cases) {
    // Each bad configuration fails before anything is written; the last row checks only that the
    // client's message is a single line, whatever it says.
    Outcome o = runProgram({kURL}, c.input);
    EXPECT_EQ(o.status, 1) << c.input;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind(c.prefix, 0), 0u) << o.err;
    // The only newline is the final one, so nested error text stays on one line.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
  }
}

TEST(CliConfiguration, SizeLimitsAtTheLimitAndOneByteOver) {
  const size_t configLimit = 16777216, htmlLimit = 10485760;
  std::string page = qae_cli::articlePage();
  std::string config = htmlConfig(page);
  // Spaces pad the configuration to exactly 16777216 bytes; one more space makes it fail.
  std::string padded = config + std::string(configLimit - config.size(), ' ');
  Outcome atLimit = runProgram({kURL}, padded);
  EXPECT_EQ(atLimit.status, 0) << atLimit.err;
  expectFailure(runProgram({kURL}, padded + " "), "reading configuration: size exceeds 16777216 bytes");

  // HTML of exactly 10 MiB after decoding: an escaped quote counts one byte.
  std::string comment = "<!--" + std::string(htmlLimit - page.size() - 7, '-') + "-->";
  // The comment's "<!--" and "-->" add 7 bytes to the dashes, so comment plus page is exactly the
  // HTML limit.
  std::string html = comment + page;
  ASSERT_EQ(html.size(), htmlLimit);
  Outcome htmlAtLimit = runProgram({kURL}, htmlConfig(html));
  EXPECT_EQ(htmlAtLimit.status, 0) << htmlAtLimit.err;
  // One extra byte of HTML fails with its own line, distinct from the configuration limit.
  expectFailure(runProgram({kURL}, htmlConfig(html + " ")), "supplied HTML exceeds 10485760 bytes");
}

TEST(CliConfiguration, SuppliedHTMLIsUsedUnchangedWithoutARequest) {
  qae_test::HttpTestServer server;
  // A single space is a page: no request is made, and the engine finds no article in it.
  expectFailure(runProgram({server.url("/page")}, "{\"html\":\" \"}"), "rendering article: the Node field is nil");
  // The server saw nothing: supplied HTML replaces the fetch even when it holds no article.
  EXPECT_TRUE(server.requests().empty());
  // An empty configuration fetches the page.
  Outcome fetched = runProgram({server.url("/page?body=" + std::string("%3Cp%3EFetched%20text%3C%2Fp%3E"))}, " \n");
  // Configuration of only white space counts as empty, so the page is fetched from the server,
  // exactly once.
  EXPECT_EQ(fetched.status, 0) << fetched.err;
  EXPECT_EQ(server.requests().size(), 1u);
}

// Standard input on a terminal carries no configuration: what is typed there is not read,
// and the page is fetched.
TEST(CliConsole, ATerminalOnStandardInputIsNotRead) {
  // A pseudo-terminal pair: the program gets the slave side as standard input while the test
  // writes typed input to the master side.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals on this machine";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // Typed input that would fail as configuration, followed by an end-of-file (^D).
  const char typed[] = "{not json\n\x04";
  // The input is written before the program starts, so a program that read standard input here
  // would see invalid configuration and fail.
  ASSERT_EQ(write(master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));

  qae_test::HttpTestServer server;
  qae_cli::Streams streams;
  streams.stdinFd = slave;
  Outcome o = runProgram({server.url("/?body=%3Cp%3EFrom%20the%20network%3C%2Fp%3E")}, "", streams, 30000);
  close(slave);
  close(master);
  EXPECT_TRUE(o.exited) << "the program waited on the terminal";
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("From the network"), std::string::npos);
  // One request shows the page came from the network and not from standard input.
  EXPECT_EQ(server.requests().size(), 1u);
}

// A reader that went away: one line and status 1, never a death by SIGPIPE.
TEST(CliOutput, ClosedStandardOutputIsAnOrdinaryFailure) {
  int fds[2];
  // With the read end closed before the run, every write to standard output fails with a broken
  // pipe.
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  qae_cli::Streams streams;
  streams.stdoutFd = fds[1];
  Outcome o = runProgram({kURL}, htmlConfig(qae_cli::articlePage()), streams);
  close(fds[1]);
  // exited is false when a signal ended the process, and then its number is shown.
  EXPECT_TRUE(o.exited) << "signal " << o.signal;
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "write /dev/stdout: broken pipe\n");
}

}  // namespace

namespace {

// -b embeds the article's images in the HTML output; with -t it does nothing at all.
TEST(CliEmbedding, OnlyForHtmlOutput) {
  qae_test::TempDir dir;
  const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                               0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                               0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
                               0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
                               0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The bytes above are stored as pixel.png; the image URL's query names that file and the
  // image/png content type for the test server.
  dir.write("pixel.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
  qae_test::HttpTestServer server;
  std::string page = qae_cli::articlePage();
  // The image goes just before the page's first "</div>", inside the article content.
  page.insert(page.find("</div>"), "<p><img src=\"" + server.url("/pixel.png?ctype=image/png&file=" + dir.file("pixel.png")) + "\"></p>");
  std::string config = htmlConfig(page);

  Outcome text = runProgram({"-t", "-b", kURL}, config);
  EXPECT_EQ(text.status, 0) << text.err;
  // No request at all: with -t the image is never fetched, not merely left out of the output.
  EXPECT_TRUE(server.requests().empty());

  Outcome html = runProgram({"-t=false", "-b", kURL}, config);
  EXPECT_EQ(html.status, 0) << html.err;
  // The image passed through the server exactly once and is inlined as a base64 data URI.
  EXPECT_NE(html.out.find("data:image/png;base64,"), std::string::npos) << html.out;
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
