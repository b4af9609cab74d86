// readConfig: the lenient decoding rules and the limits.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "app/config.h"

namespace {

// Wraps the text in a stream because readConfig reads from one; it adds no handling of its own.
platform::Result<net::InputConfig> read(const std::string& text) {
  std::istringstream in(text);
  return app::readConfig(in);
}

net::InputConfig readOK(const std::string& text) {
  auto r = read(text);
  // The streamed message is evaluated only when the expectation fails, so error() is not reached
  // for a good result; a bad one still returns an empty configuration so later checks report
  // rather than crash.
  EXPECT_TRUE(r.ok()) << text << " -> " << r.error().message;
  return r.ok() ? *r : net::InputConfig{};
}

TEST(ReadConfig, EmptyOrWhiteSpaceInputIsAnEmptyConfiguration) {
  // Each input, the non-ASCII one included, and a top-level JSON null all read as the empty
  // configuration.
  for (const char* in : {"", "  \n\t ", "\xC2\xA0\xE3\x80\x80", "null", " null\n"}) {
    net::InputConfig c = readOK(in);
    EXPECT_TRUE(c.Headers.empty());
    EXPECT_EQ(c.HTML, "");
    EXPECT_FALSE(c.Proxy.has_value());
  }
}

TEST(ReadConfig, KeysMatchWithoutRegardToCase) {
  net::InputConfig c = readOK(
      R"({"HTML":"<p>a</p>","Headers":{"X-Token":"t","cookie":"a=1"},"PROXY":{"TYPE":"socks5","Address":"127.0.0.1:1080","userName":"u","PASSWORD":"p"}})");
  EXPECT_EQ(c.HTML, "<p>a</p>");
  // Header names keep the case they were written in; only member keys fold.
  EXPECT_EQ(c.Headers, (std::map<std::string, std::string>{{"X-Token", "t"}, {"cookie", "a=1"}}));
  ASSERT_TRUE(c.Proxy.has_value());
  EXPECT_EQ(c.Proxy->Type, "socks5");
  EXPECT_EQ(c.Proxy->Address, "127.0.0.1:1080");
  EXPECT_EQ(c.Proxy->Username, "u");
  EXPECT_EQ(c.Proxy->Password, "p");
  // Unicode simple case folding: long s and the Kelvin sign fold to ASCII letters.
  EXPECT_EQ(readOK("{\"html\":\"x\",\"header\xC5\xBF\":{\"a\":\"b\"}}").Headers.size(), 1u);
  // Keys are compared decoded: escapes, and the folding letters written as escapes.
  net::InputConfig e = readOK(R"({"\u0068TML":"h","proxy":{"pa\u017F\u017Fword":"p","\u212A":"k"}})");
  EXPECT_EQ(e.HTML, "h");
  EXPECT_EQ(e.Proxy->Password, "p");
  // A long key is no member, however it starts.
  EXPECT_EQ(readOK("{\"html" + std::string(40, ' ') + "\":\"x\"}").HTML, "");
}

TEST(ReadConfig, UnknownKeysAndNullsChangeNothing) {
  // Unknown members are skipped whatever they hold, even a number too large for a double, and null
  // for a known member leaves its default.
  net::InputConfig c = readOK(R"({"extra":{"deep":[1,2,{"x":null}]},"html":"page","proxy":null,
                                  "headers":null,"other":1e999})");
  EXPECT_EQ(c.HTML, "page");
  EXPECT_FALSE(c.Proxy.has_value());
  EXPECT_TRUE(c.Headers.empty());
  // An unknown key inside the proxy object is skipped as well.
  net::InputConfig p = readOK(R"({"proxy":{"kind":"x","type":"http"}})");
  ASSERT_TRUE(p.Proxy.has_value());
  EXPECT_EQ(p.Proxy->Type, "http");
  // An empty proxy object is present (its address error comes from the client).
  EXPECT_TRUE(readOK(R"({"proxy":{}})").Proxy.has_value());
}

