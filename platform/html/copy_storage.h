// Node-aligned storage for trees built node by node (copies, the retry image's builds).
#pragma once

#include <cstddef>

#include "platform/html/dom.h"

namespace platform::html {

// Hands out node-aligned storage from blocks taken from the arena, so that the per-node
// bookkeeping stays in registers. A block's unused tail is at most one node's storage.
class CopyStorage {
 public:
  explicit CopyStorage(Arena& into) : into_(into) {}
  void* take(size_t size) {
    if (size > left_) {
      if (size > kBlock / 4) return into_.allocate(size, alignof(Node));
      cur_ = static_cast<char*>(into_.allocate(kBlock, alignof(Node)));
      left_ = kBlock;
    }
    char* p = cur_;
    cur_ += size;
    left_ -= size;
    return p;
  }

 private:
  static constexpr size_t kBlock = 8 * 1024;
  Arena& into_;
  char* cur_ = nullptr;
  size_t left_ = 0;
};

}  // namespace platform::html
