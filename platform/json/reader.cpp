/*
 * Reads a JSON value as a sequence of tokens, driven by next(). next() works as a state machine:
 * state_ holds what the grammar allows next. value, key, afterValue, number and literal each
 * consume one token and set the state that follows it. A Key or String token is returned before
 * its body is read. stringPending_ then lets readString or readShortString decode the body, or
 * lets the next next() call check it without copying. Every error goes through fail, and from then
 * on each call returns Error.
 */
#include "platform/json/reader.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "platform/json/string_decode.h"

namespace platform::json {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number (valid by the grammar) rounds beyond the largest double. Read in the C
// locale, whatever the program's: JSON's decimal point is always '.'.
bool beyondDouble(std::string_view number) {
  // The C locale is made once and shared by all later calls.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  const std::string text(number);
  return std::isinf(strtod_l(text.c_str(), nullptr, c));
}

}  // namespace

Token Reader::next() {
  if (state_ == State::Failed) return Token::Error;
  // If the caller did not read the string, its body is checked here with no output, which moves
  // pos_ past the closing quote before the next token.
  if (stringPending_ && !finishString(nullptr, 0)) return Token::Error;
  for (;;) {
    skipSpace();
    switch (state_) {
      case State::Value: return value();
      case State::FirstElement:
        // A ']' right away closes an empty array; anything else is the first element. After a
        // comma the state is Value instead, so "[1,]" fails in value().
        if (atEnd() || text_[pos_] != ']') return value();
        return afterValue();
      case State::FirstKey:
        if (atEnd() || text_[pos_] != '}') return key();
        return afterValue();
      case State::Key: return key();
      case State::Colon:
        if (atEnd()) return fail(unexpectedEnd(text_));
        if (text_[pos_] != ':') return fail(invalidCharacter(text_, pos_, "after object key"));
        ++pos_;
        state_ = State::Value;
        continue;
      case State::AfterValue:
        // If no comma follows, afterValue needs the closing bracket, or the end of the text at top
        // level. A comma after a top-level value also goes there and is rejected.
        if (open_.empty() || atEnd() || text_[pos_] != ',') return afterValue();
        ++pos_;
        // After a comma, an object needs a key and an array needs a value.
        state_ = open_.back() == '{' ? State::Key : State::Value;
        continue;
      case State::Done: return Token::End;
      case State::Failed: return Token::Error;
    }
  }
}

// At the start of a value (white space skipped).
Token Reader::value() {
  if (atEnd()) return fail(unexpectedEnd(text_));
  switch (text_[pos_]) {
    case '{':
      ++pos_;
      open_.push_back('{');
      state_ = State::FirstKey;
      return Token::ObjectStart;
    case '[':
      ++pos_;
      open_.push_back('[');
      state_ = State::FirstElement;
      return Token::ArrayStart;
    case '"':
      ++pos_;
      stringPending_ = true;
      state_ = State::AfterValue;
      return Token::String;
    case 't': return literal("true", Token::True);
    case 'f': return literal("false", Token::False);
    case 'n': return literal("null", Token::Null);
    default:
      if (text_[pos_] == '-' || isDigit(text_[pos_])) return number();
      return fail(invalidCharacter(text_, pos_, "looking for beginning of value"));
  }
}

// After a complete value (white space skipped, a separating comma already taken): the end
// of the text, or the end of the enclosing container.
Token Reader::afterValue() {
  if (open_.empty()) {
    if (!atEnd()) return fail(invalidCharacter(text_, pos_, "after top-level value"));
    state_ = State::Done;
    return Token::End;
  }
  if (atEnd()) return fail(unexpectedEnd(text_));
  bool inObject = open_.back() == '{';
  if (text_[pos_] != (inObject ? '}' : ']'))
    return fail(invalidCharacter(text_, pos_, inObject ? "after object key:value pair" : "after array element"));
  ++pos_;
  open_.pop_back();
  state_ = State::AfterValue;
  return inObject ? Token::ObjectEnd : Token::ArrayEnd;
}

