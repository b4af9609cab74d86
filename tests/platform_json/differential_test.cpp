// The JSON reader against nlohmann's strict parser: on hand-picked texts and on generated
// ones (valid documents, then the same with a few bytes broken), the two must agree on what
// is valid and, for valid texts, on every event and decoded string.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/json_events.h"

namespace {

// Random JSON documents that exercise the grammar and the string decoder: every escape,
// surrogate pairs, raw UTF-8, invalid UTF-8, long plain runs, numbers of every form.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  std::string document() { return space() + value(0) + space(); }

  // The document with one to three bytes deleted, inserted, replaced, or the text cut short.
  std::string broken() {
    std::string t = document();
    for (int n = pick(3) + 1; n > 0 && !t.empty(); --n) {
      size_t at = pick(t.size());
      switch (pick(4)) {
        case 0: t.erase(at, 1); break;
        case 1: t.insert(at, 1, interestingByte()); break;
        case 2: t[at] = interestingByte(); break;
        default: t.resize(at); break;
      }
    }
    return t;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  char interestingByte() {
    static const std::string bytes = "{}[]:,\"\\/ \t\n0-+.eEtrufalsn\x01\x7F\xC3\xA9\xFF\xED\xF0\x80";
    return bytes[pick(bytes.size())];
  }

  std::string space() {
    static const char* spaces[] = {"", "", "", " ", "\n", "\t ", "\r\n  "};
    return spaces[pick(7)];
  }

  std::string value(int depth) {
    switch (pick(depth < 5 ? 8 : 5)) {
      case 0: return "null";
      case 1: return pick(2) ? "true" : "false";
      case 2: return number();
      case 3:
      case 4: return string();
      case 5:
      case 6: return container(depth, '{', '}');
      default: return container(depth, '[', ']');
    }
  }

  std::string container(int depth, char open, char close) {
    std::string out(1, open);
    for (size_t n = pick(5), i = 0; i < n; ++i) {
      if (i) out += ",";
      out += space();
      if (open == '{') out += string() + space() + ":" + space();
      out += value(depth + 1) + space();
    }
    return out + close;
  }

  std::string digits(size_t most) {
    std::string d;
    for (size_t n = pick(most) + 1; n > 0; --n) d += static_cast<char>('0' + pick(10));
    return d;
  }

  // Small enough for a double: nlohmann rejects numbers beyond one.
  std::string number() {
    std::string n = pick(3) ? "" : "-";
    n += pick(4) ? std::to_string(pick(100000)) : "0";
    if (pick(3) == 0) n += "." + digits(6);
    if (pick(4) == 0) n += std::string(pick(2) ? "e" : "E") + (pick(2) ? "+" : "-") + digits(2);
    return n;
  }

  std::string string() {
    static const char* pieces[] = {
        "a", "plain text ", "<p class=\\\"x\\\">", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t",
        "\\u0041", "\\u00e9", "\\u20AC", "\\uFFFF", "\\u0000", "\\ud83d\\ude00", "\\uDBFF\\uDFFF",
        "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\x7F",
        "\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "\x80",
    };
    std::string out = "\"";
    for (size_t n = pick(8); n > 0; --n) {
      if (pick(6) == 0) out += std::string(pick(40), 'x');  // runs longer than a block
      out += pieces[pick(std::size(pieces))];
    }
    return out + "\"";
  }

  std::mt19937 rng_;
};

TEST(JsonDifferential, HandPickedTextsAgree) {
  for (const std::string& text : std::vector<std::string>{
           "null", "[]", "{}", "[1,2,3]", "{\"a\":{\"b\":[true,false,null]}}", " \"\\u00e9\\ud83d\\ude00\" ",
           "\"a\xFF" "b\"", "\"\xE2\x82\"", "[\"\xC0\xAF\", \"\xF0\x9F\x98\"]", "\"\\u0000\"", "\"\x7F\"",
           "", " ", "[", "]", "{\"a\"}", "{\"a\":}", "{,}", "[,]", "[1,]", "{\"a\":1,}", "01", "-", "1.",
           "1e", "-0.0e-0", "1E+5", "tru", "nulL", "\"\\x\"", "\"\\u00\"", "\"a\nb\"", "\"\t\"", "{} {}",
           "[1] x", "{\"a\":1}}", "\xC2\xA0null", "[\xFF]", std::string("[1]\0", 4), "'a'", "[1 2]",
       })
    EXPECT_EQ(qae_test::disagreement(text), "") << text;
}

TEST(JsonDifferential, GeneratedTextsAgree) {
  Generator gen(20261215);
  for (int n = 0; n < 20000; ++n) {
    bool whole = n % 2 == 0;
    std::string text = whole ? gen.document() : gen.broken();
    ASSERT_EQ(qae_test::disagreement(text), "") << text;
    // A whole document is valid, whatever nlohmann can judge of it.
    if (whole) {
      ASSERT_TRUE(qae_test::readWithOurs(text).valid) << text;
    }
  }
}

}  // namespace
