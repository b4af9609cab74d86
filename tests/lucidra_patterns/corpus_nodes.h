// Every node of every corpus page, for the tests that hold a hand-written matcher against
// the pattern it stands for on real texts and attribute values.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/html/parser.h"

namespace lucidra::patterns {

// Calls visit(node) for every node of every page; false when there is no corpus.
template <class Visit>
bool forEachCorpusNode(Visit visit) {
  const std::filesystem::path dir = QAE_CORPUS_DIR;
  if (!std::filesystem::is_directory(dir)) return false;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const platform::html::Document doc = platform::html::parseDocument(text.str());
    for (const platform::html::Node* n = doc.root; n; n = platform::html::nextInTree(n, doc.root)) visit(n);
  }
  return true;
}

}  // namespace lucidra::patterns
