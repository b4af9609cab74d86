// The text toolkit: the UTF-8 reader's policies for invalid bytes, the encoder, the three
// white-space sets with their trims, and ASCII case.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/ascii.h"
#include "platform/text/space.h"
#include "platform/text/utf8.h"

namespace {

using namespace platform::text;

// A short alias keeps the expected-read tables readable.
constexpr char32_t R = kReplacement;
using Reads = std::vector<std::pair<char32_t, size_t>>;  // each code point and its bytes

// Advancing by each reported length relies on decodeRune always reporting at least one byte,
// otherwise the loop would not move.
Reads readAll(std::string_view s, Invalid policy) {
  Reads out;
  for (size_t i = 0; i < s.size();) {
    size_t len;
    char32_t c = decodeRune(s, i, len, policy);
    out.emplace_back(c, len);
    i += len;
  }
  return out;
}

// Each input lists the expected (code point, length) reads under both policies. For "\xE2\x82z",
// maximal-subpart gives {R,2},{z,1}, while each-byte gives {R,1},{R,1},{z,1}.
struct PolicyCase {
  const char* name;
  std::string in;
  Reads maximalSubpart;
  Reads eachByte;
};

TEST(Utf8Reader, PoliciesForInvalidBytes) {
  const PolicyCase cases[] = {
      {"ascii, two, three and four bytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       {{'a', 1}, {0xE9, 2}, {0x20AC, 3}, {0x1F600, 4}}, {{'a', 1}, {0xE9, 2}, {0x20AC, 3}, {0x1F600, 4}}},
      {"smallest and largest of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       {{0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}},
       {{0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}}},
      {"a literal U+FFFD is valid", "\xEF\xBF\xBD", {{R, 3}}, {{R, 3}}},
      {"overlong two bytes", "\xC0\xAF", {{R, 1}, {R, 1}}, {{R, 1}, {R, 1}}},
      {"overlong three bytes", "\xE0\x80\xAF", {{R, 1}, {R, 1}, {R, 1}}, {{R, 1}, {R, 1}, {R, 1}}},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}, {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
      {"surrogate", "\xED\xA0\x80", {{R, 1}, {R, 1}, {R, 1}}, {{R, 1}, {R, 1}, {R, 1}}},
      {"last before the surrogates", "\xED\x9F\xBF", {{0xD7FF, 3}}, {{0xD7FF, 3}}},
      {"truncated three bytes, then ASCII", "\xE2\x82z", {{R, 2}, {'z', 1}}, {{R, 1}, {R, 1}, {'z', 1}}},
      {"truncated four bytes at the end", "\xF0\x9F\x98", {{R, 3}}, {{R, 1}, {R, 1}, {R, 1}}},
      {"truncated, then a new sequence", "\xF0\x9F\xC3\xA9", {{R, 2}, {0xE9, 2}}, {{R, 1}, {R, 1}, {0xE9, 2}}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}, {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
      {"lead bytes that never start a sequence", "\xF5\x80\xFF", {{R, 1}, {R, 1}, {R, 1}}, {{R, 1}, {R, 1}, {R, 1}}},
      {"lone continuation byte", "a\x80z", {{'a', 1}, {R, 1}, {'z', 1}}, {{'a', 1}, {R, 1}, {'z', 1}}},
  };
  // runeCount must agree with the number of reads that decodeRune produces under the same policy.
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readAll(c.in, Invalid::kMaximalSubpart), c.maximalSubpart);
    EXPECT_EQ(readAll(c.in, Invalid::kEachByte), c.eachByte);
    EXPECT_EQ(runeCount(c.in, Invalid::kMaximalSubpart), c.maximalSubpart.size());
    EXPECT_EQ(runeCount(c.in, Invalid::kEachByte), c.eachByte.size());
  }
}

// A literal U+FFFD comes back as R with length 3. The truncated prefix at offset 1 comes back as
// kInvalidSequence with length 2, so callers can tell the two apart.
TEST(Utf8Reader, ReadSequenceTellsInvalidFromALiteralReplacement) {
  size_t len;
  EXPECT_EQ(readSequence("\xEF\xBF\xBD", 0, len), R);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(readSequence("x\xE2\x82", 1, len), kInvalidSequence);
  EXPECT_EQ(len, 2u);
}

// In the last case, "0123456789abcde" is 15 bytes, so \xC3 sits at index 15 and \xA9 at 16, across
// the sixteen-byte step.
TEST(Utf8Reader, SanitizeReplacesEachMaximalSubpart) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"a\xFFz", "a\xEF\xBF\xBDz"},
      {"\xE2\x82z", "\xEF\xBF\xBDz"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xEF\xBF\xBD ok", "\xEF\xBF\xBD ok"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      // Past the sixteen- and eight-byte ASCII steps, and a sequence split across them.
      {"0123456789abcdefghijklmnopqrstu\xFFv", "0123456789abcdefghijklmnopqrstu\xEF\xBF\xBDv"},
      {"0123456789abcde\xC3\xA9" "0123456789abcdefghijk\xE2\x82", "0123456789abcde\xC3\xA9" "0123456789abcdefghijk\xEF\xBF\xBD"},
  };
  // isValidUTF8 must be true exactly when sanitizing leaves the input unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(sanitizeUTF8(c.in), c.out);
    EXPECT_EQ(isValidUTF8(c.in), c.in == c.out);
  }
}

