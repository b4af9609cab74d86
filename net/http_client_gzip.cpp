/*
 * Decodes gzip input incrementally through zlib and passes the decoded bytes to the output
 * callback in pieces of at most kPiece bytes. write runs each input piece through inflate until
 * the input is used up. When one member ends and more bytes follow, it resets the inflater, so
 * concatenated members decode as one stream. finish checks that the last member reached its end.
 * After any failure, failed_ makes every later write or finish fail, and headerFailed_ records
 * whether the failure came before the first member's header was complete.
 */
#include "net/http_client_gzip.h"

#include <cstring>
#include <string>

namespace net {

namespace {
constexpr size_t kPiece = 64 * 1024;
}

GzipStream::GzipStream(Output out) : out_(std::move(out)) {
  // Adding 16 to MAX_WBITS makes zlib expect a gzip wrapper rather than a zlib one, with the
  // largest window.
  inflateInit2(&zs_, 16 + MAX_WBITS);  // gzip wrapper only
  // zlib fills header_ as it parses, and header_.done becomes 1 once the header is read; fail and
  // finish test that.
  inflateGetHeader(&zs_, &header_);
}

GzipStream::~GzipStream() { inflateEnd(&zs_); }

platform::Status GzipStream::fail(const char* zmsg) {
  failed_ = true;
  if (firstMember_ && header_.done != 1) headerFailed_ = true;
  std::string msg = zmsg ? zmsg : "corrupt input";
  if (msg == "incorrect header check" || msg == "unknown compression method" || msg == "unknown header flags set")
    return platform::Error("gzip: invalid header");
  if (msg == "incorrect data check" || msg == "incorrect length check") return platform::Error("gzip: invalid checksum");
  return platform::Error("gzip: " + msg);
}

platform::Status GzipStream::write(std::string_view in) {
  if (failed_) return platform::Error("gzip: stream already failed");
  if (in.empty()) return {};
  sawInput_ = true;
  zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs_.avail_in = static_cast<uInt>(in.size());
  unsigned char buf[kPiece];
  while (true) {
    if (memberEnded_) {
      if (zs_.avail_in == 0) return {};
      // Another member follows.
      inflateReset(&zs_);
      firstMember_ = false;
      memberEnded_ = false;
    }
    zs_.next_out = buf;
    zs_.avail_out = sizeof buf;
    int rc = inflate(&zs_, Z_NO_FLUSH);
    size_t produced = sizeof buf - zs_.avail_out;
    // Z_BUF_ERROR only means no progress was possible with this buffer and input, so it is not
    // treated as a failure.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return fail(zs_.msg);
    if (produced > 0) {
      platform::Status st = out_(std::string_view(reinterpret_cast<char*>(buf), produced));
      if (!st.ok()) {
        failed_ = true;
        return st;
      }
    }
    if (rc == Z_STREAM_END) {
      memberEnded_ = true;
      continue;
    }
    // More output may be pending while the buffer was filled; otherwise wait for input.
    if (zs_.avail_in == 0 && zs_.avail_out != 0) return {};
    if (rc == Z_BUF_ERROR && produced == 0) return {};
  }
}

platform::Status GzipStream::finish() {
  if (failed_) return platform::Error("gzip: stream already failed");
  if (!sawInput_) {
    headerFailed_ = true;
    return platform::Error("EOF");
  }
  if (!memberEnded_) {
    if (firstMember_ && header_.done != 1) headerFailed_ = true;
    failed_ = true;
    return platform::Error("unexpected EOF");
  }
  return {};
}

}  // namespace net
