// The "hidden token" rule of the negative class: one of the words hid, hidden, d-none,
// taken with at most one character on each side, counts only when both sides are a single
// space or the edge of the text.
//
// The scan moves forward only. After an occurrence that does not qualify, it resumes after
// the occurrence's trailing character, so that character can no longer be the leading side
// of the next occurrence: in "xhid hid" the space is used up and the second "hid" fails too.
#pragma once

#include <cstddef>
#include <string_view>

#include "lucidra/patterns/ascii_fold.h"

namespace lucidra::patterns {

class HiddenTokenScanner {
 public:
  explicit HiddenTokenScanner(std::string_view text) : s_(text) {}

  // Called with increasing positions i (every position, in order): true when an
  // occurrence beginning at i qualifies. Positions consumed by an earlier occurrence are
  // passed over.
  bool qualifiesAt(size_t i) {
    // Every word begins with h or d: most positions are settled by this one test.
    const unsigned char first = static_cast<unsigned char>(s_[i]) | 0x20;
    if (first != 'h' && first != 'd') return false;
    if (i < resume_) return false;
    size_t len = wordAt(i);
    if (len == 0) return false;
    const size_t end = i + len;
    // Leading side: the character before the word, unless the word begins where the scan
    // resumed or that character is a line feed.
    bool leadTaken = i > resume_ && s_[i - 1] != '\n';
    bool leadOk = leadTaken ? s_[i - 1] == ' ' : i == 0;
    // Trailing side: the character after the word, unless there is none or it is a line feed.
    bool trailTaken = end < s_.size() && s_[end] != '\n';
    bool trailOk = trailTaken ? s_[end] == ' ' : end == s_.size();
    if (leadOk && trailOk) return true;
    resume_ = end + (trailTaken ? 1 : 0);
    return false;
  }

  // Whole-text form, for callers that only need this rule.
  static bool contains(std::string_view text) {
    HiddenTokenScanner scan(text);
    for (size_t i = 0; i < text.size(); ++i)
      if (scan.qualifiesAt(i)) return true;
    return false;
  }

 private:
  // Length of the longest word beginning at i (ASCII case-insensitive), or 0.
  size_t wordAt(size_t i) const {
    if (matches(i, "hidden")) return 6;
    if (matches(i, "hid")) return 3;
    if (matches(i, "d-none")) return 6;
    return 0;
  }
  bool matches(size_t i, std::string_view word) const { return wordAtFolded(s_, i, word); }

  std::string_view s_;
  size_t resume_ = 0;  // the scan's current position
};

}  // namespace lucidra::patterns
