#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "platform/encoding/detect.h"
#include "platform/encoding/encoding.h"
#include "platform/encoding/normalize.h"
#include "platform/text/utf8.h"

namespace platform::encoding {
bool labelTableIsSorted();
}

namespace {
using namespace platform::encoding;
using namespace platform::text;

TEST(EncodingLabels, TableIsSortedForLookup) { EXPECT_TRUE(labelTableIsSorted()); }

TEST(EncodingLabels, LookupFollowsTheStandard) {
  struct Case {
    const char* label;
    const char* name;
  } cases[] = {
      {"utf-8", "UTF-8"},          {" UTF8\t", "UTF-8"},         {"latin1", "windows-1252"},
      {"ISO-8859-1", "windows-1252"}, {"us-ascii", "windows-1252"}, {"iso-8859-9", "windows-1254"},
      {"sjis", "Shift_JIS"},       {"windows-31j", "Shift_JIS"}, {"gb2312", "GBK"},
      {"GB18030", "gb18030"},      {"big5-hkscs", "Big5"},       {"ks_c_5601-1987", "EUC-KR"},
      {"iso-2022-kr", "replacement"}, {"ISO-2022-CN", "replacement"}, {"utf-16", "UTF-16LE"},
      {"unicodefffe", "UTF-16BE"}, {"logical", "ISO-8859-8-I"}, {"x-user-defined", "x-user-defined"},
      {"koi8-ru", "KOI8-U"},       {"x-mac-roman", "macintosh"},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup(c.label), c.name) << c.label;
  for (const char* unknown : {"", "utf-32", "UTF-32BE", "IBM424_rtl", "utf-8x", "\vutf-8"})
    EXPECT_EQ(lookup(unknown), "") << unknown;
}

TEST(EncodingLabels, EveryEncodingNameDecodes) {
  for (const char* label : {"utf-8", "ibm866", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5",
                            "iso-8859-6", "iso-8859-7", "iso-8859-8", "logical", "iso-8859-10", "iso-8859-13",
                            "iso-8859-14", "iso-8859-15", "iso-8859-16", "koi8-r", "koi8-u", "macintosh",
                            "windows-874", "windows-1250", "windows-1251", "windows-1252", "windows-1253",
                            "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258",
                            "x-mac-cyrillic", "gbk", "gb18030", "big5", "euc-jp", "iso-2022-jp", "shift_jis",
                            "euc-kr", "replacement", "utf-16be", "utf-16le", "x-user-defined"}) {
    auto r = decode("abc", lookup(label));
    ASSERT_TRUE(r.ok()) << label << ": " << r.error().message;
  }
}

TEST(EncodingDecode, SingleAndMultiByteEncodings) {
  struct Case {
    const char* encoding;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"windows-1252", "caf\xE9 \x80 \x81", "caf\xC3\xA9 \xE2\x82\xAC \xC2\x81"},
      {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"Shift_JIS", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"gb18030", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"GBK", "\xD6\xD0", "\xE4\xB8\xAD"},
      {"EUC-KR", "\xC7\xD1", "\xED\x95\x9C"},
      {"UTF-16LE", std::string("h\0i\0", 4), "hi"},
      {"UTF-16BE", std::string("\0h\0i", 4), "hi"},
      {"ISO-8859-16", "\xAA\xDE", "\xC8\x98\xC8\x9A"},
      {"x-user-defined", "a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF"},
      {"replacement", "anything", "\xEF\xBF\xBD"},
      {"replacement", "", ""},
  };
  for (const Case& c : cases) {
    auto r = decode(c.bytes, c.encoding);
    ASSERT_TRUE(r.ok()) << c.encoding;
    EXPECT_EQ(*r, c.utf8) << c.encoding;
  }
}

TEST(EncodingDecode, MalformedInputBecomesReplacementCharacters) {
  // A lone high surrogate and an odd trailing byte in UTF-16.
  EXPECT_EQ(decode(std::string("\x00\xD8x\x00", 4), "UTF-16LE").value(), "\xEF\xBF\xBDx");
  EXPECT_EQ(decode(std::string("x\x00y", 3), "UTF-16LE").value(), "x\xEF\xBF\xBD");
  // A truncated double-byte character at the end.
  EXPECT_EQ(decode("a\xA4", "EUC-JP").value(), "a\xEF\xBF\xBD");
  EXPECT_FALSE(decode("a", "no-such-encoding").ok());
}

TEST(EncodingDecode, ByteOrderMarkWinsAndIsRemoved) {
  EXPECT_EQ(decode("\xEF\xBB\xBFhi", "windows-1252").value(), "hi");
  EXPECT_EQ(decode(std::string("\xFF\xFEh\0", 4), "UTF-8").value(), "h");
  EXPECT_EQ(decodeWithoutBOM("\xEF\xBB\xBFhi", "UTF-8").value(), "\xEF\xBB\xBFhi");
}

