/*
 * Guesses a MIME type from at most the first kSniffLength bytes of data by trying checks in a
 * fixed order: HTML tags first, then the scriptable, non-scriptable, image and audio/video tables,
 * the MP4 and WebM checks, fonts and archives; the first match wins. Signature rows pair a pattern
 * with an optional mask applied to the input before comparing. When nothing matches, any binary
 * data byte gives application/octet-stream and otherwise the answer is text/plain, which empty
 * data also gets.
 */
#include "platform/mime/sniff.h"

#include <cstdint>

#include "platform/text/space.h"

namespace platform::mime {

namespace {

using Bytes = std::string_view;

bool isTagTerminating(unsigned char c) { return c == 0x20 || c == 0x3E; }
bool isBinaryDataByte(unsigned char c) {
  // Every byte up to 0x1F except 0x09, 0x0A, 0x0C, 0x0D and 0x1B.
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

// A row of a signature table: the pattern and its mask (same length; an empty mask
// means all 0xFF), and whether leading whitespace bytes are skipped.
struct Signature {
  Bytes pattern;
  Bytes mask;
  bool skipWhitespace;
  const char* type;
};

bool matches(Bytes input, const Signature& sig) {
  size_t s = 0;
  if (sig.skipWhitespace)
    while (s < input.size() && text::isHtmlSpace(input[s])) ++s;
  // The pattern must fit after any skipped whitespace; shorter input never matches.
  if (input.size() - s < sig.pattern.size()) return false;
  for (size_t p = 0; p < sig.pattern.size(); ++p) {
    unsigned char m = sig.mask.empty() ? 0xFF : static_cast<unsigned char>(sig.mask[p]);
    // The mask is applied to the input byte only; a 0x00 mask byte accepts any input byte, so the
    // pattern must hold 0x00 there, as the RIFF rows do for bytes 4 to 7.
    if ((static_cast<unsigned char>(input[s + p]) & m) != static_cast<unsigned char>(sig.pattern[p])) return false;
  }
  return true;
}

const char* matchTable(Bytes input, const Signature* table, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (matches(input, table[i])) return table[i].type;
  return nullptr;
}

template <size_t N>
constexpr Bytes lit(const char (&s)[N]) {
  // N - 1 drops the literal's terminating NUL but keeps embedded zero bytes, which a const char*
  // constructor would cut at the first zero.
  return Bytes(s, N - 1);
}

// HTML signatures: the tag name compared without regard to ASCII case (mask 0xDF on
// letters), followed by a tag-terminating byte that `htmlTag` checks.
struct HtmlSignature {
  Bytes name;  // upper case
};

constexpr HtmlSignature kHtmlTags[] = {
    {lit("<!DOCTYPE HTML")}, {lit("<HTML")}, {lit("<HEAD")},  {lit("<SCRIPT")}, {lit("<IFRAME")},
    {lit("<H1")},            {lit("<DIV")},  {lit("<FONT")},  {lit("<TABLE")},  {lit("<A")},
    {lit("<STYLE")},         {lit("<TITLE")}, {lit("<B")},    {lit("<BODY")},   {lit("<BR")},
    {lit("<P")},             {lit("<!--")},
};

bool isHtml(Bytes input) {
  size_t s = 0;
  while (s < input.size() && text::isHtmlSpace(input[s])) ++s;
  for (const auto& sig : kHtmlTags) {
    // One byte past the name is needed for the terminating byte.
    if (input.size() - s < sig.name.size() + 1) continue;
    bool ok = true;
    for (size_t p = 0; p < sig.name.size() && ok; ++p) {
      unsigned char want = static_cast<unsigned char>(sig.name[p]);
      unsigned char got = static_cast<unsigned char>(input[s + p]);
      // Clearing bit 0x20 folds only letters to upper case, so '<', '!' and '-' must match
      // exactly.
      if (want >= 'A' && want <= 'Z') got &= 0xDF;
      ok = got == want;
    }
    // Example: "<br>" fails the "<B" row because 'r' does not terminate a tag, then matches "<BR"
    // followed by '>'.
    if (ok && isTagTerminating(static_cast<unsigned char>(input[s + sig.name.size()]))) return true;
  }
  return false;
}

const Signature kScriptable[] = {
    {lit("<?xml"), {}, true, "text/xml"},
    {lit("%PDF-"), {}, false, "application/pdf"},
};

const Signature kNonScriptable[] = {
    {lit("%!PS-Adobe-"), {}, false, "application/postscript"},
    {lit("\xFE\xFF\x00\x00"), lit("\xFF\xFF\x00\x00"), false, "text/plain"},
    {lit("\xFF\xFE\x00\x00"), lit("\xFF\xFF\x00\x00"), false, "text/plain"},
    {lit("\xEF\xBB\xBF\x00"), lit("\xFF\xFF\xFF\x00"), false, "text/plain"},
};

const Signature kImages[] = {
    {lit("\x00\x00\x01\x00"), {}, false, "image/x-icon"},
    {lit("\x00\x00\x02\x00"), {}, false, "image/x-icon"},
    {lit("BM"), {}, false, "image/bmp"},
    {lit("GIF87a"), {}, false, "image/gif"},
    {lit("GIF89a"), {}, false, "image/gif"},
    {lit("RIFF\x00\x00\x00\x00WEBPVP"), lit("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"), false,
     "image/webp"},
    {lit("\x89PNG\r\n\x1A\n"), {}, false, "image/png"},
    {lit("\xFF\xD8\xFF"), {}, false, "image/jpeg"},
};

const Signature kAudioVideo[] = {
    {lit("FORM\x00\x00\x00\x00" "AIFF"), lit("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"), false, "audio/aiff"},
    {lit("ID3"), {}, false, "audio/mpeg"},
    {lit("OggS\x00"), {}, false, "application/ogg"},
    {lit("MThd\x00\x00\x00\x06"), {}, false, "audio/midi"},
    {lit("RIFF\x00\x00\x00\x00" "AVI "), lit("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"), false, "video/avi"},
    {lit("RIFF\x00\x00\x00\x00WAVE"), lit("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"), false, "audio/wave"},
};

// The first row is built with an explicit length of 36 because it begins with zero bytes; its mask
// ignores all but the last two.
const Signature kFonts[] = {
    {Bytes("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0LP", 36),
     Bytes("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF", 36), false,
     "application/vnd.ms-fontobject"},
    {lit("\x00\x01\x00\x00"), {}, false, "font/ttf"},
    {lit("OTTO"), {}, false, "font/otf"},
    {lit("ttcf"), {}, false, "font/collection"},
    {lit("wOFF"), {}, false, "font/woff"},
    {lit("wOF2"), {}, false, "font/woff2"},
};

const Signature kArchives[] = {
    {lit("\x1F\x8B\x08"), {}, false, "application/x-gzip"},
    {lit("PK\x03\x04"), {}, false, "application/zip"},
    {lit("Rar!\x1A\x07\x00"), {}, false, "application/x-rar-compressed"},
};

uint32_t bigEndian32(Bytes s, size_t at) {
  return uint32_t(static_cast<unsigned char>(s[at])) << 24 | uint32_t(static_cast<unsigned char>(s[at + 1])) << 16 |
         uint32_t(static_cast<unsigned char>(s[at + 2])) << 8 | static_cast<unsigned char>(s[at + 3]);
}

// An ISO base media file whose "ftyp" box names an mp4 brand.
bool isMp4(Bytes s) {
  if (s.size() < 12) return false;
  uint32_t boxSize = bigEndian32(s, 0);
  // The box size from the first four bytes must be a multiple of 4 and fit in the data, so the
  // reads below stay inside it.
  if (s.size() < boxSize || boxSize % 4 != 0) return false;
  if (s.substr(4, 4) != "ftyp") return false;
  if (s.substr(8, 3) == "mp4") return true;
  // Brands are read every 4 bytes from offset 16 to the box end; offset 12 is skipped. A box size
  // of 24 checks offsets 16 and 20.
  for (size_t read = 16; read < boxSize; read += 4)
    if (s.substr(read, 3) == "mp4") return true;
  return false;
}

// Number of bytes of the EBML variable-size integer that begins at `index`.
size_t vintSize(Bytes s, size_t index) {
  unsigned mask = 128;
  size_t size = 1;
  // Counts the leading zero bits of the byte at index, plus one: 0x81 gives 1, 0x40 gives 2, 0x00
  // gives 8. The count is also capped by the input's size.
  while (size < 8 && size < s.size()) {
    if (static_cast<unsigned char>(s[index]) & mask) break;
    mask >>= 1;
    ++size;
  }
  return size;
}

// An EBML document whose DocType element (0x4282) says "webm" (zero padding allowed).
bool isWebm(Bytes s) {
  if (s.size() < 4 || s.substr(0, 4) != "\x1A\x45\xDF\xA3") return false;
  // The DocType ID is only looked for at offsets 4 to 37.
  for (size_t iter = 4; iter + 1 < s.size() && iter < 38; ++iter) {
    if (s[iter] != '\x42' || s[iter + 1] != '\x82') continue;
    iter += 2;
    if (iter >= s.size()) break;
    // Steps over the ID and its size field; if no name follows, the loop's increment resumes the
    // search from past that field.
    iter += vintSize(s, iter);
    if (iter + 4 >= s.size()) break;
    size_t p = iter;
    while (p < s.size() && s[p] == '\0') ++p;
    if (s.substr(p, 4) == "webm") return true;
  }
  return false;
}

}  // namespace

std::string sniffContentType(std::string_view data) {
  Bytes header = data.substr(0, kSniffLength);
  if (isHtml(header)) return "text/html";
  if (const char* t = matchTable(header, kScriptable, std::size(kScriptable))) return t;
  if (const char* t = matchTable(header, kNonScriptable, std::size(kNonScriptable))) return t;
  if (const char* t = matchTable(header, kImages, std::size(kImages))) return t;
  if (const char* t = matchTable(header, kAudioVideo, std::size(kAudioVideo))) return t;
  if (isMp4(header)) return "video/mp4";
  if (isWebm(header)) return "video/webm";
  if (const char* t = matchTable(header, kFonts, std::size(kFonts))) return t;
  if (const char* t = matchTable(header, kArchives, std::size(kArchives))) return t;
  for (char c : header)
    if (isBinaryDataByte(static_cast<unsigned char>(c))) return "application/octet-stream";
  return "text/plain";
}

}  // namespace platform::mime
