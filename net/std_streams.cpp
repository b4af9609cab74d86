/*
 * Reads and writes the standard streams through raw file descriptors. FdInputBuf fills its 64 KiB
 * buffer through readSome, which retries EINTR and throws on any other error. Its xsgetn drains
 * what is buffered first, then reads straight into the caller's memory. FdSink loops write(2)
 * until every byte is out, and errnoText gives both of them lower-case messages.
 */
#include "net/std_streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ios>

namespace net {

std::string errnoText(int err) {
  std::string s = std::strerror(err);
  // Only an ASCII capital is lowered ("Broken pipe" becomes "broken pipe"); any other first
  // character stays as it is.
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

ssize_t FdInputBuf::readSome(char* dst, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, dst, n);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    // The istream turns this into badbit: a read failure, not an end of input.
    throw std::ios_base::failure("read " + std::string("/dev/stdin: ") + errnoText(errno));
  }
}

FdInputBuf::int_type FdInputBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  ssize_t n = readSome(buf_, sizeof buf_);
  // A zero-byte read is end of input; the get area stays empty, so the next call reads again.
  if (n == 0) return traits_type::eof();
  setg(buf_, buf_, buf_ + n);
  return traits_type::to_int_type(buf_[0]);
}

std::streamsize FdInputBuf::xsgetn(char* dst, std::streamsize n) {
  std::streamsize done = 0;
  // What is already buffered first.
  if (gptr() < egptr()) {
    done = std::min<std::streamsize>(n, egptr() - gptr());
    std::memcpy(dst, gptr(), static_cast<size_t>(done));
    // done is at most the 65536 bytes the buffer holds, so it fits gbump's int.
    gbump(static_cast<int>(done));
  }
  while (done < n) {
    ssize_t got = readSome(dst + done, static_cast<size_t>(n - done));
    // End of input: the short count goes back and the istream sets eof.
    if (got == 0) break;
    done += got;
  }
  return done;
}

platform::Status FdSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return platform::Error("write " + name_ + ": " + errnoText(errno));
    }
    // A short write leaves the rest of the bytes for the next pass.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

bool isCharacterDevice(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  return S_ISCHR(st.st_mode);
}

}  // namespace net
