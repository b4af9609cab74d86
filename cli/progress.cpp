/*
 * Counts finished and failed pages and writes a one-line report to a descriptor, at most once per
 * 250 ms unless forced. Pages already done before the run count toward the finished total but not
 * toward the rate. Callers can use untilNextDraw to sleep until a redraw is due, and finish forces
 * a last draw and ends the line.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace cli {
namespace {

constexpr auto kRedraw = std::chrono::milliseconds(250);

void formatDuration(char* out, size_t size, double seconds) {
  // Rounds to whole seconds: 3725.4 s shows 1:02:05, 125.6 s shows 2:06.
  const long s = static_cast<long>(seconds + 0.5);
  if (s >= 3600) std::snprintf(out, size, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(out, size, "%ld:%02ld", s / 60, s % 60);
}

}  // namespace

Progress::Progress(int fd, bool enabled, size_t total, size_t alreadyDone)
    : fd_(fd), enabled_(enabled), total_(total), skipped_(alreadyDone) {}

void Progress::pageDone(bool failed) {
  ++done_;
  if (failed) ++failed_;
}

Progress::Clock::duration Progress::untilNextDraw() const {
  const auto due = lastDraw_ + kRedraw - Clock::now();
  // Never negative: once a redraw is overdue this returns zero.
  return due > Clock::duration::zero() ? due : Clock::duration::zero();
}

void Progress::draw(bool force) {
  if (!enabled_) return;
  const auto now = Clock::now();
  if (!force && now - lastDraw_ < kRedraw) return;
  lastDraw_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // The rate uses only this run's pages; 300 pages left at 2.0 pages/s shows 2:30.
  const double rate = elapsed > 0 ? done_ / elapsed : 0;
  const size_t finished = skipped_ + done_;
  // Clamped at zero so left cannot wrap around when more pages finish than the total.
  const size_t left = total_ > finished ? total_ - finished : 0;
  char eta[32] = "?";
  if (rate > 0) formatDuration(eta, sizeof eta, left / rate);
  char line[160];
  // Carriage return and erase-line: the line is redrawn in place.
  const int n = std::snprintf(line, sizeof line, "\r\033[K%zu/%zu pages, %.1f pages/s, %zu failed, %s left",
                              finished, total_, rate, failed_, eta);
  // snprintf returns the untruncated length, so a cut line is written as its 159 stored
  // characters, without the terminating null.
  if (n > 0) (void)!write(fd_, line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
}

void Progress::finish() {
  if (!enabled_) return;
  draw(true);
  (void)!write(fd_, "\n", 1);
}

}  // namespace cli
