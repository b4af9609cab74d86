/*
 * Rewrites JSON text in one forward pass so the strict reader accepts it. Rewriter walks strings,
 * escapes and numbers; every repair goes through replace, which copies the untouched span before
 * it and records each point where the output grew. TolerantText::originalOffset uses those records
 * to map a position in the rewritten text back to the input.
 */
#include "app/json_tolerance.h"

#include <algorithm>

#include "platform/encoding/utf8.h"

namespace app {
namespace {

using platform::encoding::decodeRune;
using platform::encoding::kReplacement;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of four hex digits at s[i], or -1.
int hex4(std::string_view s, size_t i) {
  if (i + 4 > s.size()) return -1;
  int v = 0;
  for (size_t k = i; k < i + 4; ++k) {
    int h = hexValue(s[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  if (i >= t.size() || !isDigit(t[i])) return false;
  // A leading zero stands alone: "012" stops after the 0 and then fails the final length test.
  if (t[i] == '0') ++i;
  else while (i < t.size() && isDigit(t[i])) ++i;
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (i >= t.size() || !isDigit(t[i])) return false;
    while (i < t.size() && isDigit(t[i])) ++i;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= t.size() || !isDigit(t[i])) return false;
    while (i < t.size() && isDigit(t[i])) ++i;
  }
  return i == t.size();
}

// A valid number of the same length whose value is harmless (no overflow).
std::string smallNumber(size_t len) {
  if (len == 1) return "0";
  if (len == 2) return "10";
  // The result has the same length, so later offsets do not move: "1e999" becomes "0.000".
  return "0." + std::string(len - 2, '0');
}

class Rewriter {
 public:
  Rewriter(std::string_view in, TolerantText& out) : in_(in), out_(out) {}

  bool run() {
    size_t i = 0;
    while (i < in_.size()) {
      char c = in_[i];
      if (c == '"') i = string(i);
      else if (c == '-' || isDigit(c)) i = number(i);
      else ++i;
    }
    // The tail after the last replacement is copied only once something changed; otherwise the
    // output stays empty.
    if (changed_) out_.text.append(in_.substr(copied_));
    return changed_;
  }

 private:
  // Replaces in_[from, to) by `with` in the output.
  void replace(size_t from, size_t to, std::string_view with) {
    if (!changed_) {
      out_.text.reserve(in_.size() + in_.size() / 8);
      changed_ = true;
    }
    out_.text.append(in_.substr(copied_, from - copied_));
    out_.text.append(with);
    copied_ = to;
    // Only expansions are recorded: a lone 0xFF byte at input offset 5 becomes three bytes ending
    // at output offset 8, giving (8, 2).
    if (with.size() > to - from) {
      growth_ += with.size() - (to - from);
      out_.growth.emplace_back(out_.text.size(), growth_);
    }
  }

  // Scans a string starting at the quote at i; returns the index after it.
  size_t string(size_t i) {
    ++i;
    while (i < in_.size()) {
      auto c = static_cast<unsigned char>(in_[i]);
      if (c == '"') return i + 1;
      if (c == '\\') {
        i = escape(i);
        continue;
      }
      if (c < 0x80) {
        ++i;
        continue;
      }
      size_t len;
      char32_t r = decodeRune(in_, i, len);
      // decodeRune yields kReplacement both for invalid bytes and for a literal U+FFFD; only the
      // invalid ones are rewritten, and a sequence shorter than three bytes grows the output.
      if (r == kReplacement && in_.substr(i, len) != "\xEF\xBF\xBD") replace(i, i + len, "\xEF\xBF\xBD");
      i += len;
    }
    return i;
  }

  size_t escape(size_t i) {
    // A simple escape such as \" is skipped whole, so an escaped quote never ends the string.
    if (i + 1 >= in_.size() || in_[i + 1] != 'u') return std::min(i + 2, in_.size());
    int u = hex4(in_, i + 2);
    if (u < 0) return i + 2;  // the reader reports the bad escape
    if (u >= 0xD800 && u <= 0xDBFF) {
      bool paired = i + 12 <= in_.size() && in_[i + 6] == '\\' && in_[i + 7] == 'u';
      int low = paired ? hex4(in_, i + 8) : -1;
      if (low >= 0xDC00 && low <= 0xDFFF) return i + 12;
      replace(i, i + 6, "\\ufffd");
      return i + 6;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) replace(i, i + 6, "\\ufffd");
    return i + 6;
  }

  size_t number(size_t i) {
    size_t j = i;
    bool exponent = false;
    while (j < in_.size()) {
      char c = in_[j];
      if (c == 'e' || c == 'E') exponent = true;
      else if (!(isDigit(c) || c == '-' || c == '+' || c == '.')) break;
      ++j;
    }
    std::string_view token = in_.substr(i, j - i);
    // The scan is greedy; a run such as "1-2" fails the grammar and is left for the reader to
    // report.
    if ((exponent || token.size() > 18) && isJsonNumber(token)) replace(i, j, smallNumber(token.size()));
    return j;
  }

  std::string_view in_;
  TolerantText& out_;
  size_t copied_ = 0;
  size_t growth_ = 0;
  bool changed_ = false;
};

}  // namespace

size_t TolerantText::originalOffset(size_t pos) const {
  auto it = std::upper_bound(growth.begin(), growth.end(), pos,
                             [](size_t p, const std::pair<size_t, size_t>& g) { return p < g.first; });
  // Before the first expansion both texts agree; after it, the total growth of the last expansion
  // ending at or before pos is subtracted: with (8, 2), offset 10 maps to 8.
  if (it == growth.begin()) return pos;
  size_t grown = std::prev(it)->second;
  return pos >= grown ? pos - grown : 0;
}

bool makeTolerant(std::string_view in, TolerantText& out) { return Rewriter(in, out).run(); }

}  // namespace app
