// The JSON reader: the grammar, string decoding with its lenient rules, error positions and
// descriptions, strings left unread, and nesting far deeper than any call stack.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "platform/json/reader.h"
#include "platform/json/string_scan.h"
#include "tests/support/json_events.h"

namespace {

using platform::json::Reader;
using platform::json::Token;
using Events = std::vector<std::string>;

// The three UTF-8 bytes of U+FFFD. The decoding cases expect them wherever the lenient reader
// replaces a lone surrogate escape or an invalid byte run.
const std::string kFFFD = "\xEF\xBF\xBD";

// The EXPECT is non-fatal, so an invalid text still returns its events. A wrong case then reports
// both the validity failure and the event mismatch.
Events eventsOf(const std::string& text) {
  qae_test::JsonEvents e = qae_test::readWithOurs(text);
  EXPECT_TRUE(e.valid) << text;
  return e.events;
}

// Event codes: Z null, T true, F false, N number, S:value string, K:value key, and the bracket
// characters for container bounds. Numbers carry no value, so these cases check only acceptance,
// including an exponent too large for a double. A duplicate key is reported each time, in order.
TEST(JsonReader, AcceptsTheGrammar) {
  struct Case {
    std::string text;
    Events events;
  } cases[] = {
      {"null", {"Z"}},
      {" \t\r\n true \n", {"T"}},
      {"false", {"F"}},
      {"0", {"N"}},
      {"-0", {"N"}},
      {"1.5e+10", {"N"}},
      {"-12.0E-3", {"N"}},
      {"1e99999", {"N"}},  // never converted: no overflow
      {"123456789012345678901234567890123456789", {"N"}},
      {"\"\"", {"S:"}},
      {"{}", {"{", "}"}},
      {"[ ]", {"[", "]"}},
      {R"({"a":[1,{"b":null}], "c" : "d"})", {"{", "K:a", "[", "N", "{", "K:b", "Z", "}", "]", "K:c", "S:d", "}"}},
      {R"({"a":1,"a":2})", {"{", "K:a", "N", "K:a", "N", "}"}},
      {"[\"\x7F\"]", {"[", "S:\x7F", "]"}},
  };
  // The text is streamed on failure so a broken case can be identified among the rest.
  for (const Case& c : cases) EXPECT_EQ(eventsOf(c.text), c.events) << c.text;
}

// Escapes, surrogates and invalid UTF-8: each string's decoded value.
TEST(JsonReader, DecodesStringsLeniently) {
  // value holds the expected decoded bytes of a text made of one string.
  struct Case {
    std::string text;
    std::string value;
  } cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC\ud83d\ude00")", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {R"("\\")", "\\"},
      {R"("\\\"")", "\\\""},
      {R"("x\\\\\"y")", "x\\\\\"y"},
      // Half a surrogate pair alone is U+FFFD; what follows it is read on its own.
      {R"("\ud800")", kFFFD},
      {R"("\udc00")", kFFFD},
      {R"("\ud800x")", kFFFD + "x"},
      {R"("\ud800\u0041")", kFFFD + "A"},
      {R"("\ud800\ud800\udc00")", kFFFD + "\xF0\x90\x80\x80"},
      {R"("\udc00\ud800")", kFFFD + kFFFD},
      {R"("\ud800\n")", kFFFD + "\n"},
      // Invalid UTF-8: one U+FFFD per maximal invalid subpart.
      {"\"\xFF\"", kFFFD},
      {"\"a\xE2\x82\"", "a" + kFFFD},
      {"\"\xE2\x82\xE2\x82\xAC\"", kFFFD + "\xE2\x82\xAC"},
      {"\"\xC0\xAF\"", kFFFD + kFFFD},
      {"\"\xED\xA0\x80\"", kFFFD + kFFFD + kFFFD},
      {"\"\xF4\x90\x80\x80\"", kFFFD + kFFFD + kFFFD + kFFFD},
      {"\"\xF0\x9F\x98\"", kFFFD},
      {"\"" + kFFFD + "\xC3\xA9\"", kFFFD + "\xC3\xA9"},
      // Expansion beyond the raw length: the output grows.
      {"\"" + std::string(100, '\xFF') + "\"", [] {
         // Each 0xFF input byte becomes three output bytes, so 100 raw bytes decode to 300, three
         // times the raw length.
         std::string s;
         for (int i = 0; i < 100; ++i) s += kFFFD;
         return s;
       }()},
  };
  // Each text must produce exactly one string event and nothing else.
  for (const Case& c : cases) EXPECT_EQ(eventsOf(c.text), Events{"S:" + c.value}) << c.text;
}

