#include "platform/url/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::url::parse;
using platform::url::parseRequestURI;
using platform::url::resolveReference;
using platform::url::splitHostPort;

struct ParseCase {
  std::string in;
  std::string scheme, host, hostname, port, path, rawQuery, fragment;
  std::string out;  // toString()
};

TEST(UrlParse, ComponentsAndRoundTrip) {
  const std::vector<ParseCase> cases = {
      {"http://www.example.com", "http", "www.example.com", "www.example.com", "", "", "", "", "http://www.example.com"},
      {"HTTP://Example.COM/P", "http", "Example.COM", "Example.COM", "", "/P", "", "", "http://Example.COM/P"},
      {"//cdn.example.com/a.png", "", "cdn.example.com", "cdn.example.com", "", "/a.png", "", "", "//cdn.example.com/a.png"},
      {"http://[::1]:8080/x", "http", "[::1]:8080", "::1", "8080", "/x", "", "", "http://[::1]:8080/x"},
      {"http://h:/x", "http", "h:", "h", "", "/x", "", "", "http://h:/x"},
      {"http://:8080/", "http", ":8080", "", "8080", "/", "", "", "http://:8080/"},
      {"http://", "http", "", "", "", "", "", "", "http:"},
      {"http:///path", "http", "", "", "", "///path", "", "", "http:///path"},
      {"http:/path", "http", "", "", "", "/path", "", "", "http:/path"},
      // Escapes that differ from the default spelling survive; what must be escaped is.
      {"http://h/file%20one%26two", "http", "h", "h", "", "/file one&two", "", "", "http://h/file%20one%26two"},
      {"http://h/a%2Fb", "http", "h", "h", "", "/a/b", "", "", "http://h/a%2Fb"},
      {"http://h/a b", "http", "h", "h", "", "/a b", "", "", "http://h/a%20b"},
      {"http://h/\xC3\xBC", "http", "h", "h", "", "/\xC3\xBC", "", "", "http://h/%C3%BC"},
      {"http://h/[x]", "http", "h", "h", "", "/[x]", "", "", "http://h/[x]"},
      {"http://h/p?a=1&b=%zz c", "http", "h", "h", "", "/p", "a=1&b=%zz c", "", "http://h/p?a=1&b=%zz c"},
      {"http://h/p?", "http", "h", "h", "", "/p", "", "", "http://h/p?"},
      {"/a?b#c%20d", "", "", "", "", "/a", "b", "c d", "/a?b#c%20d"},
      {"#frag", "", "", "", "", "", "", "frag", "#frag"},
      {"a/b:c", "", "", "", "", "a/b:c", "", "", "a/b:c"},
      {"./a:b", "", "", "", "", "./a:b", "", "", "./a:b"},
      {"*", "", "", "", "", "*", "", "", "*"},
      // A decoded "//" at the start of a relative path must not come back as an authority.
      {"%2F/h:x\xFF", "", "", "", "", "//h:x\xFF", "", "", "/.//h:x%FF"},
      {"http:/%2fh:\xFF", "http", "", "", "", "//h:\xFF", "", "", "http:/.//h:%FF"},
      {"http://b\xC3\xBC" "cher.de/", "http", "b\xC3\xBC" "cher.de", "b\xC3\xBC" "cher.de", "", "/", "", "", "http://b%C3%BCcher.de/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto u = parse(c.in);
    ASSERT_TRUE(u.ok()) << u.error().message;
    EXPECT_EQ(u->scheme, c.scheme);
    EXPECT_EQ(u->host, c.host);
    EXPECT_EQ(u->hostname(), c.hostname);
    EXPECT_EQ(u->port(), c.port);
    EXPECT_EQ(u->path, c.path);
    EXPECT_EQ(u->rawQuery, c.rawQuery);
    EXPECT_EQ(u->fragment, c.fragment);
    EXPECT_EQ(u->toString(), c.out);
  }
}

TEST(UrlParse, OpaqueAndUserInfo) {
  auto m = parse("MailTo:someone@example.com");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->scheme, "mailto");
  EXPECT_EQ(m->opaque, "someone@example.com");
  EXPECT_EQ(m->toString(), "mailto:someone@example.com");

  auto u = parse("https://us%40er:pa%20ss@example.com:8443/x");
  ASSERT_TRUE(u.ok());
  EXPECT_TRUE(u->hasUser);
  EXPECT_EQ(u->username, "us@er");
  EXPECT_TRUE(u->hasPassword);
  EXPECT_EQ(u->password, "pa ss");
  EXPECT_EQ(u->hostname(), "example.com");
  EXPECT_EQ(u->port(), "8443");
  EXPECT_EQ(u->toString(), "https://us%40er:pa%20ss@example.com:8443/x");
  EXPECT_EQ(u->redacted(), "https://us%40er:xxxxx@example.com:8443/x");

  auto noPass = parse("http://user@h/");
  ASSERT_TRUE(noPass.ok());
  EXPECT_FALSE(noPass->hasPassword);
  EXPECT_EQ(noPass->redacted(), "http://user@h/");
  auto emptyPass = parse("http://user:@h/");
  ASSERT_TRUE(emptyPass.ok());
  EXPECT_EQ(emptyPass->redacted(), "http://user:xxxxx@h/");
}

