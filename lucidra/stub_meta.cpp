// Placeholders until metadata reading and post-processing land (delete each one as it is
// implemented).
#include "lucidra/parser.h"

namespace lucidra {
std::optional<jsonLDRecord> Parser::getJSONLD() { return std::nullopt; }
metadataRecord Parser::getArticleMetadata(const std::optional<jsonLDRecord>&) {
  return {{"title", ""}, {"byline", ""}, {"excerpt", ""}, {"siteName", ""}, {"image", ""},
          {"favicon", ""}, {"publishedTime", ""}, {"modifiedTime", ""}};
}
void Parser::postProcessContent(Node*) {}
}  // namespace lucidra
