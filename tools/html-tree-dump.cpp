// html-tree-dump: reads HTML bytes on standard input, parses them as UTF-8 and prints the
// document tree in the html5lib tree-construction test format.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/html/parser.h"
#include "platform/html/tree_dump.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  platform::html::Document doc = platform::html::parseDocument(input);
  const std::string dump = platform::html::dumpTree(doc.root);
  std::fwrite(dump.data(), 1, dump.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
