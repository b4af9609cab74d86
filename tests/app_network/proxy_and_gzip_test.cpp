#include <gtest/gtest.h>
#include <zlib.h>

#include "net/http_client_gzip.h"
#include "net/proxy.h"
#include "platform/url/url.h"

namespace {

TEST(SetupProxy, ErrorsAndAccepted) {
  struct Case {
    const char* type;
    const char* address;
    const char* error;  // "" = accepted
  } cases[] = {
      {"http", "127.0.0.1:3128", ""},
      {"Http", "proxy.example:8080", ""},
      {"SOCKS5", "[::1]:1080", ""},
      {"socks5", "h:notanumber", ""},  // the port is not checked here
      {"http", "127.0.0.1", "invalid proxy address: expected host:port"},
      {"bogus", "127.0.0.1", "invalid proxy address: expected host:port"},  // address first
      {"", "", "invalid proxy address: expected host:port"},
      {"http", ":3128", "invalid proxy address: expected host:port"},
      {"http", "host:", "invalid proxy address: expected host:port"},
      {"http", "[::1:3128", "invalid proxy address: expected host:port"},
      {"http", "::1:3128", "invalid proxy address: expected host:port"},
      {"http", "[::1]x:3128", "invalid proxy address: expected host:port"},
      {"https", "127.0.0.1:3128", "unsupported proxy type: expected http or socks5"},
      {"socks4", "127.0.0.1:1080", "unsupported proxy type: expected http or socks5"},
      {"", "127.0.0.1:1080", "unsupported proxy type: expected http or socks5"},
  };
  for (const auto& c : cases) {
    net::Transport t;
    auto st = net::setupProxy(net::ProxyConfig{c.type, c.address, "", ""}, t);
    EXPECT_EQ(st.ok() ? "" : st.error().message, c.error) << c.type << " " << c.address;
  }
  net::Transport none;
  EXPECT_TRUE(net::setupProxy(std::nullopt, none).ok());
  EXPECT_EQ(none.proxy.mode, net::ProxySettings::Mode::Environment);

  net::Transport t;
  ASSERT_TRUE(net::setupProxy(net::ProxyConfig{"HTTP", "127.0.0.1:3128", "user", ""}, t).ok());
  EXPECT_EQ(t.proxy.mode, net::ProxySettings::Mode::Http);
  EXPECT_TRUE(t.proxy.auth);
  net::Transport noUser;
  ASSERT_TRUE(net::setupProxy(net::ProxyConfig{"http", "127.0.0.1:3128", "", "ignored"}, noUser).ok());
  EXPECT_FALSE(noUser.proxy.auth);
}

TEST(EnvironmentProxy, SelectionRules) {
  net::ProxyEnvironment env{"http://hp:1", "hsp:2", "skip.example, .sub.example,10.0.0.0/8,port.example:8080"};
  auto pick = [&](const char* url) { return net::environmentProxyFor(env, platform::url::parse(url).value()); };
  EXPECT_EQ(pick("http://example.com/"), "http://hp:1");
  EXPECT_EQ(pick("https://example.com/"), "http://hsp:2");
  EXPECT_EQ(pick("http://localhost:8080/"), "");
  EXPECT_EQ(pick("http://127.0.0.5/"), "");
  EXPECT_EQ(pick("http://[::1]/"), "");
  EXPECT_EQ(pick("http://skip.example/"), "");
  EXPECT_EQ(pick("http://a.skip.example/"), "");
  EXPECT_EQ(pick("http://sub.example/"), "http://hp:1");
  EXPECT_EQ(pick("http://x.sub.example/"), "");
  EXPECT_EQ(pick("http://10.1.2.3/"), "");
  EXPECT_EQ(pick("http://port.example:8080/"), "");
  EXPECT_EQ(pick("http://port.example/"), "http://hp:1");
  net::ProxyEnvironment all{"socks5://s:3", "", "*"};
  EXPECT_EQ(net::environmentProxyFor(all, platform::url::parse("http://a.example/").value()), "");
  net::ProxyEnvironment socks{"socks5://s:3", "", ""};
  EXPECT_EQ(net::environmentProxyFor(socks, platform::url::parse("http://a.example/").value()), "socks5h://s:3");
}

TEST(MaskPassword, OnlyThePassword) {
  EXPECT_EQ(net::maskPassword("http://user:secret@example.com/p"), "http://user:xxxxx@example.com/p");
  EXPECT_EQ(net::maskPassword("http://user@example.com/p"), "http://user@example.com/p");
}

std::string gzipOf(const std::string& data) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST(GzipStream, DecodesInPiecesAndStopsAtTheReceiversBudget) {
  std::string plain(300000, 'x');
  std::string packed = gzipOf(plain) + gzipOf("tail");  // two members
  std::string got;
  net::GzipStream gz([&](std::string_view piece) {
    got.append(piece);
    return platform::Status();
  });
  for (size_t i = 0; i < packed.size(); i += 7) ASSERT_TRUE(gz.write(std::string_view(packed).substr(i, 7)).ok());
  EXPECT_TRUE(gz.finish().ok());
  EXPECT_EQ(got, plain + "tail");

  // A bomb: 30 MB of zeros in about 30 KB. The budget error stops decoding at once.
  std::string bomb = gzipOf(std::string(30 << 20, '\0'));
  size_t seen = 0;
  net::GzipStream limited([&](std::string_view piece) {
    seen += piece.size();
    if (seen > 1000000) return platform::Status(platform::Error("budget", platform::ErrorKind::PageBudget));
    return platform::Status();
  });
  auto st = limited.write(bomb);
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(st.error().is(platform::ErrorKind::PageBudget));
  EXPECT_LT(seen, 1100000u);
}

TEST(GzipStream, BrokenInput) {
  auto sink = [](std::string_view) { return platform::Status(); };
  net::GzipStream notGzip(sink);
  auto st = notGzip.write("<html>plain</html>");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "gzip: invalid header");
  EXPECT_TRUE(notGzip.headerFailed());

  std::string packed = gzipOf(std::string(5000, 'y'));
  net::GzipStream cut(sink);
  ASSERT_TRUE(cut.write(std::string_view(packed).substr(0, packed.size() / 2)).ok());
  st = cut.finish();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "unexpected EOF");
  EXPECT_FALSE(cut.headerFailed());

  packed[packed.size() - 6] ^= 0x55;  // CRC
  net::GzipStream corrupt(sink);
  st = corrupt.write(packed);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "gzip: invalid checksum");
}

}  // namespace
