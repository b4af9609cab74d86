#include "net/working_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace net {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedHeap = true;  // the sanitizer's allocator keeps no such heap
#else
constexpr bool kSanitizedHeap = false;
#endif

constexpr size_t kMiB = size_t{1} << 20;

// The reservation only pays if the run's next allocations take the reserved memory: the
// heap neither grows for them nor maps them apart.
TEST(WorkingMemory, NextAllocationsTakeTheReservedMemory) {
  if (kSanitizedHeap) GTEST_SKIP() << "sanitizer allocator";
  keepFreedMemoryForReuse();
  // More than all the heap holds free already, so that only the reservation can serve it.
  const size_t want = mallinfo2().fordblks + 4 * kMiB;
  if (want > 32 * kMiB) GTEST_SKIP() << "the heap already holds much free memory";
  reserveWorkingMemory(want);
  const struct mallinfo2 before = mallinfo2();
  auto* block = static_cast<volatile char*>(std::malloc(want - 64 * 1024));
  block[0] = 1;  // used, so the allocation is not optimised away
  const struct mallinfo2 after = mallinfo2();
  std::free(const_cast<char*>(block));
  EXPECT_EQ(after.arena, before.arena) << "the heap grew";
  EXPECT_EQ(after.hblkhd, before.hblkhd) << "the block was mapped apart";
}

// A reservation follows the page's size; a huge page must not make it huge (nor a tiny
// one make it fail).
TEST(WorkingMemory, ReservationIsBounded) {
  if (kSanitizedHeap) GTEST_SKIP() << "sanitizer allocator";
  keepFreedMemoryForReuse();
  const size_t before = mallinfo2().arena;
  reserveWorkingMemory(48 * kMiB);
  reserveWorkingMemory(SIZE_MAX / 2);
  reserveWorkingMemory(0);
  reserveWorkingMemory(1);
  EXPECT_LE(mallinfo2().arena, before + 33 * kMiB);
}

long minorFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Exit status of the fresh process below: 0 the heap grew on large pages, 1 it did not,
// 2 the heap was not laid out for them.
[[noreturn]] void touchFreshHeapAndExit() {
  keepFreedMemoryForReuse();
  if (!useLargePagesForHeap()) _exit(2);
  constexpr size_t kBytes = 8 * kMiB;
  auto* block = static_cast<volatile char*>(std::malloc(kBytes));
  const long before = minorFaults();
  for (size_t at = 0; at < kBytes; at += 4096) block[at] = 1;
  const long faults = minorFaults() - before;
  // On small pages this would be 2048 faults; on large pages about four.
  _exit(faults < 64 ? 0 : 1);
}

// The heap's growth after the call lands on large pages: memory taken later in the run
// faults in 2 MiB at a time. A process of its own, so that no earlier test has touched
// the heap's top (touched memory keeps its small pages).
TEST(WorkingMemory, HeapGrowsOnLargePages) {
  if (kSanitizedHeap) GTEST_SKIP() << "sanitizer allocator";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string offered;
  std::getline(mode, offered);
  if (offered.find("[never]") != std::string::npos || offered.empty()) GTEST_SKIP() << "no large pages offered";
  EXPECT_EXIT(touchFreshHeapAndExit(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace net
