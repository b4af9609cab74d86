// A full stop followed by a space or ending the text. Both are ASCII bytes, which never
// occur inside a multi-byte character, so the bytes are read as they are.
#include <string_view>

#include "lucidra/patterns/patterns.h"

namespace lucidra::patterns {

bool HasSentenceEnd(std::string_view text) {
  return (!text.empty() && text.back() == '.') || text.find(". ") != std::string_view::npos;
}

}  // namespace lucidra::patterns
