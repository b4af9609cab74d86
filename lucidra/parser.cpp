// The Parser's defaults and its cheap deadline test.
#include "lucidra/parser.h"

namespace lucidra {

namespace {
// The clock is read once every this many calls: the test sits in loops over nodes.
constexpr uint32_t kDeadlineCheckInterval = 256;
}  // namespace

Parser NewParser() {
  Parser p;
  // Formats records as text into a sink that discards them; debug records are dropped
  // before they are formatted.
  p.options.Logger = platform::log::Logger::discard();
  return p;
}

bool Parser::deadlinePassed() const {
  if (deadlineHit_) return true;
  if (!options.Deadline.isSet()) return false;
  if (deadlineTicks_++ % kDeadlineCheckInterval != 0) return false;
  deadlineHit_ = options.Deadline.passed();
  return deadlineHit_;
}

}  // namespace lucidra
