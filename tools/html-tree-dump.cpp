// html-tree-dump: parses HTML bytes as UTF-8 and prints the document tree in the html5lib
// tree-construction test format.
//   html-tree-dump < page.html            dump of standard input on standard output
//   html-tree-dump --fragment CONTEXT     standard input parsed as the contents of CONTEXT,
//                                         written as in the test files ("td", "svg path",
//                                         "math mi"); the fragment's nodes are dumped
//   html-tree-dump -o DIR FILE...         DIR/<file name>.dump for each file (one process
//                                         for many inputs: the differential test uses it)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

#include "platform/html/parser.h"
#include "platform/html/tree_dump.h"

namespace {

std::string dumpOf(const std::string& html) {
  platform::html::Document doc = platform::html::parseDocument(html);
  return platform::html::dumpTree(doc.root);
}

// "svg path" -> (SVG, "path"); "td" -> (HTML, "td").
std::pair<platform::html::Namespace, std::string> parseContext(const std::string& context) {
  using platform::html::Namespace;
  if (context.starts_with("svg ")) return {Namespace::SVG, context.substr(4)};
  if (context.starts_with("math ")) return {Namespace::MathML, context.substr(5)};
  return {Namespace::HTML, context};
}

std::string fragmentDumpOf(const std::string& html, const std::string& context) {
  const auto [ns, name] = parseContext(context);
  platform::html::Fragment f = platform::html::parseFragment(html, name, ns);
  return platform::html::dumpChildren(f.root);
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

int dumpFiles(const std::string& dir, int argc, char** argv) {
  int status = 0;
  std::string html;
  for (int i = 0; i < argc; ++i) {
    const std::string path = argv[i];
    if (!readFile(path, html)) {
      std::fprintf(stderr, "html-tree-dump: cannot read %s\n", path.c_str());
      status = 1;
      continue;
    }
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::ofstream out(dir + "/" + base + ".dump", std::ios::binary);
    out << dumpOf(html);
    if (!out) {
      std::fprintf(stderr, "html-tree-dump: cannot write the dump of %s\n", path.c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "-o") == 0) return dumpFiles(argv[2], argc - 3, argv + 3);
  const bool fragment = argc == 3 && std::strcmp(argv[1], "--fragment") == 0;
  if (argc != 1 && !fragment) {
    std::fprintf(stderr,
                 "usage: html-tree-dump < page.html\n       html-tree-dump --fragment CONTEXT < snippet.html\n"
                 "       html-tree-dump -o DIR FILE...\n");
    return 2;
  }
  std::ios::sync_with_stdio(false);
  const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const std::string dump = fragment ? fragmentDumpOf(input, argv[2]) : dumpOf(input);
  std::fwrite(dump.data(), 1, dump.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