Token Reader::key() {
  if (atEnd()) return fail(unexpectedEnd(text_));
  if (text_[pos_] != '"') return fail(invalidCharacter(text_, pos_, "looking for beginning of object key string"));
  ++pos_;
  stringPending_ = true;
  state_ = State::Colon;
  return Token::Key;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
Token Reader::number() {
  size_t i = pos_;
  auto digits = [&] {
    while (i < text_.size() && isDigit(text_[i])) ++i;
  };
  // A digit must be at text_[i]; `context` names the place for the error.
  auto needDigit = [&](std::string_view context) -> bool {
    if (i >= text_.size()) return fail(unexpectedEnd(text_)), false;
    if (!isDigit(text_[i])) return fail(invalidCharacter(text_, i, context)), false;
    return true;
  };
  if (text_[i] == '-') ++i;
  if (!needDigit("in numeric literal")) return Token::Error;
  // A leading '0' takes no more digits. In "012", pos_ stops at '1', and afterValue then rejects
  // that '1'.
  if (text_[i++] != '0') digits();
  if (i < text_.size() && text_[i] == '.') {
    ++i;
    if (!needDigit("after decimal point in numeric literal")) return Token::Error;
    digits();
  }
  if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
    ++i;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    if (!needDigit("in exponent of numeric literal")) return Token::Error;
    digits();
  }
  // Only in Strict mode: "1e400" parses to infinity and fails. pos_ still points at the number's
  // first character, which the error reports.
  if (profile_ == Profile::Strict && beyondDouble(text_.substr(pos_, i - pos_))) return fail(numberOutOfRange(pos_));
  pos_ = i;
  state_ = State::AfterValue;
  return Token::Number;
}

Token Reader::literal(std::string_view word, Token token) {
  // k starts at 1 because value() already matched the first letter. "nul" at the end of the text
  // fails when k is 3.
  for (size_t k = 1; k < word.size(); ++k) {
    if (pos_ + k >= text_.size()) return fail(unexpectedEnd(text_));
    if (text_[pos_ + k] != word[k]) {
      std::string context = "in literal " + std::string(word) + " (expecting '" + word[k] + "')";
      return fail(invalidCharacter(text_, pos_ + k, context));
    }
  }
  pos_ += word.size();
  state_ = State::AfterValue;
  return token;
}

Token Reader::fail(SyntaxError error) {
  error_ = std::move(error);
  // Failed is sticky: next() checks it first and returns Error for every later call.
  state_ = State::Failed;
  return Token::Error;
}

bool Reader::finishString(std::string* out, size_t maxBytes) {
  stringPending_ = false;
  StringTarget target{out, maxBytes, false, profile_ == Profile::Strict};
  SyntaxError error;
  // With a null out, the body is only checked; pos_ still moves past the closing quote.
  if (!decodeString(text_, pos_, target, error)) return fail(std::move(error)), false;
  // An overflow returns false but does not fail the reader, and pos_ is already past the string.
  return !target.overflowed;
}

// With max_size() as the limit, the string is decoded in full, so the result is ignored.
void Reader::readString(std::string& out) { readShortString(out, out.max_size()); }

bool Reader::readShortString(std::string& out, size_t maxBytes) {
  out.clear();
  // If no string is pending (not right after Key or String, or already read), this returns false
  // and out stays empty.
  return stringPending_ && finishString(&out, maxBytes);
}

void Reader::skipContainer() {
  if (open_.empty()) return;
  // Right after ArrayStart or ObjectStart, the top of open_ is the container just opened. The loop
  // ends when its matching end token pops open_ back to this size, or when an error occurs, which
  // failed() then reports.
  const size_t outside = open_.size() - 1;
  while (open_.size() > outside)
    if (next() == Token::Error) return;
}

void Reader::skipSpace() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    // Only these four characters count as JSON white space; form feeds and a byte-order mark stop
    // the skip.
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
    ++pos_;
  }
}

}  // namespace platform::json