TEST(Utf8Encoder, EveryLengthBoundaryReadsBack) {
  for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string s;
    appendRune(s, cp);
    // The expected length follows the code point ranges. For example, 0x7F takes 1 byte, 0x7FF
    // takes 2, 0x800 takes 3, 0xFFFF takes 3 and 0x10000 takes 4.
    const size_t expected = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    ASSERT_EQ(s.size(), expected) << std::hex << static_cast<uint32_t>(cp);
    size_t len;
    EXPECT_EQ(readSequence(s, 0, len), cp);
    EXPECT_EQ(len, expected);
  }
}

TEST(SpaceSets, MembersAndBorders) {
  // HTML: tab, LF, FF, CR, space. ASCII adds the vertical tab.
  const std::string html = "\t\n\f\r ";
  // Every byte value 0 to 255 is checked. The ASCII set must equal the HTML set plus the vertical
  // tab.
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool inHtml = html.find(ch) != std::string::npos && c != 0;
    EXPECT_EQ(isHtmlSpace(ch), inHtml) << c;
    EXPECT_EQ(isAsciiSpace(ch), inHtml || c == '\v') << c;
  }
  // The members include NEL, no-break space and the ideographic space.
  const char32_t members[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000,
                              0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // The borders are neighbours of the members, plus code points outside the set such as the
  // zero-width space at 0x200B and the byte-order mark at 0xFEFF.
  const char32_t borders[] = {0x00, 0x08, 0x0E, 0x1C, 0x1F, 0x21, 0x84, 0x86, 0x9F, 0xA1, 0x167F, 0x1681,
                              0x180E, 0x1FFF, 0x200B, 0x2027, 0x202A, 0x202E, 0x2030, 0x205E, 0x2060,
                              0x2FFF, 0x3001, 0xFEFF, 0xFFFD};
  for (char32_t c : members) EXPECT_TRUE(isUnicodeSpace(c)) << std::hex << static_cast<uint32_t>(c);
  for (char32_t c : borders) EXPECT_FALSE(isUnicodeSpace(c)) << std::hex << static_cast<uint32_t>(c);
}

// The columns show that HTTP tab-or-space trims only tab and space. HTTP whitespace also removes
// CR and LF, but stops at form feed and vertical tab. Only the Unicode trim decodes multibyte
// sequences, so a stray byte or a truncated sequence stays under every trim.
TEST(SpaceSets, TrimsRemoveOnlyTheirSet) {
  struct Case {
    std::string_view in, html, ascii, unicode, httpTabOrSpace, httpWhitespace;
  } cases[] = {
      {" \t\n x y \r\f", "x y", "x y", "x y", "\n x y \r\f", "x y \r\f"},
      {"\vx\v", "\vx\v", "x", "x", "\vx\v", "\vx\v"},
      {"\r\n\tx\t\r\n", "x", "x", "x", "\r\n\tx\t\r\n", "x"},
      {"\xC2\xA0x\xE3\x80\x80", "\xC2\xA0x\xE3\x80\x80", "\xC2\xA0x\xE3\x80\x80", "x", "\xC2\xA0x\xE3\x80\x80",
       "\xC2\xA0x\xE3\x80\x80"},  // NBSP, ideographic space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space
      {"  \xA0", "\xA0", "\xA0", "\xA0", "\xA0", "\xA0"},   // a stray byte is not white space
      {"a\x85", "a\x85", "a\x85", "a\x85", "a\x85", "a\x85"}, // nor is the second byte of U+0085 alone
      {"\xE2\x80\xA8\xE2\x80", "\xE2\x80\xA8\xE2\x80", "\xE2\x80\xA8\xE2\x80", "\xE2\x80", "\xE2\x80\xA8\xE2\x80",
       "\xE2\x80\xA8\xE2\x80"},  // LS, then a truncated one
      {" \xC2\xA0 ", "\xC2\xA0", "\xC2\xA0", "", "\xC2\xA0", "\xC2\xA0"},
      {"", "", "", "", "", ""},
  };
  // The input is traced so that a failing column can be matched to its row.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(trimHtmlSpace(c.in), c.html);
    EXPECT_EQ(trimAsciiSpace(c.in), c.ascii);
    EXPECT_EQ(trimUnicodeSpace(c.in), c.unicode);
    EXPECT_EQ(trimHttpTabOrSpace(c.in), c.httpTabOrSpace);
    EXPECT_EQ(trimHttpWhitespace(c.in), c.httpWhitespace);
  }
}

TEST(AsciiCase, OnlyLettersChange) {
  EXPECT_EQ(lowerAscii(std::string_view("@AZ[`az{ \xC3\x84\xC3\xA4")), "@az[`az{ \xC3\x84\xC3\xA4");
  EXPECT_TRUE(equalsAsciiIgnoreCase("Text/HTML", "text/html"));
  EXPECT_FALSE(equalsAsciiIgnoreCase("\xC3\x84", "\xC3\xA4"));  // Ä and ä differ beyond ASCII
  EXPECT_FALSE(equalsAsciiIgnoreCase("ab", "abc"));
  // A comparison that folds case without first checking for a letter would treat these two bytes
  // as equal.
  EXPECT_FALSE(equalsAsciiIgnoreCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
}

}  // namespace