TEST(ReadConfig, RepeatedKeysAreDecodedInTurn) {
  EXPECT_EQ(readOK(R"({"html":"first","html":"second"})").HTML, "second");
  // Null for html leaves the earlier string, whereas null for headers or proxy clears what came
  // before.
  EXPECT_EQ(readOK(R"({"html":"kept","HTML":null})").HTML, "kept");
  // Two headers objects merge: later keys overwrite, earlier keys stay.
  EXPECT_EQ(readOK(R"({"headers":{"a":"1","a":"2"},"headers":{"b":"3"}})").Headers,
            (std::map<std::string, std::string>{{"a", "2"}, {"b", "3"}}));
  EXPECT_TRUE(readOK(R"({"headers":{"a":"1"},"headers":null})").Headers.empty());
  // Proxy objects merge the same way, field by field.
  net::InputConfig c = readOK(R"({"proxy":{"type":"http"},"proxy":{"address":"h:1"}})");
  EXPECT_EQ(c.Proxy->Type, "http");
  EXPECT_EQ(c.Proxy->Address, "h:1");
  EXPECT_FALSE(readOK(R"({"proxy":{"type":"http"},"proxy":null})").Proxy.has_value());
  // A null header value is kept as an empty string, not dropped.
  EXPECT_EQ(readOK(R"({"headers":{"X-Empty":null}})").Headers.at("X-Empty"), "");
}

TEST(ReadConfig, WrongTypesAndBadSyntaxFail) {
  // Wrong member types, non-object top levels, truncated or trailing text, single quotes, a raw
  // control byte, a byte order mark, a trailing comma, a leading zero and a comment all fail with
  // the common prefix.
  for (const char* in : {
           R"({"html":1})", R"({"html":true})", R"({"html":["a"]})", R"({"html":{}})",
           R"({"headers":{"X":1}})", R"({"headers":{"X":["v"]}})", R"({"headers":[]})", R"({"headers":"x"})",
           R"({"proxy":"http://p"})", R"({"proxy":{"address":8080}})", R"(["html"])", R"("html")", "12",
           "{", "{\"html\":\"x\"", "{\"html\":\"x\"}}", "{} {}", "{\"html\":\"x\"} x", "{'html':'x'}",
           "{\"html\":\"a\x01\"}", "\xEF\xBB\xBF{}", "{\"a\":1,}", "{\"a\":01}", "// comment\n{}",
       }) {
    auto r = read(in);
    ASSERT_FALSE(r.ok()) << in;
    EXPECT_EQ(r.error().message.rfind("invalid JSON configuration: ", 0), 0u) << r.error().message;
  }
}

