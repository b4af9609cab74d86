/*
 * Decodes page bytes to UTF-8 under encoding names as lookup returns them. decode removes a
 * byte-order mark and lets it override the given name, then decodeWithoutBOM dispatches. UTF-8,
 * windows-1252, ISO-8859-16, x-user-defined and replacement are decoded by hand here. Every other
 * known name goes through kIcuNames to an ICU converter run by decodeWithIcu. Both paths turn
 * malformed input into U+FFFD rather than failing, so errors come only from an unknown name or a
 * converter ICU cannot open or run.
 */
#include "platform/encoding/encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>

#include "platform/text/utf8.h"

namespace platform::encoding {
namespace {

// windows-1252 bytes 0x80..0x9F (the rest equals Latin-1). Decoded by hand: ICU's
// converter leaves five of these unmapped, the Encoding Standard maps them to C1 controls.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// ISO-8859-16 bytes 0xA0..0xFF; ICU ships no converter for it.
constexpr char16_t kIso885916High[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF};

// Pairs an Encoding Standard name with the converter name ucnv_open is given for it; several names
// share one converter, as GBK and gb18030 do.
struct IcuName {
  const char* encoding;
  const char* converter;
};

// The ICU converter for each encoding decoded through ICU. The choices follow the
// Encoding Standard's decoders: Shift_JIS is Microsoft's variant, GBK decodes as gb18030,
// Big5 includes HKSCS, EUC-KR is Microsoft's superset.
constexpr IcuName kIcuNames[] = {
    {"IBM866", "ibm-866"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U"},
    {"macintosh", "macintosh"},
    {"windows-874", "windows-874"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"GBK", "gb18030"},
    {"gb18030", "gb18030"},
    {"Big5", "Big5-HKSCS"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO_2022,locale=ja,version=0"},
    {"Shift_JIS", "windows-31j"},
    {"EUC-KR", "windows-949"},
    {"UTF-16BE", "UTF-16BE"},
    {"UTF-16LE", "UTF-16LE"},
};

// Linear search of kIcuNames. It gives nullptr for unknown names and also for the hand-decoded
// names, which are not in the table, so decodeWithoutBOM must test those first.
const char* icuConverterFor(std::string_view name) {
  for (const IcuName& n : kIcuNames)
    if (name == n.encoding) return n.converter;
  return nullptr;
}

bool isHandDecoded(std::string_view name) {
  return name == "UTF-8" || name == "windows-1252" || name == "ISO-8859-16" || name == "x-user-defined" ||
         name == "replacement";
}

void appendUtf16Unit(std::string& out, char16_t u) { text::appendRune(out, u); }

// Bytes below `first` are Latin-1; bytes from `first` on (table of `count`) use the table.
std::string decodeSingleByteHigh(std::string_view bytes, const char16_t* table, unsigned char first,
                                 unsigned count) {
  std::string out;
  // Starts a quarter above the input size, since each byte from 0x80 on becomes at least two bytes
  // of UTF-8; the string grows past that when needed.
  out.reserve(bytes.size() + bytes.size() / 4);
  size_t i = 0;
  while (i < bytes.size()) {
    // Pages are mostly ASCII, which these encodings map to itself: copy such runs whole
    // rather than one code point at a time.
    size_t run = i;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
    out.append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    auto b = static_cast<unsigned char>(bytes[run]);
    // For windows-1252 (first 0x80, count 32), byte 0x85 reads table[5] and byte 0xE9 falls
    // outside it to U+00E9. For ISO-8859-16 (first 0xA0, count 96), bytes 0x80..0x9F pass through
    // as code points of the same value.
    if (b < first || b >= first + count) appendUtf16Unit(out, b);
    else appendUtf16Unit(out, table[b - first]);
    i = run + 1;
  }
  return out;
}

// Bytes below 0x80 map to themselves and each higher byte b to U+F780 + (b - 0x80), so 0x80 gives
// U+F780 and 0xFF gives U+F7FF: three UTF-8 bytes each.
std::string decodeUserDefined(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    text::appendRune(out, b < 0x80 ? char32_t(b) : char32_t(0xF780 + b - 0x80));
  }
  return out;
}

// Every malformed or unmapped sequence becomes U+FFFD (ICU's own substitution writes
// U+001A for some single-byte converters).
void substituteReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                           UConverterCallbackReason reason, UErrorCode* err) {
  // Only the unassigned, illegal and irregular reasons carry a sequence to replace; the reset,
  // close and clone calls ICU also makes to this callback return untouched.
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kFFFD = 0xFFFD;
  *err = U_ZERO_ERROR;
  // Clearing the error marks the sequence as handled, so conversion goes on after the one U+FFFD
  // written.
  ucnv_cbToUWriteUChars(args, &kFFFD, 1, 0, err);
}

// Lets the unique_ptr close the converter on every return path, the error returns included.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

Result<std::string> decodeWithIcu(std::string_view bytes, const char* converter) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open(converter, &err));
  if (U_FAILURE(err)) return Error(std::string("encoding converter unavailable: ") + converter);
  // Without this callback ICU would use its own substitute character; failing to install it is
  // reported like an unopenable converter.
  ucnv_setToUCallBack(cnv.get(), substituteReplacement, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) return Error(std::string("encoding converter unavailable: ") + converter);

  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  UChar buf[8192];
  const char* src = bytes.data();
  const char* srcEnd = bytes.data() + bytes.size();
  char16_t pendingHigh = 0;  // a high surrogate whose low half is in the next chunk
  for (;;) {
    UChar* dst = buf;
    err = U_ZERO_ERROR;
    // flush is true on every call because the whole input is present: a sequence cut off at the
    // end reaches the callback and becomes U+FFFD instead of being held back.
    ucnv_toUnicode(cnv.get(), &dst, buf + std::size(buf), &src, srcEnd, nullptr, true, &err);
    for (UChar* p = buf; p < dst; ++p) {
      char16_t u = *p;
      if (pendingHigh) {
        if (u >= 0xDC00 && u <= 0xDFFF) {
          // A high then a low surrogate combine: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) +
          // 0x200 = U+1F600.
          text::appendRune(out, 0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) + (u - 0xDC00));
          pendingHigh = 0;
          continue;
        }
        // A high surrogate not followed by a low one becomes U+FFFD, and the current unit is then
        // handled on its own below.
        text::appendRune(out, text::kReplacement);
        pendingHigh = 0;
      }
      // A high surrogate waits for the next unit, which may arrive in the next chunk; a lone low
      // surrogate becomes U+FFFD.
      if (u >= 0xD800 && u <= 0xDBFF) pendingHigh = u;
      else if (u >= 0xDC00 && u <= 0xDFFF) text::appendRune(out, text::kReplacement);
      else text::appendRune(out, u);
    }
    // The 8192-unit buffer filled before the input ended. src already points past what was
    // converted, so the next round carries on from there.
    if (err == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(err)) return Error(std::string("decoding failed: ") + u_errorName(err));
    break;
  }
  // Input that ends on a high surrogate still yields one U+FFFD for it.
  if (pendingHigh) text::appendRune(out, text::kReplacement);
  return out;
}

}  // namespace

