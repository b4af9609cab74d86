#include <gtest/gtest.h>

#include "net/page_fetch.h"
#include "platform/encoding/prescan.h"
#include "platform/url/idna.h"
#include "platform/url/whatwg_url.h"

namespace {

TEST(WhatwgSerialize, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://Example.COM", "http://example.com/"},
      {"https://example.com:443/a", "https://example.com/a"},
      {"http://example.com:80/", "http://example.com/"},
      {"http://example.com:8080/", "http://example.com:8080/"},
      {"HTTP://example.com:0080/", "http://example.com/"},
      {"http://example.com/a/./b/../c", "http://example.com/a/c"},
      {"http://example.com/a/%2e%2E/b/.", "http://example.com/b/"},
      {"http://example.com/..", "http://example.com/"},
      {"http://example.com\\a\\b", "http://example.com/a/b"},
      {"http://example.com/100%/x%41%zz?q=50%&r=%20", "http://example.com/100%25/x%41%25zz?q=50%25&r=%20"},
      {"http://example.com/a b?c d#e f", "http://example.com/a%20b?c%20d#e%20f"},
      {"http://example.com/ü?ü", "http://example.com/%C3%BC?%C3%BC"},
      {"https://Bücher.Example/", "https://xn--bcher-kva.example/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://[0:0::1]:81/", "http://[::1]:81/"},
      {"http://user:pa ss@example.com/", "http://user:pa%20ss@example.com/"},
      {"  http://example.com/\t\n ", "http://example.com/"},
      {"http://example.com?x'y", "http://example.com/?x%27y"},
  };
  for (const auto& c : cases) {
    auto r = platform::url::whatwgSerialize(c.in);
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.error().message;
    EXPECT_EQ(r.value(), c.out) << c.in;
  }
  for (const char* bad : {"http://", "http://exa mple.com/", "http://example.com:99999/", "http://example.com:8x/",
                          "mailto:x@example.com", "http://[::1/", "http://256.0.0.1/"})
    EXPECT_FALSE(platform::url::whatwgSerialize(bad).ok()) << bad;
}

TEST(Idna, Profiles) {
  EXPECT_EQ(platform::url::toASCII("Bücher.example").value_or("?"), "xn--bcher-kva.example");
  EXPECT_EQ(platform::url::toASCII("EXAMPLE.com").value_or("?"), "example.com");
  // STD3 and hyphen rules apply to origin comparison, not to request URLs.
  EXPECT_FALSE(platform::url::toASCII("a_b.example").has_value());
  EXPECT_TRUE(platform::url::toASCII("a_b.example", platform::url::IdnaProfile::Whatwg).has_value());
  EXPECT_FALSE(platform::url::toASCII("-lead.example").has_value());
  EXPECT_TRUE(platform::url::toASCII("-lead.example", platform::url::IdnaProfile::Whatwg).has_value());
  // No DNS length checks.
  EXPECT_TRUE(platform::url::toASCII(std::string(70, 'a') + ".example").has_value());
}

TEST(Prescan, MetaDeclarations) {
  struct Case {
    std::string html;
    const char* encoding;
  } cases[] = {
      {"<meta charset=\"iso-8859-2\">", "ISO-8859-2"},
      {"<META CHARSET=latin1>", "windows-1252"},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">", "KOI8-R"},
      {"<meta content=\"text/html; charset=koi8-r\">", ""},  // content without the pragma
      {"<!-- <meta charset=koi8-r> --><meta charset=utf-16le>", "UTF-8"},
      {"<meta charset=x-user-defined>", "windows-1252"},
      {"<a title='<meta charset=koi8-r>'><meta charset=gbk>", "GBK"},
      {"<meta charset=nonsense>", ""},
      {std::string(1100, ' ') + "<meta charset=koi8-r>", ""},  // beyond the first 1024 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(platform::encoding::prescan(c.html), c.encoding) << c.html;
}

TEST(CharsetConversion, OnlyWhenContentTypeNamesACharset) {
  std::string latin1 = "caf\xe9";
  EXPECT_EQ(net::convertCharset(latin1, "text/html; charset=ISO-8859-1").value(), "caf\xc3\xa9");
  EXPECT_EQ(net::convertCharset(latin1, "text/html").value(), latin1);
  EXPECT_EQ(net::convertCharset(latin1, "text/html; charset=utf-8").value(), latin1);
  EXPECT_EQ(net::convertCharset(latin1, "image/svg+xml; charset=latin1").value(), latin1);
  // An unknown label falls back to the meta prescan, then to UTF-8 validity, then windows-1252.
  EXPECT_EQ(net::convertCharset("<meta charset=koi8-r>\xc1", "text/html; charset=bogus").value(),
            "<meta charset=koi8-r>\xd0\xb0");
  EXPECT_EQ(net::convertCharset("caf\xc3\xa9", "text/html; charset=bogus").value(), "caf\xc3\xa9");
  EXPECT_EQ(net::convertCharset(latin1, "text/html; charset=bogus").value(), "caf\xc3\xa9");
  // A byte-order mark wins over the header.
  EXPECT_EQ(net::convertCharset(std::string("\xff\xfeh\0i\0", 6), "text/html; charset=latin1").value(), "hi");
}

TEST(ReasonPhrases, Table) {
  EXPECT_EQ(net::reasonPhrase(404), "Not Found");
  EXPECT_EQ(net::reasonPhrase(204), "No Content");
  EXPECT_EQ(net::reasonPhrase(418), "I'm a teapot");
  EXPECT_EQ(net::reasonPhrase(416), "Requested Range Not Satisfiable");
  EXPECT_EQ(net::reasonPhrase(511), "Network Authentication Required");
  EXPECT_EQ(net::reasonPhrase(299), "");
  EXPECT_EQ(net::reasonPhrase(509), "");
}

}  // namespace
