/*
 * Checks the base64 encoder against the RFC 4648 vectors, an input whose output is the whole
 * alphabet in order, high and NUL bytes with padding, appending after existing text, and the
 * encoded-length formula.
 */
#include "platform/base64/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64, Rfc4648Vectors) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::base64::encode(c.in), c.want) << c.in;
}

TEST(Base64, WholeAlphabetAndHighBytes) {
  // Bytes chosen so that every 6-bit value 0..63 appears once, in order.
  std::string in;
  for (int v = 0; v < 64; v += 4) {
    // Packs four consecutive 6-bit values into 24 bits, split into three bytes; v=0 gives 0x00,
    // 0x10, 0x83.
    unsigned bits = (unsigned(v) << 18) | (unsigned(v + 1) << 12) | (unsigned(v + 2) << 6) | unsigned(v + 3);
    in += static_cast<char>(bits >> 16);
    in += static_cast<char>((bits >> 8) & 0xFF);
    in += static_cast<char>(bits & 0xFF);
  }
  EXPECT_EQ(platform::base64::encode(in), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
  // Three 0xFF bytes give "////"; the lone 0xFE gives "/g" plus two pad characters.
  EXPECT_EQ(platform::base64::encode(std::string("\xFF\xFF\xFF\xFE", 4)), "/////g==");
  EXPECT_EQ(platform::base64::encode(std::string(1, '\0')), "AA==");
}

TEST(Base64, AppendsAfterExistingText) {
  std::string out = "data:image/png;base64,";
  platform::base64::appendEncoded(out, "hi!");
  EXPECT_EQ(out, "data:image/png;base64,aGkh");
  // Padded length is 4 * ceil(n / 3): 5242880 / 3 rounds up to 1747627, times 4 is 6990508.
  EXPECT_EQ(platform::base64::encodedLength(5242880), 6990508u);
}

}  // namespace
