// The page fetch against a real HTTP server on loopback.
#include <gtest/gtest.h>

#include "net/limits.h"
#include "net/origin_policy.h"
#include "network_fixture.h"

namespace {

using qae_test::fetchWith;
using qae_test::header;
using qae_test::hasHeader;
using qae_test::HttpTestServer;
using qae_test::q;
using qae_test::request;

class PageFetch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    origin_ = new HttpTestServer();
    other_ = new HttpTestServer();
  }
  static void TearDownTestSuite() {
    delete origin_;
    delete other_;
  }
  void SetUp() override {
    origin_->clearLog();
    other_->clearLog();
  }
  static HttpTestServer* origin_;
  static HttpTestServer* other_;
};
HttpTestServer* PageFetch::origin_ = nullptr;
HttpTestServer* PageFetch::other_ = nullptr;

const std::string kTooLarge = "downloaded HTML exceeds 10485760 bytes";

TEST_F(PageFetch, PageBudgetAtTheLimitAndOneMore) {
  struct Case {
    std::string query;
    bool ok;
  } cases[] = {
      {"size=10485760", true},
      {"size=10485761", false},
      {"size=10485760&gzip=1", true},
      {"size=10485761&gzip=1", false},       // small on the wire, too large decompressed
      {"size=10485761&status=404", false},   // the budget wins over the status
      {"size=10485761&chunked=1", false},
      {"size=50000000&gzip=1&fill=0", false},  // a gzip bomb stops at the budget
  };
  for (const auto& c : cases) {
    auto r = fetchWith(origin_->url("/page?" + c.query));
    EXPECT_EQ(r.ok, c.ok) << c.query << ": " << r.error;
    if (c.ok) EXPECT_EQ(r.body.size(), 10485760u) << c.query;
    else EXPECT_EQ(r.error, kTooLarge) << c.query;
  }
}

TEST_F(PageFetch, StatusRule) {
  struct Case {
    const char* query;
    const char* error;  // "" = success
  } cases[] = {
      {"status=200", ""},
      {"status=201", ""},
      {"status=202&body=accepted", ""},
      {"status=203", "fetching page: Non-Authoritative Information"},
      {"status=204", "fetching page: No Content"},
      {"status=404", "fetching page: Not Found"},
      {"status=302", "fetching page: Found"},  // a redirect without Location is not followed
      {"status=299", "fetching page: "},
      {"status=503", "fetching page: Service Unavailable"},
  };
  for (const auto& c : cases) {
    auto r = fetchWith(origin_->url(std::string("/s?") + c.query));
    EXPECT_EQ(r.ok ? "" : r.error, c.error) << c.query;
  }
}

TEST_F(PageFetch, RedirectLimitNineAndTen) {
  auto nine = fetchWith(origin_->url("/r?chain=9&body=done"));
  ASSERT_TRUE(nine.ok) << nine.error;
  EXPECT_EQ(nine.body, "done");
  EXPECT_EQ(nine.finalURL, origin_->url("/r?chain=0&body=done"));
  EXPECT_EQ(origin_->requests().size(), 10u);

  origin_->clearLog();
  auto ten = fetchWith(origin_->url("/r?chain=10&body=done"));
  ASSERT_FALSE(ten.ok);
  // The refused Location is named as the server wrote it.
  EXPECT_EQ(ten.error, "fetching page: Get \"/r?chain=0&body=done\": stopped after 10 redirects");
  EXPECT_EQ(origin_->requests().size(), 10u);
}

TEST_F(PageFetch, RedirectHopsAndTheirErrors) {
  // 303 after a GET stays GET; the final URL is the target's.
  auto moved = fetchWith(origin_->url("/a?status=303&location=" + q(other_->url("/b?body=there"))));
  ASSERT_TRUE(moved.ok) << moved.error;
  EXPECT_EQ(moved.body, "there");
  EXPECT_EQ(moved.finalURL, other_->url("/b?body=there"));
  auto hop = request(*other_, 0);
  EXPECT_EQ(hop["method"], "GET");
  // Another origin is told only the page's origin, never its path and query.
  EXPECT_EQ(header(hop, "Referer"), origin_->url("/"));

  // Only http and https targets are followed; a password in the target is masked.
  auto ftp = fetchWith(origin_->url("/f?status=301&location=" + q("ftp://user:hunter2@files.example/x")));
  ASSERT_FALSE(ftp.ok);
  EXPECT_EQ(ftp.error,
            "fetching page: Get \"ftp://user:xxxxx@files.example/x\": refusing redirect to unsupported protocol scheme "
            "\"ftp\"");
  for (const char* target : {"file:///etc/passwd", "data:text/html,hi", "gopher://x/"}) {
    auto r = fetchWith(origin_->url("/f?status=302&location=" + q(target)));
    EXPECT_NE(r.error.find("refusing redirect to unsupported protocol scheme"), std::string::npos) << r.error;
  }
}

