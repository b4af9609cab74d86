// The JSON lines: strings that any JSON reader reads back as written (or with U+FFFD where
// the bytes were not UTF-8), and the word count.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/article_json.h"

namespace {

std::string asJSON(std::string_view s) {
  std::string out;
  cli::appendJSONString(out, s);
  return out;
}

TEST(JSONString, ReadsBackAsWritten) {
  const std::string cases[] = {
      "",
      "plain text",
      "quote \" backslash \\ slash /",
      std::string("controls \x01\x1f\b\f\n\r\t and a NUL \0 inside", 36),
      "multi-byte: \xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 and U+FFFD itself \xEF\xBF\xBD",
      "\x7f delete stays",
  };
  for (const auto& s : cases) {
    const std::string json = asJSON(s);
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), s) << json;
  }
}

TEST(JSONString, BytesThatAreNotUTF8BecomeReplacementCharacters) {
  struct Case {
    std::string in, readBack;
  } cases[] = {
      {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
      {"a run longer than eight bytes \xC3\xA9 then\xff a \"bad\" byte",
       "a run longer than eight bytes \xC3\xA9 then\xEF\xBF\xBD a \"bad\" byte"},
      {"cut \xE2\x80", "cut \xEF\xBF\xBD"},                 // a sequence cut short at the end
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},             // an overlong form, byte by byte
      {"\xED\xA0\x80 surrogate", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD surrogate"},
  };
  for (const auto& c : cases) EXPECT_EQ(nlohmann::json::parse(asJSON(c.in)).get<std::string>(), c.readBack);
}

// Long strings are scanned many bytes at a time: escapes, multi-byte sequences and invalid
// bytes fall across the blocks at every offset.
TEST(JSONString, LongStringsWithEveryKindOfByteAtEveryOffset) {
  struct Piece {
    std::string in, readBack;
  } pieces[] = {
      {"plain", "plain"},        {"\"", "\""},
      {"\\", "\\"},              {"\x01", "\x01"},
      {"\n", "\n"},              {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"\x7f", "\x7f"},          {"\xff", "\xEF\xBF\xBD"},
      {"\xE2\x80", "\xEF\xBF\xBD"}, {"seventeen bytes..", "seventeen bytes.."},
  };
  const size_t kinds = std::size(pieces);
  for (size_t shift = 0; shift < 17; ++shift) {
    std::string in(shift, 'x'), readBack(shift, 'x');
    for (size_t k = 0; k < 200; ++k) {
      const Piece& p = pieces[(k * 7 + shift) % kinds];
      in += p.in;
      readBack += p.readBack;
      in += std::string(k % 19, 'y');
      readBack += std::string(k % 19, 'y');
    }
    EXPECT_EQ(nlohmann::json::parse(asJSON(in)).get<std::string>(), readBack) << "shift " << shift;
  }
}

TEST(WordCount, CountsRunsBetweenUnicodeWhiteSpace) {
  struct Case {
    const char* text;
    size_t words;
  } cases[] = {
      {"", 0},
      {" \n\t ", 0},
      {"one", 1},
      {"  two words  ", 2},
      {"line\nbreaks\r\nand\ttabs", 4},
      {"no\xC2\xA0" "break\xE3\x80\x80" "ideographic", 3},  // U+00A0 and U+3000 are white space
      {"caf\xC3\xA9 \xE2\x80\x94 ok", 3},                     // a dash is a word of its own
  };
  for (const auto& c : cases) EXPECT_EQ(cli::wordCount(c.text), c.words) << c.text;
}

// Long texts are counted many bytes at a time: words and white space of every length,
// ASCII or not, fall across the blocks at every offset.
TEST(WordCount, LongTextsOfMixedWordsAndSpaces) {
  const char* words[] = {"a", "word", "caf\xC3\xA9", "\xE2\x80\x94", "seventeen-letters", "x\xE6\x97\xA5y",
                         "averyveryverylongwordthatspansmorethansixteenbytes"};
  const char* spaces[] = {" ", "\n", "\t\t", "\xC2\xA0", "   \r\n  ", "\xE3\x80\x80", "\x0B\x0C"};
  for (size_t shift = 0; shift < 7; ++shift) {
    std::string text(shift % 2 ? " " : "");
    size_t count = 0;
    for (size_t k = 0; k < 300; ++k, ++count) {
      text += words[(k * 3 + shift) % 7];
      text += spaces[(k * 5 + shift) % 7];
    }
    EXPECT_EQ(cli::wordCount(text), count) << "shift " << shift;
    EXPECT_EQ(cli::wordCount(text + "tail"), count + 1) << "shift " << shift;
  }
}

TEST(ArticleLine, HoldsEveryFieldInOrderOnOneLine) {
  lucidra::Extracted page;
  page.url = "https://example.org/a";
  page.metadata = {"Title", "By", "Ex", "Site", "img", "fav", "en", "pub", "mod"};
  page.html = "<div>\n<p>two words</p></div>";
  page.text = "two words";
  std::string input = "pages/a.html", line;
  cli::appendArticleLine(line, &input, page);
  ASSERT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  auto j = nlohmann::json::parse(line);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // nlohmann sorts keys; the order written is checked on the text.
  EXPECT_EQ(line.rfind("{\"input\":\"pages/a.html\",\"url\":\"https://example.org/a\",\"title\":\"Title\",", 0), 0u);
  EXPECT_EQ(j["byline"], "By");
  EXPECT_EQ(j["siteName"], "Site");
  EXPECT_EQ(j["publishedTime"], "pub");
  EXPECT_EQ(j["modifiedTime"], "mod");
  EXPECT_EQ(j["html"], page.html);
  EXPECT_EQ(j["wordCount"], 2);
  EXPECT_EQ(keys.size(), 14u);

  std::string noInput;
  cli::appendArticleLine(noInput, nullptr, page);
  EXPECT_FALSE(nlohmann::json::parse(noInput).contains("input"));
}

}  // namespace
