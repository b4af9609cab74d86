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

// An open-addressing hash of the names (built once), and the longest names.
struct TableIndex {
  static constexpr size_t kSlots = 8192;  // a power of two, under a third full
  std::array<uint16_t, kSlots> slots{};   // entry index + 1; 0 = empty
  size_t longest = 0;                     // of all names
  size_t longestLegacy = 0;               // of the names without ';'

  static uint32_t hash(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }
};
static_assert(kTableSize < TableIndex::kSlots / 2, "the name hash needs free slots");

const TableIndex& tableIndex() {
  static const TableIndex index = [] {
    TableIndex x;
    for (size_t k = 0; k < kTableSize; ++k) {
      const std::string_view name = kTable[k].name;
      size_t i = TableIndex::hash(name) & (TableIndex::kSlots - 1);
      while (x.slots[i] != 0) i = (i + 1) & (TableIndex::kSlots - 1);
      x.slots[i] = static_cast<uint16_t>(k + 1);
      x.longest = std::max(x.longest, name.size());
      if (name.back() != ';') x.longestLegacy = std::max(x.longestLegacy, name.size());
    }
    return x;
  }();
  return index;
}

// The entry named exactly `name`, or nullptr.
const NamedReference* findExact(const TableIndex& index, std::string_view name) {
  for (size_t i = TableIndex::hash(name) & (TableIndex::kSlots - 1);; i = (i + 1) & (TableIndex::kSlots - 1)) {
    const uint16_t slot = index.slots[i];
    if (slot == 0) return nullptr;
    if (kTable[slot - 1].name == name) return &kTable[slot - 1];
  }
}

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

}  // namespace

// Every name is letters and digits, closed by ';' or (the legacy names) not. So a name
// with ';' can only match the text's whole run of letters and digits with the ';' after
// it, and otherwise only a legacy name can match: the longest of them that is a prefix of
// the run. Both are found by exact searches, each with one hash probe or a few.
const NamedReference* matchNamedReference(std::string_view text) {
  const TableIndex& index = tableIndex();
  size_t run = 0;
  while (run < text.size() && run < index.longest && isAsciiAlnum(text[run])) ++run;
  if (run > 0 && run < text.size() && text[run] == ';')
    if (const NamedReference* whole = findExact(index, text.substr(0, run + 1))) return whole;
  for (size_t len = std::min(run, index.longestLegacy); len > 0; --len)
    if (const NamedReference* legacy = findExact(index, text.substr(0, len))) return legacy;
  return nullptr;
}

size_t namedReferenceCount() { return kTableSize; }
std::span<const NamedReference> namedReferences() { return {kTable, kTableSize}; }

char32_t numericReferenceValue(uint64_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F && kC1Replacements[value - 0x80] != 0) return kC1Replacements[value - 0x80];
  return static_cast<char32_t>(value);
}

size_t encodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void appendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, encodeUtf8(cp, bytes));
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
