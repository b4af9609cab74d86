// Image embedding against a real HTTP server on loopback, through the run's real client.
#include "net/embed_images.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "net/limits.h"
#include "platform/base64/base64.h"
#include "platform/html/dom.h"
#include "platform/html/parser.h"
#include "platform/html/serializer.h"
#include "tests/support/peers.h"

namespace {

using namespace std::chrono_literals;
using platform::html::Tag;

// The queries below write this per-image limit as the literal 5242880, and one byte over it as
// 5242881.
constexpr int64_t kImage = net::kImageLimit;

// The real client, with a count of the body bytes it hands over.
class CountingClient : public net::HttpClient {
 public:
  // Wraps the client built for the page, so a test can read how many body bytes reached the
  // embedder during the latest embed() call.
  explicit CountingClient(net::HttpClient& real) : real_(real) {}
  platform::Result<net::HttpResponse> send(const net::HttpRequest& req, const platform::Deadline& deadline,
                                           const net::HeadersCallback& onHeaders,
                                           const net::BodyCallback& onBody) override {
    // Each piece is counted before it is passed on. The result of onBody is returned unchanged, so
    // a refusal by the embedder still stops the download.
    return real_.send(req, deadline, onHeaders, [&](std::string_view piece) {
      bodyBytes += static_cast<int64_t>(piece.size());
      return onBody(piece);
    });
  }
  void closeIdleConnections() override { real_.closeIdleConnections(); }
  int64_t bodyBytes = 0;

 private:
  net::HttpClient& real_;
};

// A PNG signature followed by filler: sniffs as image/png.
std::string pngBytes(size_t n) {
  // resize pads with 'p' after the 8 signature bytes, or cuts the signature short when n is
  // smaller, as pngBytes(1) does below.
  std::string s = "\x89PNG\r\n\x1A\n";
  s.resize(n, 'p');
  return s;
}

// Builds the expected URI independently of the embedder, so outputs can be compared exactly.
std::string dataURI(const std::string& type, const std::string& bytes) {
  return "data:" + type + ";base64," + platform::base64::encode(bytes);
}

// An img element as it appears in the output.
struct Img {
  std::string src;
  bool hasSrcset = false;
};

class EmbedImages : public testing::Test {
 protected:
  // Both servers live for the whole suite. other_ acts as a second origin for the header test.
  static void SetUpTestSuite() {
    server_ = new qae_test::HttpTestServer();
    other_ = new qae_test::HttpTestServer();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete other_;
  }
  // Clearing both logs makes requests() count only what the current test sent.
  void SetUp() override {
    server_->clearLog();
    other_->clearLog();
  }

  std::string pageURL() const { return server_->url("/article"); }
  // A URL on the page's server whose response the query describes; "&" written for HTML.
  static std::string at(const qae_test::HttpTestServer& s, const std::string& pathAndQuery) {
    // The URL goes into an HTML attribute, so its "&" is escaped here, and the parser turns it
    // back before the embedder sees it.
    std::string u = s.url(pathAndQuery), out;
    for (char c : u) out += c == '&' ? std::string("&amp;") : std::string(1, c);
    return out;
  }
  std::string served(const std::string& name, const std::string& bytes, const std::string& ctype) {
    dir_.write(name, bytes);
    // The file and ctype query parameters make the server return the bytes just written, under
    // that content type.
    return at(*server_, "/" + name + "?file=" + dir_.file(name) + "&ctype=" + ctype);
  }

  platform::Result<std::string> embed(const std::string& html, platform::Deadline deadline = platform::Deadline::after(25s)) {
    // Each call builds a fresh client and replaces counting_, so bodyBytes covers a single
    // embedding.
    auto client = net::newClient(cfg_, pageURL());
    if (!client.ok()) return client.error();
    counting_ = std::make_unique<CountingClient>(**client);
    auto out = net::embedImages(deadline, html, *counting_, cfg_, pageURL());
    (*client)->closeIdleConnections();
    return out;
  }

  // The img elements of a serialised document, in document order.
  static std::vector<Img> images(const std::string& html) {
    // Reparsing the output checks what a reader of the document gets, not the serialised text.
    platform::html::Document doc = platform::html::parseDocument(html);
    std::vector<Img> out;
    for (auto* e : platform::html::getElementsByTag(doc.root, Tag::Img))
      out.push_back({std::string(e->attr("src")), e->hasAttr("srcset")});
    return out;
  }

