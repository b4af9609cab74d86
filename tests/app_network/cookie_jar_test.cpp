#include <gtest/gtest.h>

#include "net/cookie_jar.h"
#include "platform/url/url.h"

namespace {

platform::url::URL u(const char* s) { return platform::url::parse(s).value(); }

std::string names(std::vector<std::pair<std::string, std::string>> cookies) {
  std::string out;
  for (const auto& [n, v] : cookies) out += (out.empty() ? "" : " ") + n + "=" + v;
  return out;
}

std::vector<net::Cookie> setCookies(std::initializer_list<const char*> lines) {
  std::vector<net::Cookie> out;
  for (const char* l : lines) {
    net::Cookie c;
    if (net::parseSetCookie(l, c)) out.push_back(c);
  }
  return out;
}

TEST(CookieHeader, ParsingTable) {
  struct Case {
    const char* header;
    const char* parsed;
  } cases[] = {
      {"a=1; b=2", "a=1 b=2"},
      {"  a = 1 ;;; b=\"quoted\"", "a= 1 b=quoted"},  // only the name is trimmed
      {"flag; c=3", "flag= c=3"},
      {"bad name=1; ok=2", "ok=2"},
      {"a=has\\backslash; b=x=y", "b=x=y"},
      {"\tx\t=v", "x=v"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& k : net::parseCookieHeader(c.header)) got.emplace_back(k.name, k.value);
    EXPECT_EQ(names(got), c.parsed) << c.header;
  }
}

TEST(SetCookie, Attributes) {
  net::Cookie c;
  ASSERT_TRUE(net::parseSetCookie("sid=abc; Path=/app; Domain=.Example.com; Secure; HttpOnly; Max-Age=60", c));
  EXPECT_EQ(c.name, "sid");
  EXPECT_EQ(c.path, "/app");
  EXPECT_EQ(c.domain, ".Example.com");
  EXPECT_TRUE(c.secure);
  EXPECT_EQ(c.maxAge, 60);
  ASSERT_TRUE(net::parseSetCookie("x=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT", c));
  EXPECT_TRUE(c.hasExpires);
  EXPECT_FALSE(net::parseSetCookie("novalue", c));
  EXPECT_FALSE(net::parseSetCookie("=1", c));
}

TEST(CookieStore, Rfc6265Matching) {
  net::CookieStore store;
  store.setCookies(u("https://www.example.com/docs/page"),
                   setCookies({"host=1", "dom=2; Domain=example.com", "sec=3; Secure", "root=4; Path=/",
                               "suffix=5; Domain=com", "other=6; Domain=example.org", "gone=7; Max-Age=0",
                               "old=8; Expires=Wed, 21 Oct 2015 07:28:00 GMT"}));
  // Default path /docs; Secure only over https; Domain cookies reach subdomains.
  EXPECT_EQ(names(store.cookies(u("https://www.example.com/docs/x"))), "host=1 dom=2 sec=3 root=4");
  EXPECT_EQ(names(store.cookies(u("http://www.example.com/docs/x"))), "host=1 dom=2 root=4");
  EXPECT_EQ(names(store.cookies(u("https://example.com/docs/"))), "dom=2");
  EXPECT_EQ(names(store.cookies(u("https://a.www.example.com/"))), "");
  EXPECT_EQ(names(store.cookies(u("https://www.example.com/documents"))), "root=4");

  // A Domain naming a public suffix is refused, except as a host cookie on that very host.
  net::CookieStore psl;
  psl.setCookies(u("https://co.uk/"), setCookies({"a=1; Domain=co.uk"}));
  psl.setCookies(u("https://shop.co.uk/"), setCookies({"b=1; Domain=co.uk"}));
  EXPECT_EQ(names(psl.cookies(u("https://co.uk/"))), "a=1");
  EXPECT_EQ(names(psl.cookies(u("https://other.co.uk/"))), "");

  // A later cookie replaces one with the same name, domain and path; Max-Age=0 deletes.
  store.setCookies(u("https://www.example.com/"), setCookies({"root=new; Path=/"}));
  EXPECT_EQ(names(store.cookies(u("https://www.example.com/"))), "root=new");
  store.setCookies(u("https://www.example.com/"), setCookies({"root=x; Path=/; Max-Age=-1"}));
  EXPECT_EQ(names(store.cookies(u("https://www.example.com/"))), "");
}

// Dates and ages beyond the clock's range (1677 to 2262) end at its nearest end, not in an
// overflow: far-future cookies stay, cookies dated before the range are expired.
TEST(CookieStore, ExpiryBeyondTheClockRange) {
  net::CookieStore store;
  store.setCookies(u("https://www.example.com/"),
                   setCookies({"late=1; Expires=Wed, 21 Oct 9999 07:28:00 GMT", "long=2; Max-Age=999999999999",
                               "early=3; Expires=Mon, 01 Jan 1601 00:00:00 GMT"}));
  EXPECT_EQ(names(store.cookies(u("https://www.example.com/"))), "late=1 long=2");
}

TEST(OriginCookieJar, ConfiguredCookiesStayOnThePageOrigin) {
  auto jar = net::originCookieJar({{"cookie", "a=1; b=2"}}, "https://example.com/start");
  EXPECT_EQ(names(jar->cookies(u("https://example.com/other/path"))), "a=1 b=2");
  EXPECT_EQ(names(jar->cookies(u("http://example.com/"))), "");
  EXPECT_EQ(names(jar->cookies(u("https://sub.example.com/"))), "");
  EXPECT_EQ(names(jar->cookies(u("https://example.com:8443/"))), "");

  // Server cookies go to both stores and follow the usual rules on every origin.
  jar->setCookies(u("https://cdn.example.net/x"), setCookies({"s=9; Path=/"}));
  jar->setCookies(u("https://example.com/"), setCookies({"t=8"}));
  EXPECT_EQ(names(jar->cookies(u("https://cdn.example.net/img"))), "s=9");
  EXPECT_EQ(names(jar->cookies(u("https://example.com/"))), "a=1 b=2 t=8");
  EXPECT_EQ(names(jar->cookies(u("http://example.com/"))), "t=8");

  // Without configured cookies the jar is a plain store.
  auto plain = net::originCookieJar({{"Cookie", ";;bad name=1"}}, "https://example.com/");
  EXPECT_EQ(names(plain->cookies(u("https://example.com/"))), "");
}

TEST(CookieHeader, Serialisation) {
  EXPECT_EQ(net::cookieHeaderValue({{"a", "1"}, {"b", "x y"}}), "a=1; b=\"x y\"");
}

}  // namespace