TEST(UrlParse, Rejects) {
  const std::vector<std::string> bad = {
      "http://h/%zz",     "http://h/%4",        "http://h/a\x01",  "http://h/a\x7f",
      "http://h/\tx",     ":foo",               "http://h:80a/",   "http://a b.com/",
      "http://[::1/",     "http://[::1]x/",     "a:b/c:d#%",
      "1a:b",             "http://us[er@h/",    "http://h/#%zz",   "http://%41.com/",
  };
  for (const auto& in : bad) {
    // "1a:b" is a relative path whose first segment holds a colon.
    EXPECT_FALSE(parse(in).ok()) << in;
  }
}

TEST(UrlParse, RequestURIForm) {
  auto p = parseRequestURI("/path?q#frag");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->path, "/path");
  EXPECT_EQ(p->rawQuery, "q#frag");  // no fragment in request form
  EXPECT_EQ(p->requestURI(), "/path?q#frag");

  auto net = parseRequestURI("//host/p");  // a path here, not an authority
  ASSERT_TRUE(net.ok());
  EXPECT_EQ(net->host, "");
  EXPECT_EQ(net->path, "//host/p");

  auto abs = parseRequestURI("HTTPS://example.com/a%2Fb?x");
  ASSERT_TRUE(abs.ok());
  EXPECT_EQ(abs->scheme, "https");
  EXPECT_EQ(abs->hostname(), "example.com");
  EXPECT_EQ(abs->requestURI(), "/a%2Fb?x");

  auto empty = parse("http://h");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->requestURI(), "/");

  for (const char* bad : {"", "relative/path", "John Smith", "http://h/%zz", "/a\x01"}) {
    EXPECT_FALSE(parseRequestURI(bad).ok()) << bad;
  }
}

TEST(UrlResolve, Rfc3986Examples) {
  auto base = parse("http://a/b/c/d;p?q");
  ASSERT_TRUE(base.ok());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"http://other/x/../y", "http://other/y"},
      {"HTTPS://Other", "https://Other"},
      {"a b/ü.png", "http://a/b/c/a%20b/%C3%BC.png"},
      {"%2Fx", "http://a/b/c/%2Fx"},
  };
  for (const auto& [ref, want] : cases) {
    auto r = parse(ref);
    ASSERT_TRUE(r.ok()) << ref;
    EXPECT_EQ(resolveReference(*base, *r).toString(), want) << ref;
  }
}

TEST(UrlResolve, BaseWithoutPathAndLongDotChains) {
  auto base = parse("https://example.com");
  ASSERT_TRUE(base.ok());
  EXPECT_EQ(resolveReference(*base, parse("img/a.png").value()).toString(), "https://example.com/img/a.png");
  EXPECT_EQ(resolveReference(*base, parse("//cdn.example.com/x").value()).toString(), "https://cdn.example.com/x");

  // A hostile chain of ".." segments resolves to the root without blowing up.
  std::string ref;
  for (int i = 0; i < 100000; ++i) ref += "../";
  ref += "x";
  EXPECT_EQ(resolveReference(*base, parse(ref).value()).toString(), "https://example.com/x");
}

TEST(UrlSplitHostPort, Forms) {
  struct Case {
    std::string in;
    bool ok;
    std::string host, port;
  };
  const std::vector<Case> cases = {
      {"example.com:80", true, "example.com", "80"},
      {"[::1]:1080", true, "::1", "1080"},
      {":80", true, "", "80"},
      {"host:", true, "host", ""},
      {"host:abc", true, "host", "abc"},
      {"host", false, "", ""},
      {"[::1]", false, "", ""},
      {"[::1", false, "", ""},
      {"::1:80", false, "", ""},
      {"[::1]x:80", false, "", ""},
      {"[::1]:80:90", false, "", ""},
      {"a]b:80", false, "", ""},
      {"a[b:80", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string host = "unset", port = "unset";
    EXPECT_EQ(splitHostPort(c.in, host, port), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.in;
      EXPECT_EQ(port, c.port) << c.in;
    }
  }
}

}  // namespace
