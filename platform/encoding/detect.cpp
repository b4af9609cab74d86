#include "platform/encoding/detect.h"

#include <unicode/ucsdet.h>

#include <climits>
#include <memory>

#include "platform/encoding/utf8.h"

namespace platform::encoding {
namespace {

struct DetectorCloser {
  void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

Error notDetected() { return Error("Charset not detected."); }

// Whether there are more than `limit` lead bytes of multi-byte sequences (in valid UTF-8,
// one per sequence). Stops at the first one over the limit: long pages reach it early.
bool moreMultiByteSequencesThan(std::string_view bytes, size_t limit) {
  size_t n = 0;
  for (const char c : bytes)
    if ((static_cast<unsigned char>(c) & 0xC0) == 0xC0 && ++n > limit) return true;
  return false;
}

}  // namespace

Result<std::string> detectCharset(std::string_view bytes) {
  // ICU's UTF-8 recogniser gives its full confidence (100) to input without invalid
  // sequences and with more than three multi-byte ones; no recogniser rates higher, and
  // among equals UTF-8, the first recogniser, wins. Answering that case here saves the
  // other recognisers' passes over the whole input, which were most of a run on long
  // non-ASCII pages (a 2 MB page: 140 M instructions).
  if (isValidUTF8(bytes) && moreMultiByteSequencesThan(bytes, 3)) return std::string("UTF-8");
  return detectCharsetStatistically(bytes);
}

Result<std::string> detectCharsetStatistically(std::string_view bytes) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, DetectorCloser> det(ucsdet_open(&err));
  if (U_FAILURE(err)) return notDetected();
  // The detector filters markup itself and gathers at most 8192 bytes of what remains
  // (or of the raw input when it does not look like markup).
  ucsdet_enableInputFilter(det.get(), true);
  int32_t len = bytes.size() > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(bytes.size());
  ucsdet_setText(det.get(), bytes.data(), len, &err);
  if (U_FAILURE(err)) return notDetected();
  // ucsdet_detect returns the match with the highest confidence.
  const UCharsetMatch* match = ucsdet_detect(det.get(), &err);
  if (U_FAILURE(err) || !match) return notDetected();
  if (ucsdet_getConfidence(match, &err) <= 0 || U_FAILURE(err)) return notDetected();
  const char* name = ucsdet_getName(match, &err);
  if (U_FAILURE(err) || !name) return notDetected();
  return std::string(name);
}

}  // namespace platform::encoding
