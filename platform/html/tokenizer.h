// The HTML5 tokenizer (WHATWG "Tokenization"): turns preprocessed UTF-8 text into tokens.
// The tree builder pulls one token at a time and, between pulls, may switch the state
// (RCDATA, RAWTEXT, script data, PLAINTEXT) and say whether CDATA sections are allowed
// (the adjusted current node is not in the HTML namespace).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html/input_stream.h"

namespace platform::html {

enum class TokenType : uint8_t { Doctype, StartTag, EndTag, Comment, Character, EndOfFile };

// A token's strings are views: of the input where the text stands there as it is (the
// common case), otherwise of the tokenizer's own buffers. They stay valid until the next
// call of Tokenizer::next.
struct TokenAttribute {
  std::string_view name;   // lower case
  std::string_view value;
};

struct Token {
  TokenType type = TokenType::EndOfFile;
  std::string_view name;   // tag name (lower case) or doctype name
  std::string_view data;   // comment text, or a run of characters (UTF-8; may hold U+0000)
  std::vector<TokenAttribute> attrs;  // duplicate attribute names already dropped
  bool selfClosing = false;
  // Doctype fields.
  bool forceQuirks = false;
  bool nameMissing = true;
  bool publicIdMissing = true;
  bool systemIdMissing = true;
  std::string_view publicId;
  std::string_view systemId;
  void clear();
};

class Tokenizer {
 public:
  enum class State : uint8_t { Data, RCDATA, RAWTEXT, ScriptData, PLAINTEXT };

  // `input` must stay alive while tokenizing. Input preprocessing (CR LF and CR to LF,
  // invalid UTF-8 to U+FFFD) is the tokenizer's job; `kind` says whether the input is
  // known to be valid UTF-8.
  explicit Tokenizer(std::string_view input, InputText kind = InputText::Unchecked);
  ~Tokenizer();

  // Fills `out` with the next token. Character tokens carry a maximal run of characters
  // (the tree builder splits runs as its rules require). After EndOfFile every call
  // returns EndOfFile again.
  void next(Token& out);

  // Switches the content model (used by the tree builder after script, style, title,
  // textarea, xmp, iframe, noembed, noframes, noscript, plaintext start tags).
  void setState(State s);
  // Whether "<![CDATA[" opens a CDATA section (true when the adjusted current node is a
  // foreign element).
  void setCdataAllowed(bool allowed);

  // The preprocessed text: the input itself, or the tokenizer's cleaned copy of it. Token
  // strings that stand in the input as they are point into this text.
  std::string_view text() const;
  // The cleaned copy, for a caller that keeps token strings beyond the tokenizer's life
  // (its address does not change); nullptr when the text is the input itself.
  std::unique_ptr<std::string> releaseText();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace platform::html
