// Token similarity of titles and headings.
#include "lucidra/text_similarity.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/text/utf8.h"

namespace lucidra {

using platform::text::Invalid;
using platform::text::readRune;

namespace {

bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Lower-cases the text and cuts it into runs of ASCII letters, digits and underscores.
// Only two non-ASCII characters lower-case to ASCII letters (KELVIN SIGN to "k", LATIN
// CAPITAL LETTER I WITH DOT ABOVE to "i"); every other non-ASCII character separates.
std::vector<std::string> tokenize(std::string_view text) {
  std::vector<std::string> tokens;
  std::string cur;
  for (size_t i = 0; i < text.size();) {
    char32_t c = readRune(text, i, Invalid::kEachByte);
    char lower = 0;
    if (c >= 'A' && c <= 'Z') {
      lower = static_cast<char>(c + ('a' - 'A'));
    } else if (c < 0x80) {
      lower = static_cast<char>(c);
    } else if (c == 0x212A) {
      lower = 'k';
    } else if (c == 0x130) {
      lower = 'i';
    }
    if (lower != 0 && isWordByte(lower)) {
      cur.push_back(lower);
    } else if (!cur.empty()) {
      tokens.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (!cur.empty()) tokens.push_back(std::move(cur));
  return tokens;
}

// Length of the tokens joined with single spaces (tokens are ASCII: bytes are code points).
double joinedLength(const std::vector<const std::string*>& tokens) {
  if (tokens.empty()) return 0;
  size_t n = tokens.size() - 1;
  for (const std::string* t : tokens) n += t->size();
  return static_cast<double>(n);
}

}  // namespace

double textSimilarity(std::string_view a, std::string_view b) {
  std::vector<std::string> tokensA = tokenize(a);
  std::vector<std::string> tokensB = tokenize(b);
  std::unordered_set<std::string_view> inA(tokensA.begin(), tokensA.end());
  std::vector<const std::string*> allB, uniqueB;
  for (const std::string& t : tokensB) {
    allB.push_back(&t);
    if (!inA.contains(t)) uniqueB.push_back(&t);
  }
  // With no token in b this is 0/0: NaN on purpose.
  return 1 - joinedLength(uniqueB) / joinedLength(allB);
}

}  // namespace lucidra
