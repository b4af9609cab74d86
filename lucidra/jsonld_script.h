// What one JSON-LD script says about the article, read straight from its JSON text: the
// text is checked whole, but only the members the record needs are kept, so a block of any
// size or depth costs one pass and a few strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lucidra::jsonld {

// The members of the object that describes the article, as the script gives them: a string
// member, or none when it is missing or of another type.
struct ArticleFields {
  std::optional<std::string> name, headline, description, datePublished;
  std::optional<std::string> publisherName;  // "publisher" is an object with a string "name"
  // "author" as an object with a string "name" (that one name), or as an array (the string
  // "name" of each of its objects that has one, possibly none).
  std::optional<std::vector<std::string>> authorNames;

  friend bool operator==(const ArticleFields&, const ArticleFields&) = default;
};

struct ScriptOutcome {
  enum class Kind {
    DecodeError,  // not one valid JSON value; `error` says why
    Unsupported,  // neither an object nor an array holding an article object
    PassedOver,   // no Schema.org context, or no article type
    Article,      // `fields` hold the article's members
  };
  Kind kind = Kind::PassedOver;
  std::string error;
  ArticleFields fields;
};

// Reads one script's text (its CDATA wrapper already taken out). The text is valid UTF-8
// without NUL characters, as the HTML parser's text always is. A byte-order mark at its start
// is skipped; lone surrogate escapes and numbers beyond a double are decoding errors, as in
// general-purpose JSON readers.
ScriptOutcome readScript(std::string_view text);

}  // namespace lucidra::jsonld