// Every lead byte with every possible second byte and a few telling third and fourth ones:
// the decoded string is what the shared UTF-8 repair makes of the same bytes.
TEST(JsonReader, NonASCIIMatchesTheUTF8Repair) {
  // ASCII 'A', the bounds of the continuation sub-ranges 0x80 to 0x8F, 0x90 to 0x9F and 0xA0 to
  // 0xBF, and three non-continuation bytes.
  const unsigned char later[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xE0, 0xFF};
  // b1 starts at 0x20 so no control character fails the string before the decoder sees it.
  for (int b0 = 0x80; b0 <= 0xFF; ++b0)
    for (int b1 = 0x20; b1 <= 0xFF; ++b1) {
      // A quote would close the string and a backslash would start an escape, turning a decoding
      // test into a grammar test.
      if (b1 == '"' || b1 == '\\') continue;
      for (unsigned char b2 : later)
        for (unsigned char b3 : {later[1], later[6], later[0]}) {
          std::string bytes{static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3)};
          // Every prefix of the four bytes is tried, so truncated sequences that end at the
          // closing quote are compared too.
          for (size_t cut = 1; cut <= bytes.size(); ++cut) {
            std::string piece = bytes.substr(0, cut);
            std::string text = "\"" + piece + "\"";
            Reader r(text);
            std::string got;
            ASSERT_EQ(r.next(), Token::String);
            r.readString(got);
            // The oracle is sanitizeUTF8 on the same bytes. b2 is printed through int because an
            // unsigned char would stream as a character.
            ASSERT_EQ(got, platform::text::sanitizeUTF8(piece)) << b0 << " " << b1 << " " << int(b2) << " " << cut;
          }
        }
    }
}

// Block scanning: a special byte at every position of strings around the block size.
TEST(JsonReader, DecodesAtEveryOffsetAroundBlocks) {
  // raw is how the special appears inside the JSON string, and decoded is what the reader must
  // return for it.
  struct Special {
    std::string raw, decoded;
  } specials[] = {{"\\n", "\n"}, {"\\u00e9", "\xC3\xA9"}, {"\xC3\xA9", "\xC3\xA9"}, {"\xFF", kFFFD}, {"\\\"", "\""}};
  // Every special is placed at every offset of plain runs from 0 to 40 bytes, so it falls before,
  // on and after the scanner's block edges.
  for (const Special& sp : specials)
    for (size_t len = 0; len <= 40; ++len)
      for (size_t at = 0; at <= len; ++at) {
        // The run is 43 characters, enough for len up to 40, so neither substr runs short.
        std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG";
        // For len 3 and at 1 this gives "a" + special + "bc"; the plain text around the special
        // always totals len bytes.
        std::string raw = plain.substr(0, at) + sp.raw + plain.substr(at, len - at);
        std::string want = plain.substr(0, at) + sp.decoded + plain.substr(at, len - at);
        // Text after the string too: the block loads must not read the rest as string.
        EXPECT_EQ(eventsOf("[\"" + raw + "\",\"z\"]"), (Events{"[", "S:" + want, "S:z", "]"})) << raw;
        // The same string alone at top level ends where the input ends, so block loads meet the
        // end of the buffer.
        EXPECT_EQ(eventsOf("\"" + raw + "\""), Events{"S:" + want}) << raw;
      }
}

// Over 20000 blocks, both instantiations of the block scanner must agree with their portable
// counterparts.
TEST(JsonReader, BlockScanMatchesTheByteRule) {
  std::mt19937 rng(7);
  // The alphabet holds the quote, backslash, NUL, 0x1F and 0x20 at the control-character edge,
  // DEL, the first and last non-ASCII bytes, and near neighbours of the quote and backslash.
  const char alphabet[] = {'"', '\\', 0x1F, 0x20, 0x7F, '\x80', '\xFF', 'a', 0x00, 0x21, 0x5B, 0x5D};
  for (int n = 0; n < 20000; ++n) {
    char block[platform::json::kBlock];
    // Odd rounds draw from the alphabet so border bytes crowd each block; even rounds use fully
    // random bytes.
    for (char& c : block) c = n % 2 ? alphabet[rng() % sizeof alphabet] : static_cast<char>(rng());
    EXPECT_EQ(platform::json::blockRunEnds<true>(block), platform::json::blockRunEndsPortable<true>(block));
    EXPECT_EQ(platform::json::blockRunEnds<false>(block), platform::json::blockRunEndsPortable<false>(block));
  }
}

