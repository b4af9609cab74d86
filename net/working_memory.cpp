#include "net/working_memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace net {
namespace {

// Blocks up to this size come from the heap itself (larger ones would be mapped apart and
// unmapped again when freed); the heap is trimmed only past the second figure.
constexpr size_t kMmapThreshold = size_t{64} << 20;
constexpr size_t kTrimThreshold = size_t{128} << 20;

// Linux 5.14 and later; older kernels refuse the advice and the reservation does nothing.
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;

// The heap span given large pages: address space only until touched, so it can cover
// what a large page's run takes; it stays under the mapping threshold above.
constexpr size_t kLargePageSpan = size_t{32} << 20;

// Set once the heap's growth lies in the large-page span.
bool largePagesInUse = false;
// The block that fills the heap up to the span's start; held for the whole run.
void* spanPadding = nullptr;

// Large pages are given to memory that asks for them unless the system turned them off.
bool largePagesOffered() {
  const int fd = open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  return std::strstr(text, "[always]") != nullptr || std::strstr(text, "[madvise]") != nullptr;
}

}  // namespace

// A run frees its large buffers (the configuration text, the page, its decoded copy) one
// after another. By default each of them is a fresh mmap whose pages fault in one by one
// and go back to the system when freed; kept in the heap instead, a later buffer reuses
// pages already mapped. The peak stays what the run holds at once; everything is returned
// at exit.
void keepFreedMemoryForReuse() {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimThreshold));
}

// The heap grows upwards from where it ends now. One block is taken that reaches past the
// next large-page boundary by the span; the span is marked for large pages before any of
// it is touched, and the block is then shrunk to end at the boundary, so that the heap's
// free top (where its next allocations come from) starts there.
bool useLargePagesForHeap() {
#if defined(__SANITIZE_ADDRESS__)
  return false;  // the sanitizer's allocator keeps no such heap
#else
  if (largePagesInUse) return true;
  if (!largePagesOffered()) return false;
  void* block = std::malloc(kLargePageSpan + kLargePage);
  if (block == nullptr) return false;
  const uintptr_t at = reinterpret_cast<uintptr_t>(block);
  const uintptr_t spanStart = (at + kLargePage - 1) & ~(kLargePage - 1);
  if (madvise(reinterpret_cast<void*>(spanStart), kLargePageSpan, MADV_HUGEPAGE) != 0) {
    std::free(block);
    return false;
  }
  // Shrunk in place; the freed rest joins the heap's top.
  const size_t padding = std::max<size_t>(spanStart - at, 64);
  spanPadding = std::realloc(block, padding);
  largePagesInUse = true;
  return true;
#endif
}

void reserveWorkingMemory(size_t bytes) {
  // Large pages come whole at the first touch: nothing to map ahead.
  if (largePagesInUse && bytes <= kLargePageSpan / 2) return;
  // Kept below the threshold so that the block comes from the heap and stays there.
  bytes = std::min(bytes, kMmapThreshold / 2);
  if (bytes < 4 * kPage) return;
  void* block = std::malloc(bytes);
  if (block == nullptr) return;
  // Only the whole pages inside the block: the kernel maps and zeroes them in one request,
  // where touching them one by one would fault for each.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  // Freed, the block joins the top of the heap, where the next allocations take it.
  std::free(block);
}

}  // namespace net
