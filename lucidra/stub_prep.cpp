// Placeholders until document preparation lands (delete each one as it is implemented).
#include "lucidra/parser.h"

namespace lucidra {
void Parser::unwrapNoscriptImages(Node*) {}
void Parser::removeScripts(Node*) {}
void Parser::prepDocument() {}
}  // namespace lucidra