// The reader's own wording: where the text went wrong, or which member had the wrong type.
// A type error counts only once the whole text is valid JSON, and the first one wins.
TEST(ReadConfig, ErrorMessagesSayWhereAndWhat) {
  struct Case {
    std::string in, message;
  } cases[] = {
      {"{\"html\":\"x\"} x", "syntax error at line 1, column 14: invalid character 'x' after top-level value"},
      {"{} {}", "syntax error at line 1, column 4: invalid character '{' after top-level value"},
      {"{\n \"html\": tru}", "syntax error at line 2, column 13: invalid character '}' in literal true (expecting 'e')"},
      {"{\"html\":\"x\"", "syntax error at line 1, column 12: unexpected end of JSON input"},
      {"\xEF\xBB\xBF{}", "syntax error at line 1, column 1: invalid character U+FEFF looking for beginning of value"},
      {std::string("{}\0x", 4), "syntax error at line 1, column 3: invalid character '\\x00' after top-level value"},
      {R"({"html":1, "x": [})", "syntax error at line 1, column 18: invalid character '}' looking for beginning of value"},
      {R"({"html":1,"proxy":"p"})", "cannot decode number into string member \"html\""},
      {R"({"Headers":[]})", "cannot decode array into member \"Headers\" (an object of strings)"},
      {R"({"headers":{"X-A":true}})", "cannot decode boolean into the string value of header \"X-A\""},
      {R"({"proxy":"socks5://h"})", "cannot decode string into member \"proxy\" (an object)"},
      {R"({"proxy":{"Address":{}}})", "cannot decode object into string member \"Address\""},
      {R"(["html"])", "cannot decode array into the configuration object"},
  };
  // Columns are one-based byte positions of the offending character; at end of input the column is
  // one past the last byte, 12 for the 11-byte text.
  for (const Case& c : cases) {
    auto r = read(c.in);
    ASSERT_FALSE(r.ok()) << c.in;
    EXPECT_EQ(r.error().message, "invalid JSON configuration: " + c.message) << c.in;
  }
}

TEST(ReadConfig, InvalidTextInStringsBecomesReplacementCharacters) {
  // The two bytes before the closing quote yield a single replacement character, and the lone 0xFF
  // another.
  EXPECT_EQ(readOK("{\"html\":\"a\xFF" "b\xE2\x82\"}").HTML, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // Keys are repaired the same way, so the header is stored under the replaced name.
  EXPECT_EQ(readOK("{\"headers\":{\"k\xC0\":\"v\"}}").Headers.count("k\xEF\xBF\xBD"), 1u);
  // Each unpaired surrogate escape becomes a replacement character, while a proper pair is kept as
  // one four-byte sequence.
  EXPECT_EQ(readOK(R"({"html":"\ud800x\udc00\ud83d\ude00"})").HTML,
            "\xEF\xBF\xBDx\xEF\xBF\xBD\xF0\x9F\x98\x80");
  // A syntax error after an expansion still fails cleanly.
  auto r = read("{\"html\":\"\xFF\xFF\xFF\",\n \"x\": tru}");
  ASSERT_FALSE(r.ok());
  // The line is counted in the input text, unaffected by the strings expanded before the error.
  EXPECT_NE(r.error().message.find("line 2"), std::string::npos) << r.error().message;
}

TEST(ReadConfig, DeepNestingNeitherRecursesNorCrawls) {
  // A depth of 100000 would exhaust the stack of a parser that recursed once per level.
  const int depth = 100000;
  std::string deep = std::string(depth, '[') + std::string(depth, ']');
  auto start = std::chrono::steady_clock::now();
  // Deep nesting inside an unknown member is skipped and later members still decode; the same
  // value under html fails, and so do unclosed brackets.
  EXPECT_EQ(readOK("{\"ignored\":" + deep + ",\"html\":\"x\"}").HTML, "x");
  EXPECT_FALSE(read("{\"html\":" + deep + "}").ok());
  EXPECT_FALSE(read("{\"ignored\":" + std::string(depth, '[') + "}").ok());
  EXPECT_FALSE(read(std::string(depth, '{')).ok());
  // Generous: linear work takes milliseconds; this only catches a quadratic blow-up.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(ReadConfig, SizeLimits) {
  const size_t configLimit = 16777216, htmlLimit = 10485760;
  std::string base = "{\"html\":\"x\"}";
  EXPECT_TRUE(read(base + std::string(configLimit - base.size(), ' ')).ok());
  auto over = read(base + std::string(configLimit - base.size() + 1, ' '));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "reading configuration: size exceeds 16777216 bytes");

  // Counted after decoding: six escaped characters are six bytes.
  std::string html(htmlLimit - 6, 'a');
  // Six escapes decode to six bytes, so limit - 6 letters plus them give exactly the limit, while
  // seven raw characters instead are one byte over.
  EXPECT_EQ(readOK("{\"html\":\"" + html + "\\\"\\\\\\n\\t\\/\\u0041\"}").HTML.size(), htmlLimit);
  auto big = read("{\"html\":\"" + html + "1234567\"}");
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().message, "supplied HTML exceeds 10485760 bytes");
  // The last value counts.
  EXPECT_EQ(readOK("{\"html\":\"" + html + "1234567\",\"html\":\"small\"}").HTML, "small");
}

TEST(ReadConfig, ReadFailureIsWrapped) {
  std::istringstream in("{}");
  // badbit makes the stream fail on its first read; the message keeps the reading prefix, not the
  // JSON one.
  in.setstate(std::ios::badbit);
  auto r = app::readConfig(in);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("reading configuration: ", 0), 0u);
}

}  // namespace
