// The public conformance suite of HTML parsers (html5lib-tests, tree construction), read
// straight from the shared checkout: every case must give the expected tree, fragment
// cases included. The parser always runs with scripting on, so "#script-off" cases are
// skipped and counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/html/parser.h"
#include "platform/html/tree_dump.h"

namespace fs = std::filesystem;
using namespace platform::html;

namespace {

const fs::path kSuiteDir = fs::path(QAE_SOURCE_DIR) / ".." / "shared" / "html5lib-tests" / "tree-construction";

struct DatCase {
  std::string file;
  size_t line = 0;  // of "#data"
  std::string data;
  std::string fragmentContext;  // empty for a whole document
  bool scriptOff = false;
  std::string expected;  // the "#document" lines, each ending in a newline
};

std::vector<std::string> linesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Lines [from, to) joined by newlines.
std::string joined(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    if (i > from) out += '\n';
    out += lines[i];
  }
  return out;
}

bool isSectionName(const std::string& l) {
  return l == "#errors" || l == "#new-errors" || l == "#document-fragment" || l == "#script-off" ||
         l == "#script-on" || l == "#document";
}

// The .dat format: each case starts with "#data"; sections are "#name" lines. The
// "#document" section runs to the next "#data" and ends with one blank separator line;
// text nodes inside it may span lines, blank ones included.
std::vector<DatCase> casesOf(const fs::path& path) {
  const std::vector<std::string> lines = linesOf(path);
  std::vector<DatCase> cases;
  size_t i = 0;
  while (i < lines.size()) {
    if (lines[i] != "#data") {
      ++i;
      continue;
    }
    DatCase c;
    c.file = path.filename().string();
    c.line = i + 1;
    size_t end = i + 1;
    while (end < lines.size() && lines[end] != "#data") ++end;
    size_t s = i;
    while (s < end) {
      size_t next = s + 1;
      while (next < end && !isSectionName(lines[next])) ++next;
      const std::string& name = lines[s];
      if (name == "#data") {
        c.data = joined(lines, s + 1, next);
      } else if (name == "#document-fragment") {
        c.fragmentContext = s + 1 < next ? lines[s + 1] : "";
      } else if (name == "#script-off") {
        c.scriptOff = true;
      } else if (name == "#document") {
        size_t last = next;
        if (last > s + 1 && lines[last - 1].empty()) --last;  // the separator before the next case
        c.expected = joined(lines, s + 1, last) + "\n";
      }
      s = next;
    }
    cases.push_back(std::move(c));
    i = end;
  }
  return cases;
}

std::string actualDump(const DatCase& c) {
  if (c.fragmentContext.empty()) return dumpTree(parseDocument(c.data).root);
  Namespace ns = Namespace::HTML;
  std::string name = c.fragmentContext;
  if (name.starts_with("svg ")) ns = Namespace::SVG, name = name.substr(4);
  else if (name.starts_with("math ")) ns = Namespace::MathML, name = name.substr(5);
  Fragment f = parseFragment(c.data, name, ns);
  return dumpChildren(f.root);
}

TEST(Html5libTreeConstruction, EveryCaseButScriptOffPasses) {
  if (!fs::is_directory(kSuiteDir)) {
    const char* skip = std::getenv("QAE_SKIP_EXTERNAL_DATA");
    if (skip && std::string(skip) == "1") GTEST_SKIP() << "html5lib-tests not found at " << kSuiteDir.string();
    FAIL() << "the html5lib-tests folder is missing: " << kSuiteDir.string()
           << " (set QAE_SKIP_EXTERNAL_DATA=1 to skip the tests that need it)";
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kSuiteDir))
    if (entry.path().extension() == ".dat") files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  size_t documents = 0, fragments = 0, skipped = 0, failed = 0;
  for (const fs::path& file : files) {
    for (const DatCase& c : casesOf(file)) {
      if (c.scriptOff) {
        ++skipped;
        continue;
      }
      ++(c.fragmentContext.empty() ? documents : fragments);
      const std::string actual = actualDump(c);
      if (actual == c.expected) continue;
      ++failed;
      ADD_FAILURE() << c.file << ":" << c.line
                    << (c.fragmentContext.empty() ? "" : " (fragment of " + c.fragmentContext + ")") << "\n#data\n"
                    << c.data << "\n#expected\n"
                    << c.expected << "#actual\n"
                    << actual;
    }
  }
  std::cout << "html5lib tree construction: " << documents << " documents, " << fragments << " fragments, "
            << failed << " failed; " << skipped << " #script-off cases skipped\n";
  // The suite was read: a wrong path or format must not pass as an empty run.
  EXPECT_GT(documents, 1000u);
  EXPECT_GT(fragments, 100u);
}

}  // namespace
