// Hostile servers, proxies and configurations: raw broken bytes on the wire, redirect
// loops, headers and bodies without end, gzip bombs, proxies that hang up, header values
// that would split a request, and configuration JSON nested 100 000 levels deep.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "closing_listener.h"
#include "outcome.h"
#include "program_run.h"
#include "tests/support/peers.h"

namespace {

using qae_test::clean;
using qae_test::expectOutcome;
using qae_test::failsStartingWith;
using qae_test::failsWith;
using qae_test::runProgram;

const std::string kProse =
    "<p>The old harbour of the town was rebuilt this spring, and the fishing boats have come back to the quay "
    "where they used to moor before the storm, which pleases everyone who lives along the water.</p>"
    "<p>Engineers spent the winter on the new breakwater, placing thousands of stones by hand, and the result, "
    "as the harbour master said on Tuesday, is a wall that should stand for another hundred years at least.</p>";

std::string quoted(const std::string& s) {
  std::string o;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : s)
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '/') o += static_cast<char>(c);
    else o += '%', o += hex[c >> 4], o += hex[c & 15];
  return o;
}

// A gzip stream of `mebibytes` MiB of zero bytes, about a thousandth of that on the wire:
// one raw deflate block per MiB, identical after each full flush, so it is built by
// repetition instead of compressing the whole size.
std::string gzipBomb(size_t mebibytes) {
  std::string zeros(1 << 20, '\0');
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  auto deflateStep = [&](const std::string& in, int flush) {
    std::string out(in.size() + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  std::string first = deflateStep(zeros, Z_FULL_FLUSH), again = deflateStep(zeros, Z_FULL_FLUSH);
  std::string end = deflateStep("", Z_FINISH);
  deflateEnd(&z);
  uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  uLong crc = chunkCrc;
  std::string g("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  g += first;
  for (size_t i = 1; i < mebibytes; ++i) g += again, crc = crc32_combine(crc, chunkCrc, 1 << 20);
  g += end;
  uint32_t trailer[2] = {static_cast<uint32_t>(crc), static_cast<uint32_t>(mebibytes << 20)};
  g.append(reinterpret_cast<const char*>(trailer), sizeof trailer);  // little-endian machine
  return g;
}

class Hostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new qae_test::TempDir();
    server_ = new qae_test::HttpTestServer();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }
  // A URL that serves `bytes` as they are.
  static std::string serve(const std::string& name, const std::string& bytes, const std::string& extra = "") {
    dir_->write(name, bytes);
    return server_->url("/" + name + "?file=" + quoted(dir_->file(name)) + extra);
  }
  static qae_test::TempDir* dir_;
  static qae_test::HttpTestServer* server_;
};
qae_test::TempDir* Hostile::dir_ = nullptr;
qae_test::HttpTestServer* Hostile::server_ = nullptr;

TEST_F(Hostile, BrokenCharactersOnTheWire) {
  std::string invalid;
  for (int i = 0; i < 2000; ++i)
    invalid += std::string("\xff\xfe\xc0\xaf\xed\xa0\x80\xed\xb0\x80\xf4\x90\x80\x80\xe2\x82 word ") +
               static_cast<char>(0x80 + i % 128);
  std::string utf8Page = "<html><body>" + invalid + kProse + "\xe2\x82";
  // UTF-16 with unpaired surrogates: a high one followed by text, a low one on its own,
  // and a high one cut off at the end.
  std::string ascii = "<html><body>" + kProse + "<p>x</p>";
  std::string utf16("\xff\xfe", 2);
  for (char c : ascii) {
    utf16 += c, utf16 += '\0';
    if (c == '>') utf16 += std::string("\x00\xd8\x41\x00\x00\xdc", 6);
  }
  utf16 += std::string("\x3d\xd8", 2);
  struct {
    std::string name, url;
  } cases[] = {
      {"invalid and CESU-8 UTF-8, no charset", serve("utf8.html", utf8Page)},
      {"invalid and CESU-8 UTF-8, charset utf-8", serve("utf8.html", utf8Page, "&ctype=" + quoted("text/html; charset=utf-8"))},
      {"UTF-16LE with lone surrogates, BOM only", serve("utf16.html", utf16)},
      {"UTF-16LE with lone surrogates, charset", serve("utf16.html", utf16, "&ctype=" + quoted("text/html; charset=utf-16le"))},
      {"NUL bytes on the wire", serve("nul.html", "<html><body>" + std::string(100000, '\0') + "<p\0>" + kProse)},
  };
  for (const auto& c : cases) {
    auto r = runProgram({c.url}, "");
    expectOutcome(c.name, r, clean());
  }
}

TEST_F(Hostile, ServersThatNeverFinish) {
  std::string bomb = gzipBomb(1024);
  struct {
    std::string name, url;
    qae_test::Expected expected;
  } cases[] = {
      {"redirect loop", server_->url("/loop?loop=1"),
       failsWith("fetching page: Get \"/loop?loop=1\": stopped after 10 redirects")},
      {"endless headers", server_->url("/h?endlessheaders=1"), failsStartingWith("fetching page: Get \"")},
      {"endless body", server_->url("/b?endless=1&slow=1"), failsWith("downloaded HTML exceeds 10485760 bytes")},
      {"gzip bomb, 1 GiB in 1 MiB", serve("bomb", bomb, "&cenc=gzip"),
       failsWith("downloaded HTML exceeds 10485760 bytes")},
      {"gzip bomb at a .xml.gz path", serve("bomb.xml.gz", bomb, "&cenc=none"),
       failsWith("downloaded HTML exceeds 10485760 bytes")},
  };
  for (const auto& c : cases) {
    auto r = runProgram({c.url}, "");
    expectOutcome(c.name, r, c.expected);
  }
}

TEST_F(Hostile, ABodyThatTricklesPastTheDeadline) {
  // 4 KiB every 200 ms never reaches the page budget; the run deadline ends it.
  auto r = runProgram({server_->url("/t?endless=1&slow=200")}, "");
  expectOutcome("body trickling past the deadline", r, failsWith("fetching page: context deadline exceeded"));
  EXPECT_GE(r.seconds, 24.5);
}

TEST_F(Hostile, ProxiesThatHangUpMidHandshake) {
  qae_test::ClosingListener proxy;
  std::string address = "127.0.0.1:" + std::to_string(proxy.port());
  int unused = qae_test::freePort();
  for (std::string type : {"http", "socks5"}) {
    for (std::string url : {"http://127.0.0.1:" + std::to_string(unused) + "/page", std::string("https://news.example/")}) {
      std::string config = R"({"proxy": {"type": ")" + type + R"(", "address": ")" + address + R"("}})";
      auto r = runProgram({url}, config);
      expectOutcome(type + " proxy closing, " + url.substr(0, url.find(':')), r,
                    failsStartingWith("fetching page: Get \"" + url + "\": "));
    }
  }
  EXPECT_GE(proxy.accepted(), 4);
}

TEST_F(Hostile, HeaderValuesWithLineBreaks) {
  // A header that would split the request is refused before anything is sent.
  server_->clearLog();
  std::string url = server_->url("/page?body=" + quoted(kProse));
  std::string prefix = "fetching page: Get \"" + url + "\": ";
  struct {
    std::string headers, err;
  } cases[] = {
      {R"({"X-Note": "a\r\nX-Injected: yes"})", prefix + "invalid header field value for \"X-Note\""},
      {R"({"X-Note": "a\nX-Injected: yes"})", prefix + "invalid header field value for \"X-Note\""},
      {R"({"X-Note": "a\rX-Injected: yes"})", prefix + "invalid header field value for \"X-Note\""},
      {R"({"X-Note": "a\u0000X-Injected: yes"})", prefix + "invalid header field value for \"X-Note\""},
      {R"({"X-Note\r\nX-Injected": "yes"})", prefix + "invalid header field name \"X-Note\\r\\nX-Injected\""},
      {R"({"User-Agent": "ua\r\n\r\nGET /smuggled HTTP/1.1"})",
       prefix + "invalid header field value for \"User-Agent\""},
  };
  for (const auto& c : cases) {
    auto r = runProgram({url}, R"({"headers": )" + c.headers + "}");
    expectOutcome("header " + c.headers.substr(0, 30), r, failsWith(c.err));
  }
  EXPECT_EQ(server_->requests().size(), 0u);
}

TEST_F(Hostile, ConfigurationNested100000Deep) {
  const size_t depth = 100000;
  std::string arrays = std::string(depth, '[') + std::string(depth, ']');
  std::string objects;
  for (size_t i = 0; i < depth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(depth, '}');
  std::string html = R"("html": )" + qae_test::jsonString("<html><body>" + kProse);
  struct {
    std::string name, config;
    qae_test::Expected expected;
  } cases[] = {
      {"config: arrays under an unknown key", "{\"x\": " + arrays + ", " + html + "}", clean()},
      {"config: objects under an unknown key", "{\"x\": " + objects + ", " + html + "}", clean()},
      {"config: arrays as the headers", "{\"headers\": " + arrays + "}", failsStartingWith("invalid JSON configuration: ")},
      {"config: objects in the proxy", "{\"proxy\": {\"type\": " + objects + "}}",
       failsStartingWith("invalid JSON configuration: ")},
      {"config: top-level arrays", arrays, failsStartingWith("invalid JSON configuration: ")},
      {"config: unclosed arrays", std::string(depth, '['), failsStartingWith("invalid JSON configuration: ")},
  };
  for (const auto& c : cases) {
    auto r = runProgram({"https://news.example/story"}, c.config);
    expectOutcome(c.name, r, c.expected);
  }
}

TEST_F(Hostile, ManyLargeImagesWithEmbedding) {
  // 120 distinct 5 MiB images, half of them without a declared length: at most 20 MiB of
  // them can be embedded, and the run's memory must not grow with the ones that do not fit.
  const int count = qae_test::sanitizedBuild() ? 30 : 120;
  std::string imgs;
  for (int i = 0; i < count; ++i)
    imgs += "<img src=\"" + server_->url("/i" + std::to_string(i) + "?ctype=image/png&size=5242880" +
                                           (i % 2 ? "&chunked=1" : "")) + "\">";
  std::string page = "<html><body><article>" + kProse + "<p>" + imgs + "</p>" + kProse + "</article>";
  auto r = runProgram({"-b", "https://news.example/story"}, R"({"html": )" + qae_test::jsonString(page) + "}");
  expectOutcome("-b with 120 distinct 5 MiB images", r, clean());
  // The address sanitizer's quarantine holds freed buffers back, so its peak says nothing here.
  if (!qae_test::sanitizedBuild()) EXPECT_LT(r.peakKiB, 160 * 1024);
  // Two of them fit in the 20 MiB; the rest keep their address.
  size_t embedded = 0;
  for (size_t at = 0; (at = r.out.find("src=\"data:image/png;base64,", at)) != std::string::npos; ++at) ++embedded;
  EXPECT_EQ(embedded, 2u);
}

TEST_F(Hostile, ManyConfiguredHeaders) {
  // Building the client and applying the headers is linear in their number: 200 000
  // headers (about 5 MiB of configuration) end well within the run deadline.
  const int count = qae_test::sanitizedBuild() ? 50000 : 200000;
  std::string headers;
  for (int i = 0; i < count; ++i) headers += (i ? "," : "") + std::string("\"X-H") + std::to_string(i) + "\": \"v\"";
  std::string page = "<html><body><article>" + kProse + kProse + "</article>";
  auto r = runProgram({"https://news.example/story"},
                      "{\"headers\": {" + headers + "}, \"html\": " + qae_test::jsonString(page) + "}");
  expectOutcome("200 000 configured headers, page supplied", r, clean());
  EXPECT_LT(r.seconds, 25);

  // Fetched, the page request is refused before anything is sent.
  std::string url = server_->url("/page?body=" + quoted(kProse));
  r = runProgram({url}, "{\"headers\": {" + headers + "}}");
  expectOutcome("200 000 configured headers, page fetched", r,
                failsWith("fetching page: Get \"" + url + "\": request headers exceed 524288 bytes"));
}

}  // namespace