  static qae_test::HttpTestServer* server_;
  static qae_test::HttpTestServer* other_;
  qae_test::TempDir dir_;
  net::InputConfig cfg_;
  std::unique_ptr<CountingClient> counting_;
};

qae_test::HttpTestServer* EmbedImages::server_ = nullptr;
qae_test::HttpTestServer* EmbedImages::other_ = nullptr;

// The octet-stream type forces the embedder to sniff the PNG signature. Both srcset attributes
// must go, while other attributes such as alt survive, quoted on output.
TEST_F(EmbedImages, SniffsImagesServedAsOctetStreamAndDropsSrcset) {
  std::string png = pngBytes(3000);
  std::string html = "<div><img src=\"" + served("a.bin", png, "application/octet-stream") +
                     "\" srcset=\"x.png 2x\" srcset=\"y.png 3x\" alt=a></div>";
  auto out = embed(html);
  ASSERT_TRUE(out.ok()) << out.error().message;
  auto imgs = images(*out);
  ASSERT_EQ(imgs.size(), 1u);
  EXPECT_EQ(imgs[0].src, dataURI("image/png", png));
  EXPECT_FALSE(imgs[0].hasSrcset);
  EXPECT_NE(out->find("alt=\"a\""), std::string::npos);
}

TEST_F(EmbedImages, DeclaredImageTypeIsKeptLowerCased) {
  std::string gif = "GIF89a-not-really";
  // The percent-encoded ctype has mixed case and a parameter after a semicolon. The data URI keeps
  // only the lower-cased type and subtype.
  auto out = embed("<img src=\"" + served("g", gif, "IMAGE/Weird%3B%20q%3D1") + "\">");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(images(*out).at(0).src, dataURI("image/weird", gif));
}

// Each failure leaves the img as it was: its http src, its srcset and the picture's source element
// all stay.
TEST_F(EmbedImages, NonImagesAndFailuresKeepTheirAddress) {
  struct {
    const char* what;
    std::string src;
  } cases[] = {
      {"html body", served("h", "<!DOCTYPE html><html><body>no</body></html>", "application/octet-stream")},
      {"html as text/html", served("h2", "<html><p>x</p></html>", "text/html")},
      {"plain text", served("t", "just words", "none")},
      {"png with status 404", at(*server_, "/p?status=404&ctype=image/png&body=x")},
      {"png with status 302 and no location", at(*server_, "/r?status=302&ctype=image/png&body=x")},
      {"connection refused", "http://127.0.0.1:" + std::to_string(qae_test::freePort()) + "/x.png"},
      {"truncated body", at(*server_, "/t?ctype=image/png&size=5000&truncate=100")},
  };
  for (const auto& c : cases) {
    // Wrapping the img in a picture lets each case also check that the source survives when the
    // img is not embedded.
    auto out = embed("<picture><source srcset=s.webp><img src=\"" + c.src + "\" srcset=\"a 2x\"></picture>");
    ASSERT_TRUE(out.ok()) << c.what;
    auto doc = platform::html::parseDocument(*out);
    auto imgs = images(*out);
    ASSERT_EQ(imgs.size(), 1u) << c.what;
    EXPECT_EQ(imgs[0].src.rfind("http://", 0), 0u) << c.what;
    EXPECT_TRUE(imgs[0].hasSrcset) << c.what;
    EXPECT_EQ(platform::html::getElementsByTag(doc.root, Tag::Source).size(), 1u) << c.what;
  }
}

// Both sources inside the picture go once its img becomes a data URI, and the source-x element is
// a different tag, so it is not counted.
TEST_F(EmbedImages, PictureLosesItsSourcesOnlyWhenItsImgIsEmbedded) {
  std::string png = pngBytes(100);
  std::string html = "<picture><source srcset=a.webp><img src=\"" + served("p.png", png, "image/png") +
                     "\"><source srcset=b.webp></picture><source-x></source-x>";
  auto out = embed(html);
  ASSERT_TRUE(out.ok());
  auto doc = platform::html::parseDocument(*out);
  EXPECT_TRUE(platform::html::getElementsByTag(doc.root, Tag::Source).empty());
  EXPECT_EQ(images(*out).at(0).src, dataURI("image/png", png));
}

// The second img reuses the first download, giving one request but two data URIs.
TEST_F(EmbedImages, RepeatedSrcIsDownloadedOnceAndEmbeddedEachTime) {
  std::string png = pngBytes(500);
  std::string src = served("r.png", png, "image/png");
  auto out = embed("<p><img src=\"" + src + "\"><img alt=x src=\"" + src + "\"></p>");
  ASSERT_TRUE(out.ok());
  auto imgs = images(*out);
  ASSERT_EQ(imgs.size(), 2u);
  EXPECT_EQ(imgs[0].src, dataURI("image/png", png));
  EXPECT_EQ(imgs[1].src, dataURI("image/png", png));
  EXPECT_EQ(server_->requests().size(), 1u);
}

TEST_F(EmbedImages, PerImageLimit) {
  // Declared one byte over: the body is never read.
  auto out = embed("<img src=\"" + at(*server_, "/big?ctype=image/png&size=5242881") + "\">");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(images(*out).at(0).src.rfind("http://", 0), 0u);
  EXPECT_EQ(counting_->bodyBytes, 0);

  // Undeclared (chunked) and one byte over: refused while reading.
  out = embed("<img src=\"" + at(*server_, "/big?ctype=image/png&size=5242881&chunked=1") + "\">");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(images(*out).at(0).src.rfind("http://", 0), 0u);
  // Reading stops on some piece after the limit is crossed, so up to 65536 bytes of slack are
  // allowed.
  EXPECT_LE(counting_->bodyBytes, kImage + 65536);

  // Exactly the limit is embedded.
  out = embed("<img src=\"" + at(*server_, "/max?ctype=image/png&size=5242880&fill=z") + "\">");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(images(*out).at(0).src, dataURI("image/png", std::string(kImage, 'z')));
}

TEST_F(EmbedImages, TotalBudgetCountsEveryOccurrenceAndIsInclusive) {
  // Data URI sizes: "data:image/abcde;base64," is 24 bytes, so a (5 MiB, a 6990530-byte URI)
  // twice plus b (5242827 bytes, a 6990460-byte URI) make exactly 20971520.
  std::string a = served("a", std::string(kImage, 'a'), "image/png");
  std::string b = served("b", std::string(5242827, 'b'), "image/abcde");
  // pngBytes(1) keeps only the first signature byte, which makes a 26-byte URI that cannot fit
  // once the total is exactly full.
  std::string c = served("c", pngBytes(1), "image/png");
  std::string d = served("d", pngBytes(3000), "image/png");
  auto out = embed("<img src=\"" + a + "\"><img src=\"" + a + "\"><img src=\"" + b + "\"><img src=\"" + c +
                   "\"><img src=\"" + b + "\">");
  ASSERT_TRUE(out.ok());
  auto imgs = images(*out);
  ASSERT_EQ(imgs.size(), 5u);
  EXPECT_EQ(imgs[0].src.substr(0, 22), "data:image/png;base64,");
  EXPECT_EQ(imgs[1].src, imgs[0].src);
  EXPECT_EQ(imgs[2].src, dataURI("image/abcde", std::string(5242827, 'b')));
  EXPECT_EQ(imgs[0].src.size() * 2 + imgs[2].src.size(), 20971520u);
  EXPECT_EQ(imgs[3].src.rfind("http://", 0), 0u);  // one byte more does not fit
  EXPECT_EQ(imgs[4].src.rfind("http://", 0), 0u);  // nor a cached one

  // A large image that would cross the total is skipped; a later smaller one still fits.
  out = embed("<img src=\"" + a + "\"><img src=\"" + a + "\"><img src=\"" + at(*server_, "/e?ctype=image/png&size=5242880&fill=e") +
              "\"><img src=\"" + d + "\"><img src=\"" + a + "\">");
  // Tracing the second run: the two copies of a take 13981060 bytes. The 5242880-byte /e would add
  // 6990530 and cross 20971520, so it is skipped. The 4022-byte URI for d fits, which leaves
  // 6986438, too little for a third copy of a.
  ASSERT_TRUE(out.ok());
  imgs = images(*out);
  ASSERT_EQ(imgs.size(), 5u);
  EXPECT_EQ(imgs[2].src.rfind("http://", 0), 0u);
  EXPECT_EQ(imgs[3].src, dataURI("image/png", pngBytes(3000)));
  EXPECT_EQ(imgs[4].src.rfind("http://", 0), 0u);
}

TEST_F(EmbedImages, ImagesThatCanNoLongerFitAreNotDownloaded) {
  // Three 3930000-byte PNGs make data URIs of 22 + 5240000 bytes; the room left then takes
  // exactly one image of `last` bytes. Between them, a declared 5 MiB image is refused at
  // its headers and an undeclared one as soon as it outgrows the room; once the total is
  // full, the next image is not requested at all.
  const int64_t room = net::kEmbeddedTotal - 3 * (22 + 5240000);
  // With a total of 20971520, room is 20971520 - 3 * 5240022 = 5251454. last is (5251454 - 22) / 4
  // * 3 = 3938574, which encodes to 5251432 bytes, so its URI fills the room exactly.
  const int64_t last = (room - 22) / 4 * 3;
  std::string html;
  for (const char* name : {"/a1", "/a2", "/a3"}) html += "<img src=\"" + at(*server_, std::string(name) + "?ctype=image/png&size=3930000") + "\">";
  html += "<img src=\"" + at(*server_, "/declared?ctype=image/png&size=5242880") + "\">";
  html += "<img src=\"" + at(*server_, "/undeclared?ctype=image/png&size=5242880&chunked=1") + "\">";
  html += "<img src=\"" + at(*server_, "/a4?ctype=image/png&size=" + std::to_string(last)) + "\">";
  html += "<img src=\"" + at(*server_, "/late?ctype=image/png&size=1") + "\">";
  auto out = embed(html);
  ASSERT_TRUE(out.ok());
  auto imgs = images(*out);
  ASSERT_EQ(imgs.size(), 7u);
  int64_t total = 0;
  // Indices 0, 1 and 2 are the three first images and index 5 is /a4, and their URIs must sum to
  // the whole budget.
  for (size_t i : {0u, 1u, 2u, 5u}) {
    EXPECT_EQ(imgs[i].src.rfind("data:image/png;base64,", 0), 0u) << i;
    total += static_cast<int64_t>(imgs[i].src.size());
  }
  EXPECT_EQ(total, net::kEmbeddedTotal);
  // /declared, /undeclared and /late all keep their addresses.
  for (size_t i : {3u, 4u, 6u}) EXPECT_EQ(imgs[i].src.rfind("http://", 0), 0u) << i;

  // The bytes read are the three images, /a4, and at most about last bytes of /undeclared before
  // it outgrows the room, plus slack for piece sizes.
  EXPECT_LE(counting_->bodyBytes, 3 * 3930000 + 2 * last + 65536);
  auto requests = server_->requests();
  // There are six requests, because /late is never sent once the total is full.
  EXPECT_EQ(requests.size(), 6u);
  for (const auto& r : requests) EXPECT_EQ(r.find("/late"), std::string::npos) << r;
}

// The configured authorization, custom and cookie headers go only to the page's own server. The
// second origin gets only the language header, with its name canonicalised, and the same user
// agent as the first.
TEST_F(EmbedImages, ConfiguredHeadersStayWithThePageOrigin) {
  cfg_.Headers = {{"Authorization", "Bearer secret"}, {"X-Secret", "s"}, {"accept-language", "fr"},
                  {"Cookie", "session=abc"}};
  std::string png = pngBytes(64);
  dir_.write("h.png", png);
  std::string same = at(*server_, "/same?ctype=image/png&file=" + dir_.file("h.png"));
  std::string cross = at(*other_, "/cross?ctype=image/png&file=" + dir_.file("h.png"));
  auto out = embed("<img src=\"" + same + "\"><img src=\"" + cross + "\">");
  ASSERT_TRUE(out.ok());
  for (const auto& img : images(*out)) EXPECT_EQ(img.src, dataURI("image/png", png));

  auto sameLog = server_->requests();
  ASSERT_EQ(sameLog.size(), 1u);
  EXPECT_NE(sameLog[0].find("\"Authorization\": [\"Bearer secret\"]"), std::string::npos) << sameLog[0];
  EXPECT_NE(sameLog[0].find("\"X-Secret\": [\"s\"]"), std::string::npos);
  EXPECT_NE(sameLog[0].find("session=abc"), std::string::npos);
  EXPECT_NE(sameLog[0].find("Chrome/122.0 Safari/537.36"), std::string::npos);

  auto crossLog = other_->requests();
  ASSERT_EQ(crossLog.size(), 1u);
  EXPECT_EQ(crossLog[0].find("secret"), std::string::npos) << crossLog[0];
  EXPECT_EQ(crossLog[0].find("X-Secret"), std::string::npos);
  EXPECT_EQ(crossLog[0].find("session=abc"), std::string::npos);
  EXPECT_NE(crossLog[0].find("\"Accept-Language\": [\"fr\"]"), std::string::npos);
  EXPECT_NE(crossLog[0].find("Chrome/122.0 Safari/537.36"), std::string::npos);
}

TEST_F(EmbedImages, OnlyLowerCaseHttpSourcesAreFetched) {
  std::string hostPort = server_->url("").substr(7);
  std::string html = "<img src=\"HTTP://" + hostPort + "/u.png\"><img src=\"//" + hostPort +
                     "/s.png\"><img src=\"/rel.png\"><img src=\"data:image/gif;base64,R0lGOA==\">"
                     "<img data-src=\"http://" + hostPort + "/d.png\"><video src=\"http://" + hostPort +
                     "/v.mp4\"></video>";
  auto out = embed(html);
  ASSERT_TRUE(out.ok());
  auto imgs = images(*out);
  // The video is not an img, so five imgs remain. None of these forms is fetched: an upper-case
  // scheme, a scheme-relative path, a relative path, an existing data URI, or a data-src
  // attribute.
  ASSERT_EQ(imgs.size(), 5u);
  EXPECT_EQ(imgs[0].src, "HTTP://" + hostPort + "/u.png");
  EXPECT_EQ(imgs[1].src, "//" + hostPort + "/s.png");
  EXPECT_EQ(imgs[2].src, "/rel.png");
  EXPECT_EQ(imgs[3].src, "data:image/gif;base64,R0lGOA==");
  EXPECT_TRUE(server_->requests().empty());
}

// Even with nothing to embed, the output is a full document, with html, head and body added around
// the fragment.
TEST_F(EmbedImages, CompleteDocumentEvenWithoutImages) {
  auto out = embed("<div id=\"lucidra-page-1\" class=\"page\"><p>Hello</p></div>");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, "<html><head></head><body><div id=\"lucidra-page-1\" class=\"page\"><p>Hello</p></div></body></html>");
}

