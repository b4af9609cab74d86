// The Parser's defaults and its cheap deadline test.
#include "lucidra/parser.h"

namespace lucidra {

Parser NewParser() {
  Parser p;
  // Formats records as text into a sink that discards them; debug records are dropped
  // before they are formatted.
  p.options.Logger = platform::log::Logger::discard();
  return p;
}

// The clock itself, read once every kDeadlineCheckInterval calls of deadlinePassed.
bool Parser::readDeadline() const {
  if (!options.Deadline.isSet()) return false;
  deadlineHit_ = options.Deadline.passed();
  return deadlineHit_;
}

}  // namespace lucidra
