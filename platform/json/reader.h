// A pull reader for JSON text (RFC 8259): one value with optional white space around it,
// read token by token. Nesting is tracked on an explicit stack, so any depth is read in
// bounded call stack. Strings are decoded only on request: a string the caller does not read
// is checked without being copied. What RFC 8259 leaves to the reader (lone surrogates,
// the range of numbers) is settled by its Profile.
//
//   Reader r(text);
//   for (Token t = r.next(); t != Token::End && t != Token::Error; t = r.next()) ...
//   if (r.failed()) report r.error();
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/syntax_error.h"

namespace platform::json {

enum class Token {
  ObjectStart, ObjectEnd, ArrayStart, ArrayEnd,
  Key,     // an object member's name; its value is the next token
  String, Number, True, False, Null,
  End,     // the value is complete and only white space followed it
  Error,   // a syntax error (see error()); every later call returns Error again
};

// What the reader makes of the texts RFC 8259 allows but leaves the meaning of open.
enum class Profile {
  // A \u escape of a lone surrogate decodes to U+FFFD (see string_decode.h), and a number is
  // checked against the grammar but never converted, so any size is accepted.
  Lenient,
  // Both are syntax errors, as they are for readers that hold numbers as doubles: a lone
  // surrogate escape, and a number whose value rounds beyond the largest double.
  Strict,
};

class Reader {
 public:
  // The text must outlive the reader. A byte-order mark is not white space: it is an error.
  explicit Reader(std::string_view text, Profile profile = Profile::Lenient) : text_(text), profile_(profile) {}
  explicit Reader(const char* text, Profile profile = Profile::Lenient) : text_(text), profile_(profile) {}
  Reader(std::string&&) = delete;  // a temporary would be gone before the first token

  Token next();

  // Right after a Key or String token: decodes it into `out` (replacing its content).
  void readString(std::string& out);
  // The same for a string expected to be short: false when it decodes to more than
  // `maxBytes` (then `out` is incomplete and the rest is checked without being copied).
  bool readShortString(std::string& out, size_t maxBytes);

  // Right after an ObjectStart or ArrayStart token: reads up to and including its end.
  void skipContainer();

  bool failed() const { return state_ == State::Failed; }
  const SyntaxError& error() const { return error_; }

 private:
  // What the grammar allows next.
  enum class State { Value, FirstElement, FirstKey, Key, Colon, AfterValue, Done, Failed };

  Token value();
  Token afterValue();
  Token key();
  Token number();
  Token literal(std::string_view word, Token token);
  Token fail(SyntaxError error);
  bool finishString(std::string* out, size_t maxBytes);
  void skipSpace();
  bool atEnd() const { return pos_ >= text_.size(); }

  std::string_view text_;
  Profile profile_;
  size_t pos_ = 0;
  State state_ = State::Value;
  std::vector<char> open_;  // '{' or '[' for each container not yet closed
  bool stringPending_ = false;  // a Key or String token whose body is still ahead of pos_
  SyntaxError error_;
};

}  // namespace platform::json