// offset is the byte index of the offending character, or the text length when input ends early.
// For example, "  " fails at 2. The tab case fails at 47 because `["ok","` takes 7 bytes and the
// 40 x's follow it. A byte-order mark is named as a code point, while a lone 0xFF is named as a
// byte.
TEST(JsonReader, RejectsWithPositionAndReason) {
  struct Case {
    std::string text;
    size_t offset;
    std::string description;
  } cases[] = {
      {"", 0, "unexpected end of JSON input"},
      {"  ", 2, "unexpected end of JSON input"},
      {"\xEF\xBB\xBF{}", 0, "invalid character U+FEFF looking for beginning of value"},
      {"\xC2\xA0{}", 0, "invalid character U+00A0 looking for beginning of value"},
      {"[\xFF]", 1, "invalid character byte 0xFF looking for beginning of value"},
      {"{} {}", 3, "invalid character '{' after top-level value"},
      {"{\"a\":1}}", 7, "invalid character '}' after top-level value"},
      {std::string("1\0", 2), 1, "invalid character '\\x00' after top-level value"},
      {"[1,]", 3, "invalid character ']' looking for beginning of value"},
      {"[1 2]", 3, "invalid character '2' after array element"},
      {"[1", 2, "unexpected end of JSON input"},
      {"{\"a\":1,}", 7, "invalid character '}' looking for beginning of object key string"},
      {"{'a':1}", 1, "invalid character '\\'' looking for beginning of object key string"},
      {"{\"a\" 1}", 5, "invalid character '1' after object key"},
      {"{\"a\":1 \"b\":2}", 7, "invalid character '\"' after object key:value pair"},
      {"{\"a\"", 4, "unexpected end of JSON input"},
      {"01", 1, "invalid character '1' after top-level value"},
      {"-", 1, "unexpected end of JSON input"},
      {"-a", 1, "invalid character 'a' in numeric literal"},
      {"+1", 0, "invalid character '+' looking for beginning of value"},
      {".5", 0, "invalid character '.' looking for beginning of value"},
      {"1.", 2, "unexpected end of JSON input"},
      {"1.e5", 2, "invalid character 'e' after decimal point in numeric literal"},
      {"1e", 2, "unexpected end of JSON input"},
      {"1e+x", 3, "invalid character 'x' in exponent of numeric literal"},
      {"tru", 3, "unexpected end of JSON input"},
      {"trUe", 2, "invalid character 'U' in literal true (expecting 'u')"},
      {"True", 0, "invalid character 'T' looking for beginning of value"},
      {"[nul1]", 4, "invalid character '1' in literal null (expecting 'l')"},
      {"\"abc", 4, "unexpected end of JSON input"},
      {"\"a\x01\"", 2, "invalid character '\\x01' in string literal"},
      {"\"a\nb\"", 2, "invalid character '\\n' in string literal"},
      {"\"\\x\"", 2, "invalid character 'x' in string escape code"},
      {"\"\\", 2, "unexpected end of JSON input"},
      {"\"\\u12G4\"", 5, "invalid character 'G' in \\u hexadecimal character escape"},
      {"\"\\u12", 5, "unexpected end of JSON input"},
      {"\"\\ud800\\u12G4\"", 11, "invalid character 'G' in \\u hexadecimal character escape"},
      {"[\"ok\",\"" + std::string(40, 'x') + "\t\"]", 47, "invalid character '\\t' in string literal"},
  };
  for (const Case& c : cases) {
    // Each case is checked twice: once by the shared helper, and once by a fresh Reader driven
    // token by token, which must meet Error before any End.
    qae_test::JsonEvents e = qae_test::readWithOurs(c.text);
    EXPECT_FALSE(e.valid) << c.text;
    Reader r(c.text);
    for (Token t = r.next(); t != Token::Error; t = r.next()) ASSERT_NE(t, Token::End) << c.text;
    EXPECT_EQ(r.error().offset, c.offset) << c.text;
    EXPECT_EQ(r.error().description, c.description) << c.text;
    // After an error, further calls keep returning Error rather than resuming.
    EXPECT_EQ(r.next(), Token::Error) << "an error is final";
  }
}

