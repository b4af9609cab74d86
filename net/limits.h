// Bounded reading and writing: every byte limit is enforced where the bytes arrive.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/sink.h"

namespace net {

constexpr int64_t kConfigLimit = 16777216;     // configuration
constexpr int64_t kPageLimit = 10485760;       // supplied or fetched page
constexpr int64_t kImageLimit = 5242880;       // one image
constexpr int64_t kEmbeddedTotal = 20971520;   // embedded images in total
constexpr int64_t kOutputLimit = 33554432;     // rendered or re-serialised output

// "size exceeds %d bytes"
platform::Error sizeExceeds(int64_t limit);

// Reads the input to its end, but never more than limit + 1 bytes; more than `limit` bytes
// fail with "size exceeds %d bytes". A read error is returned unwrapped.
platform::Result<std::string> readLimited(std::istream& in, int64_t limit);

// The same rule for bytes that arrive in pieces (a response body).
class LimitedBuffer {
 public:
  explicit LimitedBuffer(int64_t limit) : limit_(limit) {}
  platform::Status append(std::string_view piece);
  std::string& data() { return data_; }

 private:
  int64_t limit_;
  std::string data_;
};

// A writer with a byte budget: a write larger than what remains writes nothing and fails
// with "extracted output exceeds size limit".
class LimitedWriter : public platform::Sink {
 public:
  explicit LimitedWriter(platform::Sink& dst, int64_t remaining = kOutputLimit) : dst_(dst), remaining_(remaining) {}
  platform::Status write(std::string_view bytes) override;
  int64_t remaining() const { return remaining_; }

 private:
  platform::Sink& dst_;
  int64_t remaining_;
};

}  // namespace net
