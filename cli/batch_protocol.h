// What the batch's parent and its workers say to each other over their two pipes. A
// request names one page; the response is that page's finished output line. Both are a
// fixed header followed by bytes, so neither side parses anything.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

struct RequestHeader {
  uint64_t index;      // the page's place in the input order
  uint32_t inputSize;  // then the input (path or URL) ...
  uint32_t urlSize;    // ... and the page URL given with a path (may be empty)
};

enum ResponseFlags : uint32_t {
  kPageFailed = 1,    // the line is an error line
  kWorkerLeaves = 2,  // the worker exits after this line (its heap is not to be trusted)
};

struct ResponseHeader {
  uint64_t index;
  uint32_t lineSize;  // then the line, newline included
  uint32_t flags;
};

// Reads exactly `size` bytes, retrying short reads; false on end of input or an error.
bool readFull(int fd, void* dst, size_t size);
// Writes all the bytes of both pieces (one writev where the pipe takes them); false on an
// error (the other side has gone).
bool writeFull(int fd, const void* head, size_t headSize, const void* body, size_t bodySize);

}  // namespace cli
