// The run deadline: one monotonic clock value passed down to everything that must stop in time.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // No deadline: never passes.
  Deadline() = default;
  explicit Deadline(Clock::time_point at) : at_(at), set_(true) {}
  static Deadline after(Clock::duration d) { return Deadline(Clock::now() + d); }

  bool isSet() const { return set_; }
  Clock::time_point at() const { return at_; }
  bool passed() const { return set_ && Clock::now() >= at_; }
  // Milliseconds left (0 when passed); a large number when no deadline is set.
  int64_t remainingMs() const {
    if (!set_) return INT64_C(1) << 40;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Clock::now()).count();
    return left > 0 ? left : 0;
  }

 private:
  Clock::time_point at_{};
  bool set_ = false;
};

// Cheap periodic deadline check for long loops: reads the clock once every `Every` calls.
class DeadlineTicker {
 public:
  explicit DeadlineTicker(const Deadline* d) : d_(d) {}
  bool passed() {
    if (!d_ || !d_->isSet()) return false;
    if (hit_) return true;
    if (++n_ % 1024 != 0) return false;
    hit_ = d_->passed();
    return hit_;
  }

 private:
  const Deadline* d_;
  uint32_t n_ = 0;
  bool hit_ = false;
};

}  // namespace platform