bool isKnownEncoding(std::string_view name) { return isHandDecoded(name) || icuConverterFor(name) != nullptr; }

// Checks the UTF-8 mark first. Of the two-byte marks, FE FF means big-endian and FF FE
// little-endian. Without a mark the result is "" with a length of 0.
std::string_view sniffBOM(std::string_view bytes, size_t* bomLength) {
  size_t len = 0;
  std::string_view name;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    len = 3;
    name = "UTF-8";
  } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
    len = 2;
    name = "UTF-16BE";
  } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
    len = 2;
    name = "UTF-16LE";
  }
  if (bomLength) *bomLength = len;
  return name;
}

Result<std::string> decodeWithoutBOM(std::string_view bytes, std::string_view name) {
  if (name == "UTF-8") return text::sanitizeUTF8(bytes);
  if (name == "windows-1252") return decodeSingleByteHigh(bytes, kWindows1252High, 0x80, 32);
  if (name == "ISO-8859-16") return decodeSingleByteHigh(bytes, kIso885916High, 0xA0, 96);
  if (name == "x-user-defined") return decodeUserDefined(bytes);
  // The replacement encoding guards against encodings that can smuggle markup: the whole
  // input becomes one U+FFFD.
  if (name == "replacement") return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  const char* converter = icuConverterFor(name);
  if (!converter) return Error("unknown encoding: " + std::string(name));
  return decodeWithIcu(bytes, converter);
}

Result<std::string> decode(std::string_view bytes, std::string_view name) {
  size_t bomLength = 0;
  std::string_view bomEncoding = sniffBOM(bytes, &bomLength);
  // A mark replaces the name entirely, so even an unknown name decodes when the bytes start with a
  // mark; the mark's bytes are dropped.
  if (!bomEncoding.empty()) return decodeWithoutBOM(bytes.substr(bomLength), bomEncoding);
  return decodeWithoutBOM(bytes, name);
}

}  // namespace platform::encoding
