#include "app/working_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace app {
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

void reserveWorkingMemory(size_t bytes) {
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

}  // namespace app
