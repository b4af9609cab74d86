#include <gtest/gtest.h>

#include "net/headers.h"
#include "net/origin_policy.h"
#include "platform/url/url.h"

namespace {

using net::HttpRequest;

TEST(SameOrigin, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"https://example.com/a", "https://example.com/b?x#y", true},
      {"https://example.com/", "https://example.com:443/", true},
      {"http://example.com/", "http://example.com:80/", true},
      {"http://example.com/", "https://example.com/", false},
      {"HTTPS://EXAMPLE.com/", "https://example.COM/", true},
      {"https://example.com:8443/", "https://example.com/", false},
      {"https://example.com:0443/", "https://example.com:443/", false},
      {"https://bücher.example/", "https://xn--bcher-kva.example/", true},
      {"https://BÜCHER.example/", "https://xn--bcher-kva.example/", true},
      {"https://www.example.com/", "https://example.com/", false},
      {"http://[::1]:8080/", "http://[::1]:8080/x", true},
      {"http://user:pw@example.com/", "http://example.com/", true},
      {"http://example.com/", "not a url \x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(net::sameOrigin(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(HeaderNames, CanonicalFormAndPublicHeaders) {
  EXPECT_EQ(net::canonicalHeaderName("accept-language"), "Accept-Language");
  EXPECT_EQ(net::canonicalHeaderName("x-CUSTOM-header"), "X-Custom-Header");
  EXPECT_EQ(net::canonicalHeaderName("WWW-authenticate"), "Www-Authenticate");
  EXPECT_EQ(net::canonicalHeaderName("bad name"), "bad name");
  EXPECT_EQ(net::canonicalHeaderName("x:y"), "x:y");
  EXPECT_TRUE(net::publicHeader("accept"));
  EXPECT_TRUE(net::publicHeader("ACCEPT-LANGUAGE"));
  EXPECT_TRUE(net::publicHeader("user-agent"));
  EXPECT_FALSE(net::publicHeader("Authorization"));
  EXPECT_FALSE(net::publicHeader("Accept-Encoding"));

  net::Headers h;
  h.set("x-a", "1");
  h.add("X-A", "2");
  EXPECT_EQ(h.get("X-a"), "1");
  h.set("X-A", "3");
  EXPECT_EQ(h.all().size(), 1u);
  EXPECT_EQ(h.all()[0].first, "X-A");
  h.del("x-a");
  EXPECT_FALSE(h.has("X-A"));
}

const std::map<std::string, std::string> kConfigured = {
    {"Authorization", "Bearer secret"},
    {"x-custom", "c"},
    {"accept-language", "de"},
    {"Cookie", "a=1"},
};

TEST(ApplyHeaders, SameOriginGetsEverythingButCookie) {
  HttpRequest req;
  req.url = "https://example.com/page";
  net::applyHeaders(req, kConfigured, "https://example.com:443/start");
  EXPECT_EQ(req.headers.get("User-Agent"), net::kBrowserIdentity);
  EXPECT_EQ(req.headers.get("Authorization"), "Bearer secret");
  EXPECT_EQ(req.headers.get("X-Custom"), "c");
  EXPECT_EQ(req.headers.get("Accept-Language"), "de");
  EXPECT_FALSE(req.headers.has("Cookie"));
  // Stored under the canonical name.
  bool canonical = false;
  for (const auto& [k, v] : req.headers.all()) canonical |= k == "Accept-Language";
  EXPECT_TRUE(canonical);
}

TEST(ApplyHeaders, OtherOriginsGetOnlyPublicHeaders) {
  for (const char* url : {"https://images.example.net/a.png", "http://example.com/page"}) {
    HttpRequest req;
    req.url = url;
    net::applyHeaders(req, kConfigured, "https://example.com/");
    EXPECT_FALSE(req.headers.has("Authorization")) << url;
    EXPECT_FALSE(req.headers.has("X-Custom")) << url;
    EXPECT_EQ(req.headers.get("Accept-Language"), "de") << url;
    EXPECT_EQ(req.headers.get("User-Agent"), net::kBrowserIdentity) << url;
  }
}

TEST(ApplyHeaders, ConfiguredUserAgentReplacesIdentityEverywhere) {
  HttpRequest req;
  req.url = "https://cdn.example.org/x";
  net::applyHeaders(req, {{"user-agent", "mine/1.0"}}, "https://example.com/");
  EXPECT_EQ(req.headers.get("User-Agent"), "mine/1.0");
}

TEST(RedirectPolicy, LimitAndCrossOriginStripping) {
  net::RedirectPolicy policy(kConfigured, "https://example.com/");
  HttpRequest hop;
  hop.url = "https://example.com/next";
  hop.headers.set("Authorization", "Bearer secret");
  hop.headers.set("X-Custom", "c");
  EXPECT_TRUE(policy.check(hop, 9).ok());
  auto refused = policy.check(hop, 10);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "stopped after 10 redirects");
  EXPECT_EQ(hop.headers.get("X-Custom"), "c");  // same origin: unchanged

