#include "platform/html/entities.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/text/utf8.h"

namespace platform::html {
namespace {

// The table as generated. Only the build below reads it: the program holds no pointers to
// it, so it takes no relocation and no writes at start-up.
struct SourceEntry {
  std::string_view name;
  std::string_view replacement;
};
constexpr SourceEntry kSource[] = {
#include "platform/html/entities_table.inc"
};
constexpr size_t kTableSize = sizeof(kSource) / sizeof(kSource[0]);

// An entry of the packed table: offsets into one block of text holding every name and
// replacement.
struct PackedEntry {
  uint16_t nameAt;
  uint16_t replacementAt;
  uint8_t nameSize;
  uint8_t replacementSize;
};

constexpr size_t kTextSize = [] {
  size_t n = 0;
  for (const SourceEntry& e : kSource) n += e.name.size() + e.replacement.size();
  return n;
}();
static_assert(kTextSize <= UINT16_MAX, "the packed offsets need wider fields");

constexpr uint32_t nameHash(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// The packed table with an open-addressing hash of the names and the longest names, all
// worked out by the compiler.
struct Table {
  static constexpr size_t kSlots = 8192;  // a power of two, under a third full
  std::array<char, kTextSize> text{};
  std::array<PackedEntry, kTableSize> entries{};
  std::array<uint16_t, kSlots> slots{};  // entry index + 1; 0 = empty
  size_t longest = 0;                    // of all names
  size_t longestLegacy = 0;              // of the names without ';'

  constexpr std::string_view name(const PackedEntry& e) const { return {text.data() + e.nameAt, e.nameSize}; }
  constexpr NamedReference reference(size_t k) const {
    const PackedEntry& e = entries[k];
    return {name(e), {text.data() + e.replacementAt, e.replacementSize}};
  }
};
static_assert(kTableSize < Table::kSlots / 2, "the name hash needs free slots");

constexpr Table buildTable() {
  Table t;
  size_t at = 0;
  auto put = [&t, &at](std::string_view piece) {
    const size_t start = at;
    for (const char c : piece) t.text[at++] = c;
    return static_cast<uint16_t>(start);
  };
  for (size_t k = 0; k < kTableSize; ++k) {
    const SourceEntry& source = kSource[k];
    PackedEntry& e = t.entries[k];
    e.nameAt = put(source.name);
    e.nameSize = static_cast<uint8_t>(source.name.size());
    e.replacementAt = put(source.replacement);
    e.replacementSize = static_cast<uint8_t>(source.replacement.size());
    size_t i = nameHash(source.name) & (Table::kSlots - 1);
    while (t.slots[i] != 0) i = (i + 1) & (Table::kSlots - 1);
    t.slots[i] = static_cast<uint16_t>(k + 1);
    t.longest = std::max(t.longest, source.name.size());
    if (source.name.back() != ';') t.longestLegacy = std::max(t.longestLegacy, source.name.size());
  }
  return t;
}

constexpr Table kTable = buildTable();

// The entry named exactly `name`, or none.
std::optional<NamedReference> findExact(std::string_view name) {
  for (size_t i = nameHash(name) & (Table::kSlots - 1);; i = (i + 1) & (Table::kSlots - 1)) {
    const uint16_t slot = kTable.slots[i];
    if (slot == 0) return std::nullopt;
    if (kTable.name(kTable.entries[slot - 1]) == name) return kTable.reference(slot - 1);
  }
}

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

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

}  // namespace

// Every name is letters and digits, closed by ';' or (the legacy names) not. So a name
// with ';' can only match the text's whole run of letters and digits with the ';' after
// it, and otherwise only a legacy name can match: the longest of them that is a prefix of
// the run. Both are found by exact searches, each with one hash probe or a few.
std::optional<NamedReference> matchNamedReference(std::string_view text) {
  size_t run = 0;
  while (run < text.size() && run < kTable.longest && isAsciiAlnum(text[run])) ++run;
  if (run > 0 && run < text.size() && text[run] == ';')
    if (auto whole = findExact(text.substr(0, run + 1))) return whole;
  for (size_t len = std::min(run, kTable.longestLegacy); len > 0; --len)
    if (auto legacy = findExact(text.substr(0, len))) return legacy;
  return std::nullopt;
}

size_t namedReferenceCount() { return kTableSize; }
NamedReference namedReference(size_t k) { return kTable.reference(k); }

char32_t numericReferenceValue(uint64_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F && kC1Replacements[value - 0x80] != 0) return kC1Replacements[value - 0x80];
  return static_cast<char32_t>(value);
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
      platform::text::appendRune(out, numericReferenceValue(value));
      i = j;
      continue;
    }
    if (const auto ref = matchNamedReference(text.substr(i))) {
      out.append(ref->replacement);
      i += ref->name.size();
      continue;
    }
    out.push_back('&');
  }
  return out;
}

}  // namespace platform::html
