// Patterns that are sets of literal texts: video hosts after "//" and image file extensions,
// read case-insensitively, and the title separators between spaces. They are matched by hand
// instead of compiling the regular expressions, whose first use costs a run more than the
// matching ever does.
//
// Case-insensitive matching of a literal compares each character with its case-fold orbit.
// Among the letters these texts hold only "k" has a partner outside ASCII (the Kelvin sign,
// U+212A); a text that holds no Kelvin sign can therefore only match through ASCII bytes,
// in either ASCII case. A text that does holds one is given to the compiled pattern.
#include <array>
#include <string_view>

#include "lucidra/patterns/ascii_fold.h"
#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

namespace {

constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";

constexpr std::array<std::string_view, 10> kVideoHosts = {
    "dailymotion.com",  "youtube.com",       "youtube-nocookie.com", "player.vimeo.com",
    "v.qq.com",         "bilibili.com",      "live.bilibili.com",    "archive.org",
    "upload.wikimedia.org", "player.twitch.tv"};

bool videoHostAt(std::string_view s, size_t i) {
  for (std::string_view host : kVideoHosts)
    if (wordAtFolded(s, i, host)) return true;
  return false;
}

}  // namespace

bool MentionsVideoHost(std::string_view s) {
  if (s.find(kKelvinSign) != std::string_view::npos) return re2::RE2::PartialMatch(s, compiled().videoHost);
  // "//", then "www." or not, then a host.
  for (size_t i = s.find("//"); i != std::string_view::npos; i = s.find("//", i + 1)) {
    const size_t at = i + 2;
    if (videoHostAt(s, at) || (wordAtFolded(s, at, "www.") && videoHostAt(s, at + 4))) return true;
  }
  return false;
}

namespace {

// Length of the separator at s[i]: one of the `ascii` bytes, "»", or with `dashes` "–" or
// "—"; 0 when none stands there.
size_t separatorAt(std::string_view s, size_t i, std::string_view ascii, bool dashes) {
  if (i >= s.size()) return 0;
  if (ascii.find(s[i]) != std::string_view::npos) return 1;
  const std::string_view rest = s.substr(i);
  if (rest.starts_with("\xC2\xBB")) return 2;  // »
  if (dashes && (rest.starts_with("\xE2\x80\x93") || rest.starts_with("\xE2\x80\x94"))) return 3;  // – —
  return 0;
}

// A space, a separator, a space.
bool hasSpacedSeparator(std::string_view s, std::string_view ascii, bool dashes) {
  for (size_t i = s.find(' '); i != std::string_view::npos; i = s.find(' ', i + 1)) {
    const size_t len = separatorAt(s, i + 1, ascii, dashes);
    if (len != 0 && i + 1 + len < s.size() && s[i + 1 + len] == ' ') return true;
  }
  return false;
}

}  // namespace

bool HasTitleSeparator(std::string_view s) { return hasSpacedSeparator(s, "|-\\/>", true); }

bool HasHierarchicalSeparator(std::string_view s) { return hasSpacedSeparator(s, "\\/>", false); }

bool HasImageExtension(std::string_view s) {
  // No letter of the four extensions has a case partner outside ASCII.
  for (size_t i = s.find('.'); i != std::string_view::npos; i = s.find('.', i + 1))
    if (wordAtFolded(s, i, ".jpg") || wordAtFolded(s, i, ".jpeg") || wordAtFolded(s, i, ".png") || wordAtFolded(s, i, ".webp"))
      return true;
  return false;
}

}  // namespace lucidra::patterns
