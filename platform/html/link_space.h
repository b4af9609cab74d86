// 32-bit links between the nodes of the document trees, valid across arenas.
//
// Trees move between arenas (a tree adopted by another arena, copies that share strings),
// so a link cannot count from one arena's start. It counts, in steps of 8 bytes, from one
// base for the whole process: the memory every arena takes for its nodes and attribute
// lists is mapped by the arenas themselves (`mapLinkable`), within 32 GiB of that base,
// instead of coming from the heap, whose areas can lie terabytes apart. Nothing is reserved
// up front (the program runs under address-space limits); a mapping the kernel places out
// of reach is given back and refused as out of memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::html {

namespace link_space {
// The base: fixed when the program starts (static initialisation), half the reach below
// where the kernel placed a probe mapping, so that mappings placed below that anchor (the
// kernel's usual direction) and above it both fit; constant from then on. A mapping asked
// for before it is set is out of reach and refused, never mis-linked. No object anything
// links to sits at offset 0, which is the null link.
extern const uintptr_t base;
constexpr unsigned kShift = 3;
constexpr uintptr_t kReach = uintptr_t{1} << (32 + kShift);  // 32 GiB

inline uint32_t encode(const void* p) {
  return p ? static_cast<uint32_t>((reinterpret_cast<uintptr_t>(p) - base) >> kShift) : 0;
}
inline void* decode(uint32_t v) {
  if (v == 0) return nullptr;
  void* p = reinterpret_cast<void*>(base + (uintptr_t{v} << kShift));
  if (p == nullptr) __builtin_unreachable();  // lets `if (n->firstChild)` test the link alone
  return p;
}
}  // namespace link_space

// `bytes` of zeroed memory aligned to `align` (a power of two; the page size at least),
// reachable by links. Throws std::bad_alloc when the kernel refuses or places it out of reach.
void* mapLinkable(size_t bytes, size_t align);
void unmapLinkable(void* p, size_t bytes);
// Whether p lies where a link can reach it (tests, and the check on each mapping).
bool linkable(const void* p);

// A link to a T: converts to and from T*, so that it reads and writes like the pointer.
// The T must live in memory from mapLinkable and be aligned to 8 bytes.
template <class T>
class Link {
 public:
  Link() = default;
  Link(T* p) : v_(link_space::encode(p)) {}  // NOLINT: implicit, as a pointer member was
  Link& operator=(T* p) {
    v_ = link_space::encode(p);
    return *this;
  }
  operator T*() const { return static_cast<T*>(link_space::decode(v_)); }  // NOLINT
  T* operator->() const { return static_cast<T*>(link_space::decode(v_)); }
  T* get() const { return static_cast<T*>(link_space::decode(v_)); }
  uint32_t raw() const { return v_; }

 private:
  uint32_t v_ = 0;
};

}  // namespace platform::html
