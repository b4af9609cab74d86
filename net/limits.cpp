#include "net/limits.h"

namespace net {

platform::Error sizeExceeds(int64_t limit) {
  return platform::Error("size exceeds " + std::to_string(limit) + " bytes", platform::ErrorKind::SizeLimit);
}

platform::Result<std::string> readLimited(std::istream& in, int64_t limit) {
  std::string out;
  // Reading goes straight into the result, in pieces that double (64 KiB first), and stops
  // as soon as limit + 1 bytes are held: the input is never read further.
  int64_t piece = 65536;
  while (static_cast<int64_t>(out.size()) <= limit) {
    const int64_t want = std::min<int64_t>(piece, limit + 1 - static_cast<int64_t>(out.size()));
    const size_t held = out.size();
    out.resize(held + static_cast<size_t>(want));
    in.read(out.data() + held, want);
    const std::streamsize got = in.gcount();
    out.resize(held + static_cast<size_t>(got));
    if (got < want) {
      if (in.bad()) return platform::Error("read error");
      break;
    }
    piece *= 2;
  }
  if (static_cast<int64_t>(out.size()) > limit) return sizeExceeds(limit);
  return out;
}

platform::Status LimitedBuffer::append(std::string_view piece) {
  if (static_cast<int64_t>(data_.size() + piece.size()) > limit_) return sizeExceeds(limit_);
  data_.append(piece);
  return {};
}

platform::Status LimitedWriter::write(std::string_view bytes) {
  if (remaining_ < static_cast<int64_t>(bytes.size()))
    return platform::Error("extracted output exceeds size limit", platform::ErrorKind::SizeLimit);
  platform::Status st = dst_.write(bytes);
  if (st.ok()) remaining_ -= static_cast<int64_t>(bytes.size());
  return st;
}

}  // namespace net
