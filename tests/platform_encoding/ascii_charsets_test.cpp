// The engine skips charset detection for pages of ASCII bytes, control bytes included but
// for NUL, 0x1A..0x1C and DEL (lucidra/parser_parse.cpp). That is only sound while such
// input decodes to itself in every charset the detector can name for it; this suite holds
// that assumption to ICU's list of detectable charsets.
#include <gtest/gtest.h>
#include <unicode/ucsdet.h>

#include <memory>
#include <string>

#include "platform/encoding/detect.h"
#include "platform/encoding/encoding.h"

namespace {
using namespace platform::encoding;

// Every ASCII byte but NUL (UTF-16 and UTF-32 take it), ESC (ISO-2022 takes it) and the
// three bytes ICU's Shift_JIS converter exchanges (0x1A, 0x1C, 0x7F).
std::string plainASCII() {
  std::string s;
  for (int c = 0x01; c <= 0x7E; ++c)
    if (c < 0x1A || c > 0x1C) s += static_cast<char>(c);
  return s;
}

TEST(PlainASCII, DecodesToItselfInEveryDetectableCharset) {
  const std::string ascii = plainASCII();
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector*)> det(ucsdet_open(&err), ucsdet_close);
  ASSERT_TRUE(U_SUCCESS(err));
  UEnumeration* names = ucsdet_getAllDetectableCharsets(det.get(), &err);
  ASSERT_TRUE(U_SUCCESS(err));
  int checked = 0;
  while (const char* name = uenum_next(names, nullptr, &err)) {
    std::string n = name;
    // Not ASCII-compatible, and never named for this input: UTF-16 and UTF-32 need NUL
    // bytes or a byte order mark, ISO-2022 needs ESC (the test below checks the detector).
    if (n.rfind("UTF-16", 0) == 0 || n.rfind("UTF-32", 0) == 0 || n.rfind("ISO-2022", 0) == 0) continue;
    std::string_view encoding = lookup(n);
    if (encoding.empty()) encoding = "UTF-8";  // the engine's fallback for other names
    auto text = decode(ascii, encoding);
    ASSERT_TRUE(text.ok()) << n;
    EXPECT_EQ(*text, ascii) << n << " as " << encoding;
    ++checked;
  }
  uenum_close(names);
  EXPECT_GT(checked, 20);
}

TEST(PlainASCII, DetectorNamesAnASCIICompatibleCharset) {
  const std::string samples[] = {
      plainASCII(),
      // Shift-out and shift-in, which ISO-2022 decoders do not pass through.
      "<html><body><p>Text \x0Ewith shifts\x0F and a \x10 control.</p></body></html>",
      "<!DOCTYPE html><html><head><title>A</title></head><body><p>Plain text, nothing else.</p></body></html>",
      "x",
      std::string(20000, '~'),
  };
  for (const auto& s : samples) {
    auto name = detectCharset(s);
    ASSERT_TRUE(name.ok()) << s.substr(0, 40);
    EXPECT_NE(name->rfind("UTF-16", 0), 0u) << *name;
    EXPECT_NE(name->rfind("UTF-32", 0), 0u) << *name;
    EXPECT_NE(name->rfind("ISO-2022", 0), 0u) << *name;
  }
}

}  // namespace
