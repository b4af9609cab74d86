#include "platform/html/entities.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace platform::html {
namespace {

const NamedReference kTable[] = {
#include "platform/html/entities_table.inc"
};
constexpr size_t kTableSize = sizeof(kTable) / sizeof(kTable[0]);

// The Windows-1252 meaning of numeric references 0x80-0x9F (0 where none exists).
constexpr char32_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Most references in real pages are complete ones ("&amp;", "&nbsp;"): letters and digits
// closed by ';'. Such a name, when the table has it, is the longest match (no name goes on
// past a ';'), so one search for the whole name answers it.
const NamedReference* matchTerminatedName(std::string_view text) {
  const auto alnum = [](char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); };
  size_t end = 0;
  while (end < text.size() && end < 40 && alnum(text[end])) ++end;
  if (end == 0 || end >= text.size() || text[end] != ';') return nullptr;
  // The names starting with each byte: one range of the sorted table (found once).
  static const auto firstByte = [] {
    std::array<std::pair<uint16_t, uint16_t>, 256> ranges{};
    for (size_t k = kTableSize; k-- > 0;) {
      auto& r = ranges[static_cast<unsigned char>(kTable[k].name[0])];
      if (r.second == 0) r.second = static_cast<uint16_t>(k + 1);
      r.first = static_cast<uint16_t>(k);
    }
    return ranges;
  }();
  const std::string_view name = text.substr(0, end + 1);
  const auto [lo, hi] = firstByte[static_cast<unsigned char>(name[0])];
  const NamedReference* it = std::lower_bound(kTable + lo, kTable + hi, name,
                                              [](const NamedReference& e, std::string_view n) { return e.name < n; });
  return it != kTable + hi && it->name == name ? it : nullptr;
}

}  // namespace

const NamedReference* matchNamedReference(std::string_view text) {
  if (const NamedReference* whole = matchTerminatedName(text)) return whole;
  // The entries starting with a prefix form one range of the sorted table, and the entry
  // equal to the prefix (if any) is the first of that range: narrow one byte at a time.
  const NamedReference* lo = kTable;
  const NamedReference* hi = kTable + kTableSize;
  const NamedReference* best = nullptr;
  for (size_t i = 0; i < text.size() && lo < hi; ++i) {
    const char c = text[i];
    lo = std::lower_bound(lo, hi, c, [i](const NamedReference& e, char ch) {
      return e.name.size() <= i || static_cast<unsigned char>(e.name[i]) < static_cast<unsigned char>(ch);
    });
    hi = std::upper_bound(lo, hi, c, [i](char ch, const NamedReference& e) {
      return static_cast<unsigned char>(ch) < static_cast<unsigned char>(e.name[i]);
    });
    if (lo < hi && lo->name.size() == i + 1) best = lo;
  }
  return best;
}

size_t namedReferenceCount() { return kTableSize; }

char32_t numericReferenceValue(uint64_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F && kC1Replacements[value - 0x80] != 0) return kC1Replacements[value - 0x80];
  return static_cast<char32_t>(value);
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string unescapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    i = amp + 1;
    if (i < text.size() && text[i] == '#') {
      size_t j = i + 1;
      const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
      if (hex) ++j;
      const size_t digitsStart = j;
      uint64_t value = 0;
      while (j < text.size() && (hex ? isHexDigit(text[j]) : (text[j] >= '0' && text[j] <= '9'))) {
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(hex ? hexValue(text[j]) : text[j] - '0');
        if (value > 0x10FFFF) value = 0x110000;  // saturate: stays out of range
        ++j;
      }
      if (j == digitsStart) {  // "&#" without digits stays as it is
        out.push_back('&');
        continue;
      }
      if (j < text.size() && text[j] == ';') ++j;
      appendUtf8(out, numericReferenceValue(value));
      i = j;
      continue;
    }
    if (const NamedReference* ref = matchNamedReference(text.substr(i))) {
      out.append(ref->replacement);
      i += ref->name.size();
      continue;
    }
    out.push_back('&');
  }
  return out;
}

}  // namespace platform::html
