// What every hostile run must satisfy, whatever its input: it ends by itself, by exit and
// not by a signal, within the run deadline plus a margin, within a memory ceiling, and
// either with a result on stdout and nothing on stderr, or with one expected line on
// stderr and nothing on stdout. Each run's cost is printed for the record.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "program_run.h"

namespace qae_test {

// The 25-second run deadline, plus start-up and reading the configuration (not under the
// deadline) and a machine shared with other work.
constexpr double kSecondsCeiling = 25 + 8;
constexpr long kPeakKiBCeiling = 1024 * 1024;  // 1 GiB

struct Expected {
  enum Kind { Clean, Line, LinePrefix } kind;
  std::string text;  // the stderr line without its newline (Line), or its beginning
};
inline Expected clean() { return {Expected::Clean, ""}; }
inline Expected failsWith(const std::string& line) { return {Expected::Line, line}; }
inline Expected failsStartingWith(const std::string& prefix) { return {Expected::LinePrefix, prefix}; }

inline void expectOutcome(const std::string& name, const ProgramRun& r, const Expected& e) {
  std::printf("[hostile] %-44s | exit %-2d | %6.2f s | %7.1f MiB | %s\n", name.c_str(), r.status, r.seconds,
              r.peakKiB / 1024.0, r.err.empty() ? "-" : r.err.substr(0, r.err.find('\n')).substr(0, 90).c_str());
  SCOPED_TRACE(name);
  ASSERT_FALSE(r.hungUp) << "still running after the guard time";
  ASSERT_TRUE(r.exited) << "killed by signal " << r.signal << "; stderr: " << r.err.substr(0, 2000);
  EXPECT_LE(r.seconds, kSecondsCeiling);
  EXPECT_LE(r.peakKiB, kPeakKiBCeiling);
  if (e.kind == Expected::Clean) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.out.empty());
    return;
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
  if (e.kind == Expected::Line) EXPECT_EQ(r.err, e.text + "\n");
  else EXPECT_EQ(r.err.rfind(e.text, 0), 0u) << r.err;
}

}  // namespace qae_test