TEST_F(PageFetch, ConfiguredHeadersAndCookiesNeverLeaveThePageOrigin) {
  net::InputConfig cfg;
  cfg.Headers = {{"Authorization", "Bearer s3cret"},
                 {"x-custom", "mine"},
                 {"accept-language", "de-CH"},
                 {"Cookie", "a=1; b=2"}};
  // origin -> origin (same-origin hop) -> other -> origin
  std::string back = origin_->url("/back?echo=1");
  std::string viaOther = other_->url("/o?status=302&location=" + q(back));
  std::string page = origin_->url("/p?chain=1&status=302&location=" + q(viaOther));
  auto r = fetchWith(page, cfg);
  ASSERT_TRUE(r.ok) << r.error;

  auto first = request(*origin_, 0), sameHop = request(*origin_, 1);
  for (const auto& req : {first, sameHop}) {
    EXPECT_EQ(header(req, "Authorization"), "Bearer s3cret");
    EXPECT_EQ(header(req, "X-Custom"), "mine");
    EXPECT_EQ(header(req, "Cookie"), "a=1; b=2");
    EXPECT_EQ(header(req, "Accept-Language"), "de-CH");
    EXPECT_EQ(header(req, "User-Agent"), net::kBrowserIdentity);
    EXPECT_EQ(header(req, "Accept"), "*/*");
    EXPECT_EQ(header(req, "Accept-Encoding"), "gzip");
  }
  auto away = request(*other_, 0);
  EXPECT_FALSE(hasHeader(away, "Authorization"));
  EXPECT_FALSE(hasHeader(away, "X-Custom"));
  EXPECT_FALSE(hasHeader(away, "Cookie"));
  EXPECT_EQ(header(away, "Accept-Language"), "de-CH");
  EXPECT_EQ(header(away, "User-Agent"), net::kBrowserIdentity);

  // Back on the page origin: the first request's headers are copied again, and the
  // configured cookies come from the jar.
  auto returned = request(*origin_, 2);
  EXPECT_EQ(header(returned, "X-Custom"), "mine");
  EXPECT_EQ(header(returned, "Cookie"), "a=1; b=2");
}

TEST_F(PageFetch, ServerCookiesAreReturned) {
  // The page's server sets a cookie on a redirect; the next hop carries it. A cookie set
  // by another origin is returned to that origin too.
  std::string final = other_->url("/o2?echo=1");
  std::string hop = other_->url("/o1?status=302&cookie=" + q("theirs=2; Path=/") + "&location=" + q(final));
  std::string page = origin_->url("/p?chain=1&cookie=" + q("ours=1; Path=/") + "&status=302&location=" + q(hop));
  net::InputConfig cfg;
  cfg.Headers = {{"Cookie", "conf=0"}};
  auto r = fetchWith(page, cfg);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(header(request(*origin_, 0), "Cookie"), "conf=0");
  EXPECT_EQ(header(request(*origin_, 1), "Cookie"), "conf=0; ours=1");
  // Same host, other port: another origin, so only server-set cookies, never "conf".
  EXPECT_EQ(header(request(*other_, 0), "Cookie"), "ours=1");
  EXPECT_EQ(header(request(*other_, 1), "Cookie"), "ours=1; theirs=2");
}

