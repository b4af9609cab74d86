// The process's standard streams as the run sees them: an input stream over a file
// descriptor (read errors surface as a bad stream) and sinks that write whole buffers.
#pragma once

#include <sys/types.h>

#include <istream>
#include <streambuf>
#include <string>

#include "platform/base/sink.h"

namespace net {

class FdInputBuf : public std::streambuf {
 public:
  explicit FdInputBuf(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override;
  // Large reads go straight into the caller's buffer, not through ours.
  std::streamsize xsgetn(char* dst, std::streamsize n) override;

 private:
  // One read(2), retried on EINTR; throws on a read error (see underflow).
  ssize_t readSome(char* dst, size_t n);

  int fd_;
  char buf_[65536];
};

// Writes every byte with write(2), retrying short writes; an error names the stream, e.g.
// "write /dev/stdout: broken pipe".
class FdSink : public platform::Sink {
 public:
  FdSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  platform::Status write(std::string_view bytes) override;

 private:
  int fd_;
  std::string name_;
};

// The system's text for an error number, lower case as messages are after their context:
// "broken pipe" rather than "Broken pipe".
std::string errnoText(int err);

// True when the descriptor is known to be a character device (a console or terminal).
// When its kind cannot be determined, false.
bool isCharacterDevice(int fd);

}  // namespace net
