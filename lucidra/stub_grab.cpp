// Placeholder until content selection lands (delete it when grabArticle is implemented).
#include "lucidra/parser.h"

namespace lucidra {
Node* Parser::grabArticle() { return nullptr; }
}  // namespace lucidra