TEST_F(PageFetch, Decompression) {
  auto plain = fetchWith(origin_->url("/g?gzip=1&body=hello"));
  EXPECT_EQ(plain.body, "hello") << plain.error;
  // A configured Accept-Encoding: the transport leaves gzip alone and the page fetch decodes.
  net::InputConfig cfg;
  cfg.Headers = {{"Accept-Encoding", "gzip, br"}};
  auto configured = fetchWith(origin_->url("/g?gzip=1&body=hello"), cfg);
  EXPECT_EQ(configured.body, "hello") << configured.error;
  EXPECT_EQ(header(request(*origin_, 1), "Accept-Encoding"), "gzip, br");
  // A sitemap path ending in .xml.gz, without Content-Encoding.
  auto sitemap = fetchWith(origin_->url("/sitemap.XML.GZ?gzip=1&cenc=none&body=urls"));
  EXPECT_EQ(sitemap.body, "urls") << sitemap.error;
  // A Content-Type naming gzip, without Content-Encoding.
  auto typed = fetchWith(origin_->url("/t?gzip=1&cenc=none&ctype=application/x-gzip&body=data"));
  EXPECT_EQ(typed.body, "data") << typed.error;
  // Content-Encoding gzip with a body that is not gzip.
  auto broken = fetchWith(origin_->url("/b?cenc=gzip&body=not-gzip"));
  EXPECT_EQ(broken.error, "fetching page: gzip: invalid header");
  auto brokenConfigured = fetchWith(origin_->url("/b?cenc=gzip&body=not-gzip"), cfg);
  EXPECT_EQ(brokenConfigured.error, "fetching page: Get \"" + origin_->url("/b?cenc=gzip&body=not-gzip") +
                                        "\": gzip: invalid header");
  // Range requests and HEAD-less plain pages carry no Accept-Encoding of ours.
  net::InputConfig ranged;
  ranged.Headers = {{"Range", "bytes=0-"}};
  origin_->clearLog();
  fetchWith(origin_->url("/r?body=x"), ranged);
  EXPECT_FALSE(hasHeader(request(*origin_, 0), "Accept-Encoding"));
}

TEST_F(PageFetch, CharsetConversion) {
  qae_test::TempDir dir;
  dir.write("latin1.html", "<p>caf\xe9</p>");
  std::string file = "&file=" + q(dir.file("latin1.html"));
  auto converted = fetchWith(origin_->url("/c?ctype=" + q("text/html; charset=ISO-8859-1") + file));
  EXPECT_EQ(converted.body, "<p>caf\xc3\xa9</p>") << converted.error;
  auto untouched = fetchWith(origin_->url("/c?ctype=text/html" + file));
  EXPECT_EQ(untouched.body, "<p>caf\xe9</p>");
  auto utf8 = fetchWith(origin_->url("/c?ctype=" + q("text/html; charset=utf-8") + file));
  EXPECT_EQ(utf8.body, "<p>caf\xe9</p>");
}

TEST_F(PageFetch, DeadlineEndsAStalledFetch) {
  auto stalled = fetchWith(origin_->url("/slow?delay=5000"), {}, 400);
  EXPECT_EQ(stalled.error, "fetching page: Get \"" + origin_->url("/slow?delay=5000") + "\": context deadline exceeded");
  // Headers arrived, the body never ends: a read error without the method-and-URL form.
  auto endless = fetchWith(origin_->url("/e?endless=1&slow=50"), {}, 600);
  EXPECT_EQ(endless.error, "fetching page: context deadline exceeded");
  // A deadline already passed: no request at all.
  origin_->clearLog();
  auto late = fetchWith(origin_->url("/x"), {}, 0);
  EXPECT_EQ(late.error, "fetching page: Get \"" + origin_->url("/x") + "\": context deadline exceeded");
  EXPECT_TRUE(origin_->requests().empty());
}

TEST_F(PageFetch, BrokenBodiesAndRefusedHeaders) {
  auto truncated = fetchWith(origin_->url("/t?size=5000&truncate=100"));
  ASSERT_FALSE(truncated.ok);
  EXPECT_EQ(truncated.error.rfind("fetching page: ", 0), 0u);
  EXPECT_EQ(truncated.error.find("Get \""), std::string::npos) << truncated.error;

  // A header value with a line break never reaches the wire.
  net::InputConfig cfg;
  cfg.Headers = {{"X-Split", "a\r\nInjected: 1"}};
  origin_->clearLog();
  auto refused = fetchWith(origin_->url("/h"), cfg);
  EXPECT_EQ(refused.error, "fetching page: Get \"" + origin_->url("/h") + "\": invalid header field value for \"X-Split\"");
  EXPECT_TRUE(origin_->requests().empty());
}

TEST_F(PageFetch, ContentLengthMustBeOneValue) {
  // The server adds its own Content-Length (the true one, 2026) after the extra header.
  struct {
    const char* extra;
    bool ok;
  } cases[] = {
      {"Content-Length:1200", false},     // shorter: would cut the page
      {"Content-Length:3000", false},     // longer: would wait for bytes never sent
      {"Content-Length:2026, 1200", false},
      {"Content-Length:2026", true},      // the same value twice
      {"Content-Length:2026, 2026", true},  // a list of the same value
  };
  for (const auto& c : cases) {
    std::string url = origin_->url("/cl?size=2026&header=" + q(c.extra));
    auto r = fetchWith(url);
    if (c.ok) {
      EXPECT_TRUE(r.ok) << c.extra << ": " << r.error;
      EXPECT_EQ(r.body.size(), 2026u) << c.extra;
    } else {
      EXPECT_EQ(r.error, "fetching page: Get \"" + url + "\": malformed HTTP response: conflicting Content-Length values")
          << c.extra;
    }
  }
}

