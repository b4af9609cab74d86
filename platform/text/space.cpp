#include "platform/text/space.h"

#include "platform/text/utf8.h"

namespace platform::text {

namespace {
template <bool (*IsSpace)(char)>
std::string_view trimBytes(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}
}  // namespace

std::string_view trimHtmlSpace(std::string_view s) { return trimBytes<isHtmlSpace>(s); }
std::string_view trimAsciiSpace(std::string_view s) { return trimBytes<isAsciiSpace>(s); }
std::string_view trimHttpTabOrSpace(std::string_view s) { return trimBytes<isHttpTabOrSpace>(s); }
std::string_view trimHttpWhitespace(std::string_view s) { return trimBytes<isHttpWhitespace>(s); }

std::string_view trimUnicodeSpace(std::string_view s) {
  // Most texts start and end with an ASCII character other than white space ('!' to '~'):
  // nothing to trim. (An ASCII byte is a whole code point wherever it stands.)
  if (!s.empty() && isAsciiGraphic(s.front()) && isAsciiGraphic(s.back())) return s;
  size_t begin = 0;
  while (begin < s.size()) {
    size_t len;
    if (!isUnicodeSpace(decodeRune(s, begin, len, Invalid::kMaximalSubpart))) break;
    begin += len;
  }
  // From the end, a code point at a time: its first byte is the nearest byte (at most three
  // back) that is not a continuation byte. Forward decoding starts a code point at every
  // such byte too, so when the bytes from there do not decode to exactly one code point
  // ending here, the text ends in an invalid byte, which is not white space.
  size_t end = s.size();
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    size_t len;
    const char32_t c = decodeRune(s, start, len, Invalid::kMaximalSubpart);
    if (start + len != end || !isUnicodeSpace(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace platform::text
