#include "cli/article_json.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/text/space.h"
#include "platform/text/utf8.h"

namespace cli {
namespace {

// Bytes that cannot stand in a JSON string as they are: the quote, the backslash, control
// bytes, and every byte of a multi-byte sequence (checked apart, as UTF-8).
constexpr bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

void appendEscaped(std::string& out, unsigned char c) {
  static const char hex[] = "0123456789abcdef";
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
  out.append(u, 6);
}

// The end of the run of bytes from `i` that need no escaping, eight at a time while no
// byte of the eight is a quote, a backslash, a control byte or (unless `utf8`) above 0x7f.
size_t plainRunEnd(std::string_view s, size_t i, bool utf8) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    const uint64_t special = (utf8 ? 0 : w) | ((w - 0x20 * kOnes) & ~w) | hasZero(w ^ ('"' * kOnes)) |
                             hasZero(w ^ ('\\' * kOnes));
    if (special & kHighs) break;
  }
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!(plain(c) || (utf8 && c >= 0x80))) break;
    ++i;
  }
  return i;
}

}  // namespace

void appendJSONString(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + s.size() / 16 + 2);
  out += '"';
  // The engine's renderings are UTF-8 throughout: their multi-byte sequences need no look.
  const bool utf8 = platform::text::isValidUTF8(s);
  size_t i = 0;
  while (i < s.size()) {
    // A run of bytes that need nothing is copied in one piece: articles are mostly that.
    const size_t run = plainRunEnd(s, i, utf8);
    out.append(s.data() + i, run - i);
    i = run;
    if (i == s.size()) break;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      appendEscaped(out, c);
      ++i;
      continue;
    }
    size_t len = 0;
    const char32_t cp = platform::text::decodeRune(s, i, len, platform::text::Invalid::kMaximalSubpart);
    if (cp == 0xFFFD && !(len == 3 && s.compare(i, 3, "\xEF\xBF\xBD") == 0)) {
      out += "\xEF\xBF\xBD";  // an invalid sequence, replaced
    } else {
      out.append(s.data() + i, len);
    }
    i += len ? len : 1;
  }
  out += '"';
}

namespace {

// The ASCII bytes that separate words: the space and \t \n \v \f \r.
constexpr std::array<bool, 128> kAsciiSpace = [] {
  std::array<bool, 128> t{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = true;
  return t;
}();

}  // namespace

size_t wordCount(std::string_view text) {
  size_t words = 0;
  bool inWord = false;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    bool space;
    if (c < 0x80) {
      // The common case without a branch on the byte: a table look and a count.
      space = kAsciiSpace[c];
      ++i;
    } else {
      size_t len = 0;
      space = platform::text::isUnicodeSpace(platform::text::decodeRune(text, i, len, platform::text::Invalid::kMaximalSubpart));
      i += len ? len : 1;
    }
    words += !space & !inWord;
    inWord = !space;
  }
  return words;
}

namespace {

void appendField(std::string& out, const char* name, std::string_view value) {
  out += ",\"";
  out += name;
  out += "\":";
  appendJSONString(out, value);
}

}  // namespace

void appendArticleLine(std::string& out, const std::string* input, const lucidra::Extracted& page) {
  const lucidra::Metadata& m = page.metadata;
  if (input) {
    out += "{\"input\":";
    appendJSONString(out, *input);
    appendField(out, "url", page.url);
  } else {
    out += "{\"url\":";
    appendJSONString(out, page.url);
  }
  appendField(out, "title", m.Title);
  appendField(out, "byline", m.Byline);
  appendField(out, "excerpt", m.Excerpt);
  appendField(out, "siteName", m.SiteName);
  appendField(out, "image", m.Image);
  appendField(out, "favicon", m.Favicon);
  appendField(out, "language", m.Language);
  appendField(out, "publishedTime", m.PublishedTime);
  appendField(out, "modifiedTime", m.ModifiedTime);
  appendField(out, "html", page.html);
  appendField(out, "text", page.text);
  out += ",\"wordCount\":";
  out += std::to_string(wordCount(page.text));
  out += "}\n";
}

void appendErrorLine(std::string& out, std::string_view input, std::string_view error) {
  out += "{\"input\":";
  appendJSONString(out, input);
  out += ",\"error\":";
  appendJSONString(out, error);
  out += "}\n";
}

}  // namespace cli