  HttpRequest away;
  away.url = "https://other.example/";
  away.headers.set("Authorization", "Bearer secret");
  away.headers.set("X-Custom", "c");
  away.headers.set("Accept-Language", "de");
  away.headers.set("Cookie", "z=9");
  away.headers.set("Referer", "https://example.com/");
  EXPECT_TRUE(policy.check(away, 1).ok());
  EXPECT_FALSE(away.headers.has("Authorization"));
  EXPECT_FALSE(away.headers.has("X-Custom"));
  EXPECT_FALSE(away.headers.has("Cookie"));
  EXPECT_EQ(away.headers.get("Accept-Language"), "de");
  EXPECT_TRUE(away.headers.has("Referer"));
}

TEST(RedirectHops, MethodCredentialsAndReferer) {
  EXPECT_EQ(net::redirectMethod(302, "POST"), "GET");
  EXPECT_EQ(net::redirectMethod(303, "HEAD"), "HEAD");
  EXPECT_EQ(net::redirectMethod(307, "POST"), "POST");
  EXPECT_EQ(net::redirectMethod(308, "PUT"), "PUT");
  for (int s : {301, 302, 303, 307, 308}) EXPECT_TRUE(net::isRedirectStatus(s));
  for (int s : {300, 304, 305, 200}) EXPECT_FALSE(net::isRedirectStatus(s));

  auto u = [](const char* s) { return platform::url::parse(s).value(); };
  EXPECT_TRUE(net::copyCredentialsOnRedirect(u("https://example.com/"), u("http://example.com:8080/")));
  EXPECT_TRUE(net::copyCredentialsOnRedirect(u("https://example.com/"), u("https://sub.example.com/")));
  EXPECT_FALSE(net::copyCredentialsOnRedirect(u("https://example.com/"), u("https://notexample.com/")));
  EXPECT_FALSE(net::copyCredentialsOnRedirect(u("https://sub.example.com/"), u("https://example.com/")));

  EXPECT_EQ(net::refererForURL(u("https://a.example/x"), u("http://b.example/"), "explicit"), "");
  EXPECT_EQ(net::refererForURL(u("http://a.example/x"), u("https://b.example/"), "explicit"), "explicit");

  // strict-origin-when-cross-origin: another origin learns only where the request came from.
  struct {
    const char *from, *to, *referer;
  } cases[] = {
      {"http://user:pw@a.example/x?q#f", "http://a.example/y", "http://a.example/x?q"},
      {"http://user:pw@a.example/x?token=1#f", "http://b.example/", "http://a.example/"},
      {"https://a.example:443/login?token=1", "https://b.example/", "https://a.example/"},
      {"http://a.example:8080/x?q", "http://b.example/", "http://a.example:8080/"},
      {"http://a.example:8080/x?q", "http://a.example:8081/x", "http://a.example:8080/"},
      {"http://a.example/x?q", "https://a.example/x", "http://a.example/"},
      {"https://a.example/x?q", "http://a.example/x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(net::refererForURL(u(c.from), u(c.to), ""), c.referer) << c.from << " -> " << c.to;
}

}  // namespace
