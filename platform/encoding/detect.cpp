#include "platform/encoding/detect.h"

#include <unicode/ucsdet.h>

#include <climits>
#include <memory>

namespace platform::encoding {
namespace {

struct DetectorCloser {
  void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

Error notDetected() { return Error("Charset not detected."); }

}  // namespace

Result<std::string> detectCharset(std::string_view bytes) {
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