TEST(CharsetDetection, PicksTheLikelyCharset) {
  std::string utf8 = "<html><body><p>Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, sch\xC3\xB6ne Stra\xC3\x9F" "e.</p></body></html>";
  EXPECT_EQ(detectCharset(utf8).value(), "UTF-8");
  std::string utf16 = std::string("\xFF\xFE<\0p\0>\0h\0i\0", 12);
  EXPECT_EQ(detectCharset(utf16).value(), "UTF-16LE");
}

bool isASCII(std::string_view t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// detectCharset answers valid UTF-8 with a multi-byte sequence itself ("UTF-8"), and
// otherwise gives ICU's answer. Random texts of Latin, kana, CJK, Hangul, Cyrillic, other
// BMP and astral characters, with and without markup, from one sequence on, plus texts
// with a stray byte. Short texts with few sequences are where ICU rates a single-byte
// charset higher: the rule must have decided some of them.
TEST(CharsetDetection, ValidUtf8IsUtf8OtherwiseTheDetectorDecides) {
  std::mt19937 rng(2026);
  int mended = 0;
  const char32_t ranges[][2] = {{0x80, 0x7FF},   {0x3040, 0x30FF}, {0x4E00, 0x9FFF},   {0xAC00, 0xD7A3},
                                {0x400, 0x4FF},  {0x800, 0xD7FF},  {0x10000, 0x10FFFF}, {0xA0, 0xFF}};
  int checked = 0;
  for (int iter = 0; iter < 4000; ++iter) {
    std::string s;
    const int len = 1 + static_cast<int>(rng() % 40);
    const bool markup = rng() % 2 == 0;
    for (int i = 0; i < len; ++i) {
      const unsigned k = rng() % 10;
      if (markup && k == 0) s += "<p class=x>";
      else if (k < 4) s += static_cast<char>('a' + rng() % 26);
      else if (k == 4) s += ' ';
      else {
        const auto& r = ranges[rng() % 8];
        appendRune(s, r[0] + static_cast<char32_t>(rng() % (r[1] - r[0] + 1)));
      }
    }
    if (iter % 10 == 0) s.insert(rng() % (s.size() + 1), 1, static_cast<char>(0x80 + rng() % 0x80));
    auto fast = detectCharset(s);
    auto full = detectCharsetStatistically(s);
    if (isValidUTF8(s) && !isASCII(s)) {
      ASSERT_TRUE(fast.ok()) << s;
      ASSERT_EQ(fast.value(), "UTF-8") << s;
      if (!full.ok() || full.value() != "UTF-8") ++mended;
      continue;
    }
    ASSERT_EQ(fast.ok(), full.ok()) << s;
    if (fast.ok()) {
      ASSERT_EQ(fast.value(), full.value()) << s;
    }
    ++checked;
  }
  EXPECT_GT(checked, 100);
  EXPECT_GT(mended, 0);
}

// Every recogniser's confidence in ICU's detector, by charset name, leaving out the
// multi-byte ones (`mbcs`), whose confidence is checked to stay at most 10.
std::map<std::string, int> confidences(std::string_view bytes, int* mbcs) {
  static const std::set<std::string> multiByte = {"Shift_JIS", "GB18030", "EUC-JP", "EUC-KR", "Big5"};
  UErrorCode err = U_ZERO_ERROR;
  UCharsetDetector* det = ucsdet_open(&err);
  ucsdet_enableInputFilter(det, true);
  ucsdet_setText(det, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
  int32_t n = 0;
  const UCharsetMatch** matches = ucsdet_detectAll(det, &n, &err);
  std::map<std::string, int> out;
  *mbcs = 0;
  for (int32_t i = 0; U_SUCCESS(err) && i < n; ++i) {
    std::string name = ucsdet_getName(matches[i], &err);
    const int confidence = ucsdet_getConfidence(matches[i], &err);
    if (multiByte.count(name)) *mbcs = std::max(*mbcs, confidence);
    else out[name + "/" + (ucsdet_getLanguage(matches[i], &err) ?: "")] = confidence;
  }
  ucsdet_close(det);
  EXPECT_TRUE(U_SUCCESS(err));
  return out;
}

// For plain ASCII ICU must still decide, and detectCharset asks it about a shorter input
// (the prefix ICU's markup filter reads, then the later sequences). The shorter input is
// checked with zero to three sequences, what it was built for.
// Random pages longer than that prefix: markup dense, sparse (the filter's fallback to the
// raw bytes) or with stray '<'; words of several languages, so that single-byte charsets
// outrate UTF-8 now and then; zero to three sequences anywhere, a byte-order mark at times.
// Every recogniser but the multi-byte ones must rate the shorter input as the whole, and
// the answers must agree.
TEST(CharsetDetection, ShorterInputForFewSequencesAgreesWithTheDetector) {
  std::mt19937 rng(2028);
  const char* words[] = {"the", "and", "which", "there", "und", "der", "nicht", "les", "des", "pour",
                         "que", "los", "para", "della", "het", "een", "och", "att", "with", "from"};
  const char32_t runes[] = {0xE9, 0xFC, 0xDF, 0x2019, 0x201C, 0x2014, 0x20AC, 0x3042, 0x4E2D, 0x1F600};
  std::map<std::string, int> answers;
  int reducedCount = 0;
  for (int iter = 0; iter < 150; ++iter) {
    const unsigned style = rng() % 3;  // 0: dense markup, 1: sparse markup, 2: stray '<'
    const size_t target = 9000 + rng() % 25000;
    // A byte order mark at times, at the start or (not one to ICU) after the first tag.
    const unsigned mark = rng() % 8;
    std::string s = mark == 0 ? "\xEF\xBB\xBF" : mark == 1 ? "<p>\xEF\xBB\xBF" : "";
    while (s.size() < target) {
      const unsigned k = rng() % 12;
      if (k == 0 && style != 1) s += "<div class=\"c\">";
      else if (k == 1 && style != 1) s += "</div>";
      else if (k == 2 && style == 2) s += " < ";
      else if (k == 3 && style == 0) s += "<script>var x = 1 > 0;</script>";
      else s += std::string(words[rng() % 20]) + " ";
    }
    const int sequences = static_cast<int>(rng() % 4);
    for (int i = 0; i < sequences; ++i) {
      std::string rune;
      appendRune(rune, runes[rng() % 10]);
      // Anywhere, or near the end, past the part the filter reads.
      size_t at = rng() % 2 ? rng() % s.size() : s.size() - rng() % 200;
      while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;  // not inside another
      s.insert(at, rune);
    }
    ASSERT_TRUE(isValidUTF8(s));
    const std::string reduced = reducedDetectionInput(s);
    if (!reduced.empty()) {
      ++reducedCount;
      ASSERT_LT(reduced.size(), s.size());
      int mbcsWhole = 0, mbcsReduced = 0;
      ASSERT_EQ(confidences(reduced, &mbcsReduced), confidences(s, &mbcsWhole)) << s;
      ASSERT_LE(mbcsWhole, 10);
      ASSERT_LE(mbcsReduced, 10);
    }
    auto fast = detectCharset(s);
    auto full = detectCharsetStatistically(s);
    ASSERT_TRUE(full.ok()) << s;
    ++answers[full.value()];
    ASSERT_TRUE(fast.ok()) << s;
    ASSERT_EQ(fast.value(), isASCII(s) ? full.value() : "UTF-8") << s;
  }
  EXPECT_GT(reducedCount, 100);
  // Both kinds of answer occurred in ICU: the cases reach its decision, not only one side.
  EXPECT_GT(answers["UTF-8"], 0);
  EXPECT_GT(150 - answers["UTF-8"], 0);
}

// isNFC asks ICU only about the stretches holding code points from U+0300 on; its answer
// must be ICU's for the whole text. Random texts of ASCII runs (short and longer than the
// gap at which stretches are joined), Latin letters below U+0300 that combining marks
// compose with, the marks themselves, Hangul jamo and syllables, characters NFC replaces
// (U+0344, U+0F73, U+2126, U+212B, U+FB1D) and other scripts.
TEST(Normalization, StretchedCheckAgreesWithIcuOnTheWholeText) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
  ASSERT_TRUE(U_SUCCESS(err));
  std::mt19937 rng(2027);
  const char32_t ranges[][2] = {{0xC0, 0x2FF},     {0x300, 0x36F},  {0x1100, 0x1112}, {0x1161, 0x1175},
                                {0x11A8, 0x11C2},  {0xAC00, 0xD7A3}, {0x344, 0x344},   {0xF73, 0xF73},
                                {0x2126, 0x2126},  {0x212B, 0x212B}, {0xFB1D, 0xFB1D}, {0x391, 0x3CE},
                                {0x900, 0x97F},    {0x4E00, 0x4E2F}, {0x10000, 0x1D1FF}, {0x1D15E, 0x1D164}};
  int notNFC = 0;
  for (int iter = 0; iter < 20000; ++iter) {
    std::string s;
    const int len = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < len; ++i) {
      const unsigned k = rng() % 10;
      if (k < 3) s += std::string(1 + rng() % (k == 0 ? 90 : 4), static_cast<char>('a' + rng() % 26));
      else if (k == 3) s += ' ';
      else {
        const auto& r = ranges[rng() % 16];
        appendRune(s, r[0] + static_cast<char32_t>(rng() % (r[1] - r[0] + 1)));
      }
    }
    const bool whole = nfc->isNormalizedUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), err);
    ASSERT_TRUE(U_SUCCESS(err));
    ASSERT_EQ(isNFC(s), whole) << s;
    notNFC += !whole;
  }
  EXPECT_GT(notNFC, 1000);  // both answers are well represented
  EXPECT_LT(notNFC, 19000);
}

}  // namespace

#include "platform/encoding/quote.h"

namespace {

TEST(Quote, EscapesLikeAGoLiteral) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"yes", R"("yes")"},
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r\a\b\f\v", R"("\n\t\r\a\b\f\v")"},
      {std::string("\x01\x7F\0", 3), R"("\x01\x7f\x00")"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"\xC2\xA0\xC2\xAD", R"("\u00a0\u00ad")"},
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},
      {"a\xFF\xE2\x82", R"("a\xff\xe2\x82")"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::encoding::quote(c.in), c.out);
}

}  // namespace
