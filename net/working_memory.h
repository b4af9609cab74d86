// The run's heap. One run lives a few milliseconds, and on the machines it runs on the
// first touch of each fresh page (a page fault) is a large share of that time; these
// calls make the heap keep freed memory for reuse and have it grow into large pages (or,
// where the system offers none, have the kernel map the memory a run is about to use in
// one request instead of one fault at a time).
#pragma once

#include <cstddef>

namespace net {

// Made ready at start: what reading a typical configuration (a page of a few hundred KB)
// and the start-up itself take from the heap.
constexpr size_t kStartReserve = size_t{1} << 20;
// Made ready before extraction, per byte of the page: the document, its text, the
// engine's copies and the rendered article take four to eight times the page.
constexpr size_t kReservePerPageByte = 4;

// Large freed blocks stay in the heap for later ones instead of going back to the system.
void keepFreedMemoryForReuse();

// Has the heap grow into address space marked for large pages: one fault maps and zeroes
// 2 MiB where small pages fault every 4 KiB (on the machines measured, about 0.2 ms for
// 2 MiB against 11 µs for each 4 KiB). The first 32 MiB of growth are covered; more
// grows on small pages. False, with nothing changed, where the system offers no large
// pages or the heap cannot be laid out so. Called once, before the run's allocations.
bool useLargePagesForHeap();

// Makes about `bytes` of heap ready for use (mapped and zeroed by the kernel) ahead of the
// allocations that will take it; nothing to do where large pages cover it. Best effort:
// on a kernel without the request, or when the memory is not available, nothing changes.
// At most 32 MiB.
void reserveWorkingMemory(size_t bytes);

}  // namespace net
