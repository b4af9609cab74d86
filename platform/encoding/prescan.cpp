/*
 * Follows the HTML Standard's prescan over the first 1024 bytes to find an encoding declared by a
 * meta element. prescan steps over comments and other markup and reads each meta tag's attributes
 * through getAttribute. It takes the name from a content attribute with extractCharsetFromMeta and
 * maps labels through fromLabel. The first meta that yields a name ends the scan. An unterminated
 * comment, or a bang, slash or question tag with no closing '>', ends it with "".
 */
#include "platform/encoding/prescan.h"

#include <set>

#include "platform/encoding/encoding.h"
#include "platform/text/ascii.h"
#include "platform/text/space.h"

namespace platform::encoding {

namespace {

constexpr size_t kPrescanBytes = 1024;

// OR with 0x20 folds ASCII upper case onto lower, so 'Q' 0x51 becomes 0x71 'q'.
bool alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Only s is folded, so prefix must be lower case; pos must not exceed s.size(), or the subtraction
// wraps.
bool startsWithFold(std::string_view s, size_t pos, std::string_view prefix) {
  if (s.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (text::lowerAscii(s[pos + i]) != prefix[i]) return false;
  return true;
}

// "Get an attribute": false when there is none (or the bytes end first).
bool getAttribute(std::string_view b, size_t& pos, std::string& name, std::string& value) {
  name.clear();
  value.clear();
  while (pos < b.size() && (text::isHtmlSpace(b[pos]) || b[pos] == '/')) ++pos;
  if (pos >= b.size() || b[pos] == '>') return false;
  // The name.
  while (true) {
    if (pos >= b.size()) return false;
    unsigned char c = b[pos];
    // An '=' ends only a non-empty name; as the first character it becomes part of the name.
    if (c == '=' && !name.empty()) {
      ++pos;
      break;
    }
    if (text::isHtmlSpace(c)) {
      while (pos < b.size() && text::isHtmlSpace(b[pos])) ++pos;
      if (pos >= b.size()) return false;
      if (b[pos] != '=') return true;
      ++pos;
      break;
    }
    // An attribute without a value. pos stays on the '/' or '>', which the next call skips or
    // stops at.
    if (c == '/' || c == '>') return true;
    name += text::lowerAscii(c);
    ++pos;
  }
  // The value.
  while (pos < b.size() && text::isHtmlSpace(b[pos])) ++pos;
  if (pos >= b.size()) return false;
  unsigned char c = b[pos];
  if (c == '"' || c == '\'') {
    ++pos;
    while (true) {
      if (pos >= b.size()) return false;
      if (static_cast<unsigned char>(b[pos]) == c) {
        ++pos;
        return true;
      }
      value += text::lowerAscii(b[pos++]);
    }
  }
  if (c == '>') return true;
  while (pos < b.size() && !text::isHtmlSpace(b[pos]) && b[pos] != '>') value += text::lowerAscii(b[pos++]);
  // An unquoted value ends at a space or '>'. Running off the end gives false, as an unclosed
  // quote does above.
  return pos < b.size();
}

std::string fromLabel(std::string_view label) {
  std::string name(lookup(label));
  if (name == "UTF-16BE" || name == "UTF-16LE") return "UTF-8";
  if (name == "x-user-defined") return "windows-1252";
  return name;
}

}  // namespace

std::string extractCharsetFromMeta(std::string_view s) {
  size_t pos = 0;
  while (true) {
    size_t found = std::string_view::npos;
    for (size_t i = pos; i + 7 <= s.size(); ++i)
      if (startsWithFold(s, i, "charset")) {
        found = i;
        break;
      }
    if (found == std::string_view::npos) return "";
    // After "charset" come optional spaces and then '='. Otherwise the search resumes after the
    // word, so "charsets;charset=x" yields x.
    pos = found + 7;
    while (pos < s.size() && text::isHtmlSpace(s[pos])) ++pos;
    if (pos < s.size() && s[pos] == '=') break;
  }
  ++pos;
  while (pos < s.size() && text::isHtmlSpace(s[pos])) ++pos;
  if (pos >= s.size()) return "";
  char q = s[pos];
  if (q == '"' || q == '\'') {
    size_t end = s.find(q, pos + 1);
    if (end == std::string_view::npos) return "";
    return std::string(s.substr(pos + 1, end - pos - 1));
  }
  size_t end = pos;
  while (end < s.size() && !text::isHtmlSpace(s[end]) && s[end] != ';') ++end;
  return std::string(s.substr(pos, end - pos));
}

std::string prescan(std::string_view bytes) {
  std::string_view b = bytes.substr(0, kPrescanBytes);
  size_t pos = 0;
  std::string name, value;
  while (pos < b.size()) {
    if (b.compare(pos, 4, "<!--") == 0) {
      // Searching from pos + 2 lets "<!-->" close itself, since its "-->" starts two bytes in.
      size_t end = b.find("-->", pos + 2);
      if (end == std::string_view::npos) return "";
      pos = end + 3;
      continue;
    }
    if (startsWithFold(b, pos, "<meta") && pos + 5 < b.size() && (text::isHtmlSpace(b[pos + 5]) || b[pos + 5] == '/')) {
      pos += 5;
      std::set<std::string> seen;
      bool gotPragma = false;
      int needPragma = -1;  // -1 null, 0 false, 1 true
      std::string charset;
      bool charsetSet = false;
      while (getAttribute(b, pos, name, value)) {
        // A repeated attribute name is ignored, so the first charset or http-equiv counts.
        if (!seen.insert(name).second) continue;
        if (name == "http-equiv") {
          if (value == "content-type") gotPragma = true;
        } else if (name == "content") {
          if (!charsetSet) {
            std::string cs = extractCharsetFromMeta(value);
            // A content charset counts only when no charset attribute came first, and then only
            // together with an http-equiv of content-type.
            if (!cs.empty()) charset = fromLabel(cs), charsetSet = true, needPragma = 1;
          }
        } else if (name == "charset") {
          charset = fromLabel(value), charsetSet = true, needPragma = 0;
        }
      }
      // A meta without a usable declaration does not stop the scan; the loop goes on from where
      // the attributes ended. An unknown label also lands here, because fromLabel turns it into
      // "".
      if (needPragma == -1 || (needPragma == 1 && !gotPragma) || charset.empty()) continue;
      return charset;
    }
    if (b[pos] == '<' && pos + 1 < b.size() &&
        (alpha(b[pos + 1]) || (b[pos + 1] == '/' && pos + 2 < b.size() && alpha(b[pos + 2])))) {
      while (pos < b.size() && !text::isHtmlSpace(b[pos]) && b[pos] != '>') ++pos;
      // Other tags have their attributes read and dropped, so a '>' or "<meta" inside a quoted
      // value is not taken for markup.
      while (getAttribute(b, pos, name, value)) {
      }
      continue;
    }
    if (b[pos] == '<' && pos + 1 < b.size() && (b[pos + 1] == '!' || b[pos + 1] == '/' || b[pos + 1] == '?')) {
      size_t end = b.find('>', pos + 2);
      if (end == std::string_view::npos) return "";
      pos = end + 1;
      continue;
    }
    ++pos;
  }
  return "";
}

}  // namespace platform::encoding
