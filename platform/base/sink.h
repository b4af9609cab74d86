// A byte destination that may refuse a write (a budget, a closed pipe).
#pragma once

#include <string>
#include <string_view>

#include "platform/base/error.h"

namespace platform {

class Sink {
 public:
  virtual ~Sink() = default;
  // Writes all of the bytes or fails.
  virtual Status write(std::string_view bytes) = 0;
};

class StringSink : public Sink {
 public:
  Status write(std::string_view bytes) override {
    out.append(bytes);
    return {};
  }
  std::string out;
};

}  // namespace platform
