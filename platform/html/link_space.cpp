#include "platform/html/link_space.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace platform::html {

namespace {
constexpr uintptr_t kHalfReach = link_space::kReach / 2;

size_t pageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Where the kernel places a mapping when the program starts: the mappings of the arenas
// later are asked to land next to it when the kernel's own choice is out of reach.
uintptr_t probeAnchor() {
  void* p = mmap(nullptr, pageSize(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return kHalfReach;  // every mapping will then be checked and most refused
  munmap(p, pageSize());
  return reinterpret_cast<uintptr_t>(p);
}

const uintptr_t anchor = probeAnchor();
}  // namespace

const uintptr_t link_space::base = (anchor > kHalfReach ? anchor - kHalfReach : 0) & ~uintptr_t{0xffff};

namespace {

// `bytes` (a multiple of the page size) aligned to `align`, placed near `hint` when that is
// free; nullptr when the kernel refuses. The excess mapped to reach the alignment is given back.
char* mapAligned(uintptr_t hint, size_t bytes, size_t align) {
  const size_t extra = align > pageSize() ? align - pageSize() : 0;
  void* p = mmap(reinterpret_cast<void*>(hint), bytes + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = (at + align - 1) & ~(align - 1);
  if (start > at) munmap(p, start - at);
  if (const size_t tail = at + bytes + extra - (start + bytes)) munmap(reinterpret_cast<void*>(start + bytes), tail);
  return reinterpret_cast<char*>(start);
}

bool inReach(const char* p, size_t bytes) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  return at > link_space::base && at - link_space::base <= link_space::kReach - bytes;
}
}  // namespace

bool linkable(const void* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  return at > link_space::base && at - link_space::base < link_space::kReach;
}

void* mapLinkable(size_t bytes, size_t align) {
  bytes = (bytes + pageSize() - 1) & ~(pageSize() - 1);
  if (align < pageSize()) align = pageSize();
  if (bytes == 0 || bytes >= kHalfReach) throw std::bad_alloc();
  char* p = mapAligned(0, bytes, align);
  if (!p) throw std::bad_alloc();
  if (inReach(p, bytes)) return p;
  // Placed out of reach: ask once for the place just below the anchor, and refuse if the
  // kernel cannot give that or anything else in reach.
  munmap(p, bytes);
  const uintptr_t hint = anchor > bytes + align ? (anchor - bytes - align) & ~(align - 1) : 0;
  p = mapAligned(hint, bytes, align);
  if (p && inReach(p, bytes)) return p;
  if (p) munmap(p, bytes);
  throw std::bad_alloc();
}

void unmapLinkable(void* p, size_t bytes) {
  bytes = (bytes + pageSize() - 1) & ~(pageSize() - 1);
  munmap(p, bytes);
}

}  // namespace platform::html
