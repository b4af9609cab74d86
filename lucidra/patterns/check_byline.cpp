// IsByline: class-and-id words that mark an author line.
#include "lucidra/patterns/patterns.h"
#include "lucidra/patterns/word_automaton.h"

namespace lucidra::patterns {

bool IsByline(std::string_view s) {
  static const WordAutomaton words{"byline", "author", "dateline", "writtenby", "p-author"};
  return words.containsWord(s);
}

}  // namespace lucidra::patterns