TEST_F(EmbedImages, DeadlineEndsTheWalk) {
  // A deadline that has already passed stops the walk before any request is sent.
  auto out = embed("<img src=\"" + served("late.png", pngBytes(10), "image/png") + "\">",
                   platform::Deadline(platform::Deadline::Clock::now() - 1ms));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message, "context deadline exceeded");
  EXPECT_TRUE(server_->requests().empty());

  // A download still running when the deadline passes ends the embedding too.
  out = embed("<img src=\"" + at(*server_, "/slow?ctype=image/png&size=100000&slow=200") + "\">",
              platform::Deadline::after(300ms));
  // The error is returned in place of any partial output.
  ASSERT_FALSE(out.ok()) << out.value().substr(0, 300);
  EXPECT_EQ(out.error().message, "context deadline exceeded");
}

TEST_F(EmbedImages, OutputBudget) {
  std::string text(net::kOutputLimit - 39, 'x');  // the wrapping elements add 39 bytes
  // The 39 bytes are the 25 of "<html><head></head><body>" and the 14 of "</body></html>", so the
  // output is exactly kOutputLimit bytes long.
  auto out = embed(text);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->size(), static_cast<size_t>(net::kOutputLimit));
  // One byte more fails the whole embedding instead of truncating the output.
  auto over = embed(text + "y");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "extracted output exceeds size limit");
}

}  // namespace
