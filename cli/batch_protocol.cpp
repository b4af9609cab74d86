/*
 * Moves whole protocol messages across pipes, where one read or write may move only part of the
 * bytes; both helpers loop until the full count is done.
 */
#include "cli/batch_protocol.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace cli {

bool readFull(int fd, void* dst, size_t size) {
  char* p = static_cast<char*>(dst);
  while (size > 0) {
    const ssize_t got = read(fd, p, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool writeFull(int fd, const void* head, size_t headSize, const void* body, size_t bodySize) {
  iovec iov[2] = {{const_cast<void*>(head), headSize}, {const_cast<void*>(body), bodySize}};
  int first = 0;
  while (first < 2) {
    const ssize_t put = writev(fd, iov + first, 2 - first);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    size_t left = static_cast<size_t>(put);
    while (first < 2 && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (first < 2) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return true;
}

}  // namespace cli
