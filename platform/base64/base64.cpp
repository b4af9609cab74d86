/*
 * Encodes bytes as padded Base64. appendEncoded sizes the output once with encodedLength, writes
 * four alphabet characters for each three input bytes and pads a one- or two-byte tail; encode
 * appends to an empty string.
 */
#include "platform/base64/base64.h"

#include <cstdint>

namespace platform::base64 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

void appendEncoded(std::string& out, std::string_view data) {
  const size_t start = out.size();
  out.resize(start + encodedLength(data.size()));
  char* dst = out.data() + start;
  const auto* src = reinterpret_cast<const unsigned char*>(data.data());
  size_t n = data.size();
  // Three bytes become four characters; the tail is padded with "=".
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = uint32_t(src[i]) << 16 | uint32_t(src[i + 1]) << 8 | src[i + 2];
    *dst++ = kAlphabet[v >> 18];
    *dst++ = kAlphabet[(v >> 12) & 63];
    *dst++ = kAlphabet[(v >> 6) & 63];
    *dst++ = kAlphabet[v & 63];
  }
  if (size_t rest = n - i) {
    // A missing second byte counts as zero. One byte 0x4D gives v=0x4D0000, then indices 19 and
    // 16, so the output is "TQ==".
    uint32_t v = uint32_t(src[i]) << 16 | (rest == 2 ? uint32_t(src[i + 1]) << 8 : 0);
    *dst++ = kAlphabet[v >> 18];
    *dst++ = kAlphabet[(v >> 12) & 63];
    *dst++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *dst++ = '=';
  }
}

std::string encode(std::string_view data) {
  std::string out;
  appendEncoded(out, data);
  return out;
}

}  // namespace platform::base64
