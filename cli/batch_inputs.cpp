/*
 * Turns the batch's INPUT arguments into one ordered page list. An argument that is a directory
 * contributes its matching regular files in sorted order; any other argument, or standard input
 * for "-", is read line by line as a list of pages.
 */
#include "cli/batch_inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/std_streams.h"

namespace cli {
namespace {

bool htmlName(const std::string& name) {
  auto endsWith = [&](const char* ext) {
    const size_t n = std::strlen(ext);
    // The name must be longer than the extension and matches case-insensitively, so "A.HTM" counts
    // while a bare ".html" does not.
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, ext) == 0;
  };
  return name[0] != '.' && (endsWith(".html") || endsWith(".htm"));
}

platform::Status readDirectory(const std::string& dir, std::vector<PageInput>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return platform::Error("open " + dir + ": " + net::errnoText(errno));
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (!htmlName(name)) continue;
    std::string path = dir + (dir.back() == '/' ? "" : "/") + name;
    struct stat st{};
    // stat follows symbolic links, so a link to a regular file is taken; an entry that stat fails
    // on is dropped without an error.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(std::move(path));
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (auto& n : names) out.push_back(PageInput{std::move(n), ""});
  return {};
}

void addListLine(std::string line, std::vector<PageInput>& out) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.find_first_not_of(" \t") == std::string::npos) return;
  PageInput p;
  // Only the first tab splits the line: any later tab stays part of the URL.
  const size_t tab = line.find('\t');
  if (tab == std::string::npos) {
    p.input = std::move(line);
  } else {
    p.input = line.substr(0, tab);
    p.url = line.substr(tab + 1);
  }
  out.push_back(std::move(p));
}

platform::Status readList(const std::string& name, std::vector<PageInput>& out) {
  FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  if (!f) return platform::Error("open " + name + ": " + net::errnoText(errno));
  char* buf = nullptr;
  size_t cap = 0;
  ssize_t n;
  while ((n = getline(&buf, &cap, f)) >= 0) {
    std::string line(buf, static_cast<size_t>(n));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    addListLine(std::move(line), out);
  }
  const bool failed = std::ferror(f);
  // errno is saved here because free and fclose can change it.
  const int err = errno;
  std::free(buf);
  if (f != stdin) std::fclose(f);
  if (failed) return platform::Error("read " + name + ": " + net::errnoText(err));
  return {};
}

}  // namespace

platform::Result<std::vector<PageInput>> readInputs(const std::vector<std::string>& args) {
  std::vector<PageInput> out;
  for (const auto& arg : args) {
    struct stat st{};
    // "-" is never taken as a directory, and a path that stat cannot read falls through to
    // readList, whose open reports the error.
    const bool dir = arg != "-" && stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    platform::Status s = dir ? readDirectory(arg, out) : readList(arg, out);
    if (!s.ok()) return s.error();
  }
  return out;
}

}  // namespace cli
