// Makes JSON text acceptable to the strict JSON reader without changing what it means to
// the configuration: invalid UTF-8 inside strings becomes U+FFFD, a \u escape of a lone
// surrogate becomes \ufffd, and numbers too large for a double (whose values the
// configuration never uses) are shortened to zero.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

struct TolerantText {
  std::string text;
  // (offset in `text` where an expansion ended, total growth so far), in order.
  std::vector<std::pair<size_t, size_t>> growth;

  // The offset in the original input that corresponds to `pos` in `text`.
  size_t originalOffset(size_t pos) const;
};

// False when the input needs no change (then `out` is left empty).
bool makeTolerant(std::string_view in, TolerantText& out);

}  // namespace app
