// Streaming gzip decoding (RFC 1952, concatenated members allowed). Output is handed on in
// pieces of at most 64 KiB, so a budget on the receiving side stops a gzip bomb early.
#pragma once

#include <zlib.h>

#include <functional>
#include <string_view>

#include "platform/base/error.h"

namespace net {

class GzipStream {
 public:
  using Output = std::function<platform::Status(std::string_view)>;
  explicit GzipStream(Output out);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Decodes a piece of compressed input. An error of the output is returned as it is.
  platform::Status write(std::string_view in);
  // The compressed input has ended: an unfinished member is "unexpected EOF", no input at
  // all is "EOF".
  platform::Status finish();
  // Whether the failure (if any) happened while the first gzip header was being read.
  bool headerFailed() const { return headerFailed_; }
  bool sawInput() const { return sawInput_; }

 private:
  platform::Status fail(const char* zmsg);

  Output out_;
  z_stream zs_{};
  gz_header header_{};
  bool firstMember_ = true;
  bool memberEnded_ = false;
  bool sawInput_ = false;
  bool headerFailed_ = false;
  bool failed_ = false;
};

}  // namespace net
