// The page shapes of bench/shapes at a reduced size, as a guard: every shape must give its
// article in memory that grows with the page as a plain page's does. The benchmark records
// what they cost; this test fails the test command when a change makes one of them
// expensive again (a second copy of the tree, a table sized for the worst case, a stack
// that doubles). It checks memory, not time: a shared machine cannot time a run.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "outcome.h"
#include "program_run.h"

namespace {

// The output of a command (the shape generator), whole.
std::string capture(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "";
  std::string out;
  std::array<char, 1 << 16> buf;
  for (size_t n; (n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0;) out.append(buf.data(), n);
  return out;
}

const std::string kGenerator = "python3 " + std::string(QAE_SOURCE_DIR) + "/bench/shapes/catalogue.py";

// A page of 2 MiB (a quarter of that under the sanitizers). The ceiling is the start-up's
// share plus a budget per page byte, a fifth above the heaviest shapes: `<table><tr><td>` and
// `<a href=x><div>` peak at about 60 MiB at 2 MiB, `x<div>` at 56, one-letter paragraphs at
// 54. With 48 bytes of measures for every open level and the tree image's attributes at 40
// bytes each, `x<div>` and `<a href=x><div>` took 71; with nodes of 64 bytes instead of 40
// `x<div>` took 92; with a table slot for every scored element and a tree image of 12 bytes a
// node, 146; with a second copy of the tree held through the first pass the paragraphs took
// 250. See bench/README.md.
constexpr size_t kPageBytes = 2 << 20;
constexpr long kStartKiB = 24 * 1024;
constexpr long kKiBPerPageMiB = 25 * 1024;

TEST(HostileShapes, EveryShapeStaysWithinTheMemoryGuard) {
  const bool sanitized = qae_test::sanitizedBuild();
  const size_t bytes = sanitized ? kPageBytes / 4 : kPageBytes;
  // The sanitizers' shadow memory and quarantine are several times the program's own use.
  const long ceilingKiB = sanitized ? 1024 * 1024 : kStartKiB + kKiBPerPageMiB * static_cast<long>(bytes >> 20);
  std::istringstream names(capture(kGenerator));
  std::vector<std::string> shapes;
  for (std::string name; std::getline(names, name);)
    if (!name.empty()) shapes.push_back(name);
  ASSERT_GE(shapes.size(), 20u) << "the shape generator gave no catalogue";
  for (const std::string& shape : shapes) {
    const std::string html = capture(kGenerator + " " + shape + " " + std::to_string(bytes));
    ASSERT_GT(html.size(), bytes - 100) << shape;
    auto r = qae_test::runProgram({"-t", "https://example.org/harbour"}, qae_test::htmlConfig(html));
    qae_test::expectOutcome("shape " + shape, r, qae_test::clean());
    EXPECT_NE(r.out.find("timber piles"), std::string::npos) << shape;
    EXPECT_LE(r.peakKiB, ceilingKiB) << shape << ": " << r.peakKiB / 1024 << " MiB";
  }
}

}  // namespace
