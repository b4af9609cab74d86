#include "platform/encoding/normalize.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

namespace platform::encoding {
namespace {

constexpr std::string_view kSoftHyphen = "\xC2\xAD";

std::string removeSoftHyphens(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t from = 0;
  for (size_t at = s.find(kSoftHyphen); at != std::string_view::npos; at = s.find(kSoftHyphen, from)) {
    out.append(s.substr(from, at - from));
    from = at + kSoftHyphen.size();
  }
  out.append(s.substr(from));
  return out;
}

// On an ICU failure (which valid UTF-8 never causes) the text is kept as it was.
std::string normalize(const icu::Normalizer2& form, std::string_view s) {
  std::string out;
  out.reserve(s.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode err = U_ZERO_ERROR;
  form.normalizeUTF8(0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink, nullptr, err);
  if (U_FAILURE(err)) return std::string(s);
  return out;
}

}  // namespace

std::string normalizeWithoutSoftHyphens(std::string_view utf8) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
  if (U_FAILURE(err)) return std::string(utf8);
  // NFC of the NFD form equals NFC of the text: without soft hyphens one step suffices.
  if (utf8.find(kSoftHyphen) == std::string_view::npos) {
    icu::StringPiece piece(utf8.data(), static_cast<int32_t>(utf8.size()));
    if (nfc->isNormalizedUTF8(piece, err) && U_SUCCESS(err)) return std::string(utf8);
    return normalize(*nfc, utf8);
  }
  return normalize(*nfc, removeSoftHyphens(normalize(*nfd, utf8)));
}

}  // namespace platform::encoding
