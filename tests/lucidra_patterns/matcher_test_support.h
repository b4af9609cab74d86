// What the tests that hold a hand-written matcher against the pattern it stands for share:
// a code point's bytes, and every node of every corpus page (real texts and attribute values).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/text/utf8.h"
#include "platform/html/parser.h"
#include "tests/support/external_data.h"

namespace lucidra::patterns {

// The UTF-8 bytes of c, surrogates and values past U+10FFFF too.
inline std::string utf8(char32_t c) {
  std::string s;
  platform::text::appendRune(s, c);
  return s;
}

// A text as a test failure prints it (bytes escaped).
inline std::string shown(std::string_view s) { return ::testing::PrintToString(std::string(s)); }

// Calls visit(node) for every node of every page (the caller has required the corpus with
// QAE_REQUIRE_EXTERNAL_DIR(::qae_test::corpusDir())).
template <class Visit>
void forEachCorpusNode(Visit visit) {
  const std::filesystem::path dir = ::qae_test::corpusDir();
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const platform::html::Document doc = platform::html::parseDocument(text.str());
    for (const platform::html::Node* n = doc.root; n; n = platform::html::nextInTree(n, doc.root)) visit(n);
  }
}

}  // namespace lucidra::patterns
