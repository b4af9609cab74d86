// What went wrong in an extraction: a kind to branch on and the message to show.
#pragma once

#include <string>

namespace lucidra {

enum class ErrorKind {
  None,            // no error
  InvalidInput,    // a bad URL or option, or bytes in no character set the engine knows
  TooLarge,        // the input, the document's element count or a rendering over its limit
  DeadlinePassed,  // the deadline passed before the extraction ended
  NoArticle,       // the page holds no article (its metadata is still filled in)
  WriteFailed,     // a caller's writer refused a piece of a rendering
  OutOfMemory,     // an allocation failed
};

struct Error {
  ErrorKind kind = ErrorKind::None;
  // The text the program prints for the same failure, e.g. "rendering article: the Node
  // field is nil"; empty when kind is None.
  std::string message;

  explicit operator bool() const { return kind != ErrorKind::None; }
};

}  // namespace lucidra