// The strict profile rejects what the lenient one accepts by design, in strings read or
// skipped alike; everything else reads the same.
TEST(JsonReader, StrictProfile) {
  struct Case {
    std::string text;
    size_t offset;  // SIZE_MAX: valid in both profiles
    std::string description;
  } cases[] = {
      {"[\"a\\ud800\"]", 3, "lone surrogate in \\u escape"},
      {"[\"a\\ud800\\u0041\"]", 3, "lone surrogate in \\u escape"},
      {"{\"k\":\"\\udc00\"}", 6, "lone surrogate in \\u escape"},
      {"{\"\\udbff\":1}", 2, "lone surrogate in \\u escape"},
      {"[1e309]", 1, "number out of range"},
      {"[2, -1.7976931348623159e308]", 4, "number out of range"},
      {"1" + std::string(309, '0'), 0, "number out of range"},
      {"[\"\\ud83d\\ude00\", \"\\uFFFD\"]", SIZE_MAX, ""},
      {"[1.7976931348623157e308, -1e-400, 0.0001e310, 123456789012345678901234567890]", SIZE_MAX, ""},
  };
  // Every case must first be valid in the lenient profile, so any rejection comes from the strict
  // rules alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(qae_test::readWithOurs(c.text).valid);
    Reader r(c.text, platform::json::Profile::Strict);
    Token t = r.next();
    while (t != Token::Error && t != Token::End) t = r.next();
    // The valid cases show that underflow such as -1e-400 is accepted, and that range depends on
    // the whole value: 0.0001e310 is 1e306.
    if (c.offset == SIZE_MAX) {
      EXPECT_EQ(t, Token::End);
      continue;
    }
    ASSERT_EQ(t, Token::Error);
    EXPECT_EQ(r.error().offset, c.offset);
    EXPECT_EQ(r.error().description, c.description);
  }
}

// Strings the caller never reads are still checked; short reads stop copying at the limit.
TEST(JsonReader, UnreadAndShortStrings) {
  // The second string is never read, yet its 0x01 byte still makes the reader fail.
  Reader unread("[\"ok\", \"bad\x01\"]");
  Token t;
  while ((t = unread.next()) != Token::Error) ASSERT_NE(t, Token::End);
  EXPECT_EQ(unread.error().description, "invalid character '\\x01' in string literal");

  // The first key decodes to "html", four bytes, so it fits a limit of 4 and the call returns
  // true. The second key is 17 bytes against a limit of 8, so the call returns false and copies at
  // most 8.
  Reader r(R"({"\u0068tml":"abc","longer than eight":1})");
  std::string key;
  ASSERT_EQ(r.next(), Token::ObjectStart);
  ASSERT_EQ(r.next(), Token::Key);
  EXPECT_TRUE(r.readShortString(key, 4));
  EXPECT_EQ(key, "html");
  // The unread value is passed over by the next call to next().
  ASSERT_EQ(r.next(), Token::String);  // left unread
  ASSERT_EQ(r.next(), Token::Key);
  EXPECT_FALSE(r.readShortString(key, 8));
  EXPECT_LE(key.size(), 8u);
  EXPECT_EQ(r.next(), Token::Number);
  EXPECT_EQ(r.next(), Token::ObjectEnd);
  EXPECT_EQ(r.next(), Token::End);
  // End repeats once reached, like Error.
  EXPECT_EQ(r.next(), Token::End);
}

// Arrays produce two events per level, 200000 in all. Each object level produces "{", "K:a" and
// "}", plus the innermost string: 3 × 100000 + 1 events.
TEST(JsonReader, DeepNestingInBoundedStack) {
  const size_t depth = 100000;
  EXPECT_EQ(eventsOf(std::string(depth, '[') + std::string(depth, ']')).size(), 2 * depth);
  std::string objects;
  for (size_t i = 0; i < depth; ++i) objects += "{\"a\":";
  objects += "\"x\"" + std::string(depth, '}');
  EXPECT_EQ(eventsOf(objects).size(), 3 * depth + 1);

  // Skipping a deep container leaves the reader right after it.
  std::string inArray = "[" + objects + ",true]";
  Reader r(inArray);
  ASSERT_EQ(r.next(), Token::ArrayStart);
  ASSERT_EQ(r.next(), Token::ObjectStart);
  // Called just after ObjectStart, this skips through the matching close of that outermost object,
  // so the next token is the array's true.
  r.skipContainer();
  EXPECT_EQ(r.next(), Token::True);
  EXPECT_EQ(r.next(), Token::ArrayEnd);
  EXPECT_EQ(r.next(), Token::End);

  // Before any token has been read, skipContainer has nothing to skip. After the first '[', it
  // runs to the end of input and fails there.
  std::string opened(depth, '[');
  Reader unclosed(opened);
  unclosed.skipContainer();  // outside any container: does nothing
  ASSERT_EQ(unclosed.next(), Token::ArrayStart);
  unclosed.skipContainer();
  EXPECT_TRUE(unclosed.failed());
  EXPECT_EQ(unclosed.error().description, "unexpected end of JSON input");
}

}  // namespace
