// Reading a page from a file: regular files (read by their size) and pipes (read in pieces)
// give the same bytes, and both stop at the page budget with its error.
#include "cli/page_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "net/limits.h"
#include "tests/support/peers.h"

namespace {

using qae_test::TempDir;

// Bytes that differ from place to place, so a piece read twice or skipped shows.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  return s;
}

constexpr size_t kLimit = static_cast<size_t>(net::kPageLimit);

TEST(ReadPageFile, RegularFilesAndPipesUpToTheBudget) {
  TempDir dir;
  const size_t sizes[] = {0, 1, 65535, 65536, 65537, 300001, kLimit};
  for (size_t n : sizes) {
    const std::string bytes = pattern(n);
    dir.write("page.html", bytes);
    auto fromFile = cli::readPageFile(dir.file("page.html"));
    ASSERT_TRUE(fromFile.ok()) << n << ": " << fromFile.error().message;
    EXPECT_TRUE(*fromFile == bytes) << "regular file of " << n << " bytes";

    // A pipe fed in uneven pieces by a writer that opens it after the reader.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
      std::ofstream out(fifo, std::ios::binary);
      for (size_t at = 0; at < bytes.size(); at += 40000) out.write(bytes.data() + at, std::min<size_t>(40000, bytes.size() - at)).flush();
    });
    auto fromPipe = cli::readPageFile(fifo);
    writer.join();
    unlink(fifo.c_str());
    ASSERT_TRUE(fromPipe.ok()) << n << ": " << fromPipe.error().message;
    EXPECT_TRUE(*fromPipe == bytes) << "pipe of " << n << " bytes";
  }
}

TEST(ReadPageFile, OneByteOverTheBudgetFails) {
  TempDir dir;
  dir.write("big.html", std::string(kLimit + 1, 'a'));
  auto r = cli::readPageFile(dir.file("big.html"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "read " + dir.file("big.html") + ": size exceeds 10485760 bytes");
}

}  // namespace