TEST_F(PageFetch, HeaderSizeCapsAreNamed) {
  // A response header line over curl's cap, and a request whose headers (here 100 000
  // configured cookies) are too large to send, each say which size was exceeded.
  std::string big = origin_->url("/big?bigheader=10000000");
  EXPECT_EQ(fetchWith(big).error, "fetching page: Get \"" + big + "\": response header line exceeds 102400 bytes");
  auto justUnder = fetchWith(origin_->url("/big?bigheader=100000&body=fine"));
  EXPECT_TRUE(justUnder.ok) << justUnder.error;

  net::InputConfig cfg;
  std::string cookies;
  for (int i = 0; i < 100000; ++i) cookies += "c" + std::to_string(i) + "=v; ";
  cfg.Headers = {{"Cookie", cookies}};
  origin_->clearLog();
  std::string page = origin_->url("/p");
  EXPECT_EQ(fetchWith(page, cfg).error, "fetching page: Get \"" + page + "\": request headers exceed 524288 bytes");
  EXPECT_TRUE(origin_->requests().empty());
}

TEST_F(PageFetch, PasswordsInURLsAreMasked) {
  std::string page = "http://user:hunter2@127.0.0.1:" + std::to_string(origin_->port()) + "/slow?delay=3000";
  auto r = fetchWith(page, {}, 300);
  EXPECT_EQ(r.error, "fetching page: Get \"http://user:xxxxx@127.0.0.1:" + std::to_string(origin_->port()) +
                         "/slow?delay=3000\": context deadline exceeded");
}

TEST_F(PageFetch, RequestURLIsSerialisedTheWHATWGWay) {
  std::string page = "HTTP://127.0.0.1:" + std::to_string(origin_->port()) + "/a/./b/../c%zz?echo=1&x=50%";
  auto r = fetchWith(page);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(request(*origin_, 0)["path"], "/a/c%25zz?echo=1&x=50%25");
  EXPECT_EQ(r.finalURL, origin_->url("/a/c%25zz?echo=1&x=50%25"));
}

TEST_F(PageFetch, ConnectionFailure) {
  int port = qae_test::freePort();
  auto r = fetchWith("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_EQ(r.error.rfind("fetching page: Get \"http://127.0.0.1:" + std::to_string(port) + "/\": ", 0), 0u) << r.error;
}

}  // namespace

namespace {

TEST(HttpClient, ConnectionsPoolUntilClosed) {
  HttpTestServer srv;
  auto client = net::newClient({}, srv.url("/"));
  ASSERT_TRUE(client.ok());
  auto deadline = platform::Deadline::after(std::chrono::seconds(10));
  auto get = [&](const std::string& path) {
    net::HttpRequest req;
    req.url = srv.url(path);
    std::string body;
    auto resp = client.value()->send(req, deadline, nullptr, [&](std::string_view piece) {
      body.append(piece);
      return platform::Status();
    });
    EXPECT_TRUE(resp.ok()) << resp.error().message;
    return body;
  };
  EXPECT_EQ(get("/a?body=1"), "1");
  EXPECT_EQ(get("/b?body=2"), "2");
  client.value()->closeIdleConnections();
  EXPECT_EQ(get("/c?body=3"), "3");
  client.value()->closeIdleConnections();
  auto first = request(srv, 0)["peer"], second = request(srv, 1)["peer"], third = request(srv, 2)["peer"];
  EXPECT_EQ(first, second);
  EXPECT_NE(second, third);
}

}  // namespace

namespace {

TEST(HttpClient, TLSHandshakeIsBoundedOnItsOwn) {
  // A listener that completes TCP connections (in its backlog) but never speaks TLS.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  std::string url = "https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
  auto started = std::chrono::steady_clock::now();
  auto r = qae_test::fetchWith(url, {}, 20000);
  auto took = std::chrono::steady_clock::now() - started;
  close(fd);
  EXPECT_EQ(r.error, "fetching page: Get \"" + url + "\": net/http: TLS handshake timeout");
  EXPECT_LT(took, std::chrono::seconds(15));
}

}  // namespace
