#include "platform/encoding/detect.h"

#include <unicode/ucsdet.h>

#include <climits>
#include <memory>

#include "platform/text/utf8.h"

namespace platform::encoding {
namespace {

struct DetectorCloser {
  void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

Error notDetected() { return Error("Charset not detected."); }

bool holdsNonASCII(std::string_view bytes) {
  for (char b : bytes)
    if (static_cast<unsigned char>(b) >= 0x80) return true;
  return false;
}

// ICU's markup filter keeps the bytes outside tags, at most this many; its statistical
// recognisers see only that window.
constexpr size_t kWindow = 8192;
constexpr size_t kNone = std::string_view::npos;

// ICU's markup filter over the input: where it stops reading (just past the byte that
// fills its window, or kNone when the input ends first) and whether it keeps the filtered
// window, which it does when the part it read looks like markup: five tags or more, and
// no more than one in five opened inside another. ('<' opens markup, '>' closes it after
// the byte itself was judged, as ICU does.)
struct FilterPass {
  size_t stop = kNone;
  bool keepsFiltered = false;
};

FilterPass runFilter(std::string_view bytes) {
  size_t kept = 0;
  long openTags = 0, badTags = 0;
  bool inMarkup = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (b == '<') {
      if (inMarkup) ++badTags;
      inMarkup = true;
      ++openTags;
    }
    if (!inMarkup && ++kept == kWindow) return {i + 1, !(openTags < 5 || openTags / 5 < badTags)};
    if (b == '>') inMarkup = false;
  }
  return {};
}

size_t sequenceLength(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2; }

// Appends the multi-byte sequences of `bytes` (valid UTF-8) to `out`.
void appendSequences(std::string_view bytes, std::string& out) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0xC0) continue;
    const size_t n = sequenceLength(b);
    out.append(bytes.substr(i, n));
    i += n - 1;
  }
}

// The filter's window (the bytes outside markup before `stop`) and the bytes up to `cut`
// that complete its last sequence, then the sequences that stood inside markup.
std::string windowThenSequences(std::string_view bytes, size_t stop, size_t cut) {
  std::string window, inMarkupSequences;
  window.reserve(kWindow + (cut - stop));
  bool inMarkup = false;
  for (size_t i = 0; i < stop; ++i) {
    const char b = bytes[i];
    if (b == '<') inMarkup = true;
    if (!inMarkup) {
      window.push_back(b);
    } else if (static_cast<unsigned char>(b) >= 0xC0) {
      // A sequence holds no '<' or '>', so it lies wholly inside or outside markup.
      const size_t n = sequenceLength(static_cast<unsigned char>(b));
      inMarkupSequences.append(bytes.substr(i, n));
      i += n - 1;
      continue;
    }
    if (b == '>') inMarkup = false;
  }
  window.append(bytes.substr(stop, cut - stop));
  return window + inMarkupSequences;
}

bool startsWithBOM(std::string_view s) { return s.substr(0, 3) == "\xEF\xBB\xBF"; }

}  // namespace

// An input on which ICU's detector gives the same answer as on `bytes`, for valid UTF-8
// without NUL bytes and with at most three multi-byte sequences; empty when that input
// would not be shorter. ICU reads the whole input in its UTF-8, UTF-32 and multi-byte
// recognisers, the rest only the window its markup filter fills and the first 30 bytes.
// - When the filter keeps its window (the input looks like markup), the window itself
//   (8192 bytes without '<', which ICU then takes as its raw window, as it is too few tags
//   for markup) stands for the prefix. Its first bytes differ, but without NUL bytes the
//   UTF-16 recognisers rate any first bytes 10; a window beginning with a byte order mark
//   the input does not begin with would change the UTF-8 rating, and is not used.
// - Otherwise the prefix the filter reads (8192 bytes or more, so also all of the raw
//   window it falls back to) is kept as it stands.
// The multi-byte sequences left out, appended, keep the UTF-8 recogniser's counts (no
// invalid sequence, one to three valid ones: 80; none: 15). Without NUL bytes no group of
// four bytes is a UTF-32 code point, before or after. The multi-byte recognisers are all
// that change, and for such input they rate at most 10, below UTF-8's 15 or 80, so they
// never decide.
std::string reducedDetectionInput(std::string_view bytes) {
  const FilterPass pass = runFilter(bytes);
  if (pass.stop == kNone) return {};
  size_t cut = pass.stop;
  while (cut < bytes.size() && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) ++cut;
  std::string reduced;
  if (pass.keepsFiltered) reduced = windowThenSequences(bytes, pass.stop, cut);
  if (reduced.empty() || (startsWithBOM(reduced) && !startsWithBOM(bytes))) reduced.assign(bytes.substr(0, cut));
  appendSequences(bytes.substr(cut), reduced);
  return reduced;
}

Result<std::string> detectCharset(std::string_view bytes, bool* validUTF8) {
  const bool valid = text::isValidUTF8(bytes);
  if (validUTF8) *validUTF8 = valid;
  if (!valid) return detectCharsetStatistically(bytes);
  // Well-formed UTF-8 with a multi-byte sequence is UTF-8: text in a single-byte charset
  // almost never happens to form valid sequences. ICU's statistics give UTF-8 a low
  // confidence for one to three sequences, and a single-byte charset then outrates it and
  // turns short UTF-8 pages ("Café crème") into mojibake. In valid UTF-8 every byte from
  // 0x80 on belongs to a multi-byte sequence, so one such byte is enough.
  if (holdsNonASCII(bytes)) return std::string("UTF-8");
  // Plain ASCII reads the same under every candidate the detector can name for it; it
  // still decides, on a shorter input with the same answer (a 250 KB page: 80 M → 5 M
  // instructions).
  if (bytes.find('\0') == kNone) {
    const std::string reduced = reducedDetectionInput(bytes);
    if (!reduced.empty()) return detectCharsetStatistically(reduced);
  }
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
