// The batch's progress line on standard error: done/total, pages per second, failures and
// the time left, redrawn in place a few times a second. Shown only on a terminal.
#pragma once

#include <chrono>
#include <cstddef>

namespace cli {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // `fd` is where the line goes; `enabled` false makes every call do nothing.
  Progress(int fd, bool enabled, size_t total, size_t alreadyDone);

  void pageDone(bool failed);
  // Redraws the line when it was last drawn long enough ago (or `force`).
  void draw(bool force = false);
  // The final line, ended with a newline.
  void finish();
  bool enabled() const { return enabled_; }
  // How long until the next redraw is due.
  Clock::duration untilNextDraw() const;

 private:
  int fd_;
  bool enabled_;
  size_t total_;
  size_t skipped_;
  size_t done_ = 0;
  size_t failed_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_{};
};

}  // namespace cli
