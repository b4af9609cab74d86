#include "lucidra/jsonld_script.h"

#include <utility>

#include "lucidra/patterns/patterns.h"
#include "platform/json/reader.h"

namespace lucidra::jsonld {
namespace {

using platform::json::Reader;
using platform::json::Token;

// What is known of one object that may describe the article. A member given twice counts
// with its last value, as in any reader that builds objects.
struct ObjectFacts {
  bool hasType = false;        // a "@type" member, whatever its value
  bool articleType = false;    // ... and it is a string naming an article type
  bool schemaContext = false;  // "@context" names the Schema.org vocabulary
  ArticleFields fields;
};

// The top-level object may hold the article in its "@graph".
struct OuterFacts {
  ObjectFacts object;
  bool graphIsArray = false;
  std::optional<ObjectFacts> graphArticle;  // the graph's first object of an article type
};

// Longer member names ("datePublished" is the longest that matters) are not copied.
constexpr size_t kMaxKeyBytes = 16;

// Reads the text in one pass. Each function starts just after the token that opened its
// container and returns after the token that closed it, or on a syntax error (after which
// every token is an error, so every loop ends). The functions nest only as deep as the
// members that matter; everything else is skipped by the reader, whatever its depth.
class ScriptReader {
 public:
  explicit ScriptReader(std::string_view text) : r_(text, platform::json::Profile::Strict) {}

  ScriptOutcome read();

 private:
  void readObject(ObjectFacts& facts, OuterFacts* outer);
  void readMember(ObjectFacts& facts, OuterFacts* outer, Token value);
  void readFirstArticle(std::optional<ObjectFacts>& first);
  void readStringMember(std::optional<std::string>& out, std::string_view wanted);
  void readAuthorNames(std::vector<std::string>& names);
  bool nextKey();
  std::optional<std::string> stringValue(Token value);
  void skip(Token value);

  Reader r_;
  std::string key_;
};

ScriptOutcome ScriptReader::read() {
  OuterFacts outer;
  std::optional<ObjectFacts> element;  // a top-level array's first article object
  const Token top = r_.next();
  if (top == Token::ObjectStart) readObject(outer.object, &outer);
  else if (top == Token::ArrayStart) readFirstArticle(element);
  if (r_.next() != Token::End) return {ScriptOutcome::Kind::DecodeError, r_.error().description, {}};

  ObjectFacts* obj = top == Token::ObjectStart ? &outer.object : element ? &*element : nullptr;
  if (obj == nullptr) return {ScriptOutcome::Kind::Unsupported, {}, {}};
  if (!obj->schemaContext) return {};
  // Without a "@type" of its own (only the top-level object can lack one), the object may
  // carry the article in its "@graph".
  if (!obj->hasType) {
    if (!outer.graphIsArray) return {};
    if (outer.graphArticle) obj = &*outer.graphArticle;
  }
  if (!obj->articleType) return {};
  return {ScriptOutcome::Kind::Article, {}, std::move(obj->fields)};
}

void ScriptReader::readObject(ObjectFacts& facts, OuterFacts* outer) {
  while (nextKey()) {
    const Token value = r_.next();
    if (value == Token::Error) return;
    readMember(facts, outer, value);
  }
}

// The value of the member named key_, which starts with `value`.
void ScriptReader::readMember(ObjectFacts& facts, OuterFacts* outer, Token value) {
  ArticleFields& f = facts.fields;
  if (key_ == "@type") {
    facts.hasType = true;
    const auto type = stringValue(value);
    facts.articleType = type && patterns::HasArticleType(*type);
  } else if (key_ == "@context") {
    std::optional<std::string> context;
    if (value == Token::ObjectStart) readStringMember(context, "@vocab");
    else context = stringValue(value);
    facts.schemaContext = context && patterns::IsSchemaContext(*context);
  } else if (key_ == "@graph" && outer != nullptr) {
    outer->graphIsArray = value == Token::ArrayStart;
    outer->graphArticle.reset();
    if (value == Token::ArrayStart) readFirstArticle(outer->graphArticle);
    else skip(value);
  } else if (key_ == "name") {
    f.name = stringValue(value);
  } else if (key_ == "headline") {
    f.headline = stringValue(value);
  } else if (key_ == "description") {
    f.description = stringValue(value);
  } else if (key_ == "datePublished") {
    f.datePublished = stringValue(value);
  } else if (key_ == "publisher") {
    f.publisherName.reset();
    if (value == Token::ObjectStart) readStringMember(f.publisherName, "name");
    else skip(value);
  } else if (key_ == "author") {
    f.authorNames.reset();
    if (value == Token::ObjectStart) {
      std::optional<std::string> name;
      readStringMember(name, "name");
      if (name) f.authorNames.emplace().push_back(std::move(*name));
    } else if (value == Token::ArrayStart) {
      readAuthorNames(f.authorNames.emplace());
    } else {
      skip(value);
    }
  } else {
    skip(value);
  }
}

// The first element that is an object of an article type; the others are only checked.
void ScriptReader::readFirstArticle(std::optional<ObjectFacts>& first) {
  for (Token t = r_.next(); t != Token::ArrayEnd && t != Token::Error; t = r_.next()) {
    if (t != Token::ObjectStart || first) {
      skip(t);
      continue;
    }
    ObjectFacts facts;
    readObject(facts, nullptr);
    if (facts.articleType) first = std::move(facts);
  }
}

// An object's string member `wanted`, or none.
void ScriptReader::readStringMember(std::optional<std::string>& out, std::string_view wanted) {
  out.reset();
  while (nextKey()) {
    const Token value = r_.next();
    if (key_ == wanted) out = stringValue(value);
    else skip(value);
  }
}

// The string "name" of each object in an array of authors.
void ScriptReader::readAuthorNames(std::vector<std::string>& names) {
  for (Token t = r_.next(); t != Token::ArrayEnd && t != Token::Error; t = r_.next()) {
    if (t != Token::ObjectStart) {
      skip(t);
      continue;
    }
    std::optional<std::string> name;
    readStringMember(name, "name");
    if (name) names.push_back(std::move(*name));
  }
}

// Inside an object: false at its end (or on an error), else true with the member's name in
// key_ (empty when it is too long to matter).
bool ScriptReader::nextKey() {
  if (r_.next() != Token::Key) return false;
  if (!r_.readShortString(key_, kMaxKeyBytes)) key_.clear();
  return true;
}

std::optional<std::string> ScriptReader::stringValue(Token value) {
  if (value != Token::String) {
    skip(value);
    return std::nullopt;
  }
  std::string s;
  r_.readString(s);
  return s;
}

// A value that does not matter; a string is checked when the next token is read.
void ScriptReader::skip(Token value) {
  if (value == Token::ObjectStart || value == Token::ArrayStart) r_.skipContainer();
}

}  // namespace

ScriptOutcome readScript(std::string_view text) {
  // General-purpose readers skip a byte-order mark at the start of their input.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return ScriptReader(text).read();
}

}  // namespace lucidra::jsonld
