/*
 * Tests the media-type parser and the content sniffer through their public calls only.
 * parseMediaType returns a result whose ok() reports success and whose value is the bare
 * type/subtype in lower case, with surrounding white space and all parameters removed.
 * sniffContentType maps the leading bytes of a resource to a MIME type string. For data it cannot
 * place, it falls back to text/plain or application/octet-stream, depending on whether binary
 * bytes occur in the counted header. Every case is independent, and bin builds the binary headers
 * byte by byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/mime/media_type.h"
#include "platform/mime/sniff.h"

using platform::mime::parseMediaType;
using platform::mime::sniffContentType;

namespace {

// Each int becomes one char, so the headers can hold NUL and bytes up to 0xFF exactly; a string
// literal would end at the first zero.
std::string bin(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// The cases show ASCII case folded, outer white space trimmed, and every parameter dropped from
// the result. This includes a quoted value holding escaped quotes, and a trailing ';' with nothing
// after it.
TEST(ParseMediaType, AcceptsAndNormalises) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"image/png", "image/png"},
      {"IMAGE/PNG", "image/png"},
      {"  image/Jpeg  ", "image/jpeg"},
      {"image/svg+xml; charset=utf-8", "image/svg+xml"},
      {"text/html;charset=\"utf-8\"; q=1", "text/html"},
      {"image/png; name=\"a \\\"b\\\" c\"", "image/png"},
      {"image/png;", "image/png"},
      {"application/vnd.ms-fontobject", "application/vnd.ms-fontobject"},
  };
  for (const auto& c : cases) {
    auto r = parseMediaType(c.in);
    ASSERT_TRUE(r.ok()) << c.in;
    EXPECT_EQ(*r, c.want) << c.in;
  }
}

// Rejected forms include white space inside or around the slash, a parameter missing its '=',
// value or name, an unterminated quoted value, a bare word after a value, a parenthesis in the
// type, and a non-ASCII letter.
TEST(ParseMediaType, RejectsMalformed) {
  for (const char* in : {"", "image", "image/", "/png", "image png", "image/png extra", "image / png",
                         "image/png; charset", "image/png; charset=", "image/png; =x", "image/png; a=\"open",
                         "image/png; a=b c", "ima(ge/png", "imagé/png"}) {
    EXPECT_FALSE(parseMediaType(in).ok()) << in;
  }
}

// The two icon headers differ only in their third byte, 1 and 2, and both map to image/x-icon.
TEST(SniffContentType, Images) {
  struct {
    std::string data;
    const char* want;
  } cases[] = {
      {bin({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'}), "image/png"},
      {bin({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}), "image/jpeg"},
      {"GIF87a" + bin({1, 0, 1, 0}), "image/gif"},
      {"GIF89a" + bin({1, 0, 1, 0}), "image/gif"},
      {"RIFF" + bin({0x24, 0, 0, 0}) + "WEBPVP8 ", "image/webp"},
      {"BM" + bin({0x3A, 0, 0, 0, 0, 0}), "image/bmp"},
      {bin({0, 0, 1, 0, 1, 0, 16, 16}), "image/x-icon"},
      {bin({0, 0, 2, 0, 1, 0, 16, 16}), "image/x-icon"},
  };
  for (const auto& c : cases) EXPECT_EQ(sniffContentType(c.data), c.want) << c.want;
}

// The ftyp pair shows that a box naming mp42 and mp41 sniffs as video/mp4, while one naming only
// isom and an unknown brand stays application/octet-stream. The zeros34 case places "LP" at offset
// 34. Text behind a byte-order mark stays text/plain.
TEST(SniffContentType, NonImages) {
  std::string zeros34(34, '\0');
  struct {
    std::string data;
    const char* want;
  } cases[] = {
      {"<!DOCTYPE html><html>", "text/html"},
      {" \n\t<HtMl>", "text/html"},
      {"<p>hello</p>", "text/html"},
      {"<!-- c -->", "text/html"},
      {"<a href=x>", "text/html"},
      {"<ax>not html", "text/plain"},  // the tag must end with a space or ">"
      {"<?xml version=\"1.0\"?><svg/>", "text/xml"},
      {"%PDF-1.7\n", "application/pdf"},
      {"%!PS-Adobe-3.0", "application/postscript"},
      {"plain words, nothing else", "text/plain"},
      {"", "text/plain"},
      {"\xEF\xBB\xBF" "text", "text/plain"},
      {bin({0xFE, 0xFF, 0, 'a'}), "text/plain"},
      {"PK" + bin({3, 4, 20, 0}), "application/zip"},
      {bin({0x1F, 0x8B, 0x08, 0}), "application/x-gzip"},
      {"Rar!" + bin({0x1A, 7, 0}), "application/x-rar-compressed"},
      {"ID3" + bin({3, 0}), "audio/mpeg"},
      {"OggS" + bin({0, 2}), "application/ogg"},
      {"RIFF" + bin({0x24, 0, 0, 0}) + "WAVEfmt ", "audio/wave"},
      {"RIFF" + bin({0x24, 0, 0, 0}) + "AVI LIST", "video/avi"},
      {bin({0, 0, 0, 0x18}) + "ftypmp42" + bin({0, 0, 0, 0}) + "isommp41", "video/mp4"},
      {bin({0, 0, 0, 0x18}) + "ftypisom" + bin({0, 0, 0, 0}) + "isomabcd", "application/octet-stream"},
      {bin({0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x82, 0x84}) + "webm" + bin({0x42, 0x87, 0x81, 0x02}), "video/webm"},
      {"wOF2" + bin({0, 1, 0, 0}), "font/woff2"},
      {bin({0, 1, 0, 0, 0, 0x10}), "font/ttf"},
      {zeros34 + "LP", "application/vnd.ms-fontobject"},
      {bin({'a', 'b', 0x01, 'c'}), "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(sniffContentType(c.data), c.want) << c.data;
}

// The counted header is bytes 0 to 511. In the first call the 0x01 sits at index 512 and is
// ignored; in the second it sits at index 511 and makes the data binary. In the last call, 510
// spaces put "<p>" at indices 510 to 512, so its '>' falls outside.
TEST(SniffContentType, OnlyTheFirst512BytesCount) {
  // A binary byte past the resource header does not turn text into binary data.
  EXPECT_EQ(sniffContentType(std::string(512, 'a') + '\x01'), "text/plain");
  EXPECT_EQ(sniffContentType(std::string(511, 'a') + '\x01'), "application/octet-stream");
  // Leading white space that pushes the tag beyond the header hides it.
  EXPECT_EQ(sniffContentType(std::string(510, ' ') + "<p>"), "text/plain");
}

}  // namespace
