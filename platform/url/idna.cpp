/*
 * Converts host names to ASCII through one of two ICU UTS #46 converters, then filters the error
 * bits ICU reports. Length errors are always ignored, and hyphen errors are also ignored for the
 * Whatwg profile. toASCII gets the profile's converter from converter, converts into a buffer
 * sized from the input, and retries once at the size ICU reports if that buffer overflows.
 */
#include "platform/url/idna.h"

#include <unicode/uidna.h>

#include <memory>

namespace platform::url {

namespace {

struct IdnaCloser {
  void operator()(UIDNA* p) const { uidna_close(p); }
};

// Both converters are built on the first call, whichever profile it asks for; a null converter
// makes toASCII return nullopt.
UIDNA* converter(IdnaProfile profile) {
  // Built once per profile; ICU's UIDNA objects are immutable and thread-safe.
  static std::unique_ptr<UIDNA, IdnaCloser> lookup = [] {
    UErrorCode st = U_ZERO_ERROR;
    uint32_t opts = UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_USE_STD3_RULES | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ;
    return std::unique_ptr<UIDNA, IdnaCloser>(uidna_openUTS46(opts, &st));
  }();
  static std::unique_ptr<UIDNA, IdnaCloser> whatwg = [] {
    UErrorCode st = U_ZERO_ERROR;
    uint32_t opts = UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ;
    return std::unique_ptr<UIDNA, IdnaCloser>(uidna_openUTS46(opts, &st));
  }();
  return profile == IdnaProfile::Lookup ? lookup.get() : whatwg.get();
}

// Length errors are DNS checks, which neither profile makes.
constexpr uint32_t kLengthErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
// ICU always checks hyphens; the URL Standard's profile does not.
constexpr uint32_t kHyphenErrors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

std::optional<std::string> toASCII(std::string_view host, IdnaProfile profile) {
  UIDNA* idna = converter(profile);
  if (!idna || host.size() > (1u << 20)) return std::nullopt;
  // A first guess of four bytes per input byte plus 64: a 10-byte host starts with 104 bytes.
  std::string out(host.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode st = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t n = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()), out.data(),
                                       static_cast<int32_t>(out.size()), &info, &st);
    if (st == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow, n is the length ICU needs; the extra byte leaves room for a terminator.
      out.assign(static_cast<size_t>(n) + 1, '\0');
      continue;
    }
    if (U_FAILURE(st)) return std::nullopt;
    uint32_t errors = info.errors & ~kLengthErrors;
    if (profile == IdnaProfile::Whatwg) errors &= ~kHyphenErrors;
    if (errors != 0) return std::nullopt;
    out.resize(static_cast<size_t>(n));
    return out;
  }
  // Reached only when the second attempt overflows as well.
  return std::nullopt;
}

}  // namespace platform::url
