#include "cli/batch_resume.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/article_json.h"
#include "net/std_streams.h"

namespace cli {
namespace {

// Every line begins with its input: {"input":"...", and the string ends at the first
// quote not escaped by a backslash.
void notePage(std::string_view line, DonePages& done) {
  constexpr std::string_view kPrefix = "{\"input\":\"";
  if (line.substr(0, kPrefix.size()) != kPrefix) return;
  for (size_t i = kPrefix.size(); i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      ++done[std::string(line.substr(kPrefix.size() - 1, i - kPrefix.size() + 2))];
      return;
    }
  }
}

}  // namespace

std::string encodedInput(const std::string& input) {
  std::string out;
  appendJSONString(out, input);
  return out;
}

platform::Result<DonePages> pagesAlreadyDone(const std::string& path) {
  DonePages done;
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return done;
    return platform::Error("open " + path + ": " + net::errnoText(errno));
  }
  // Read in large pieces; only a line that spans two pieces is copied.
  std::string carry;
  std::string buf(size_t{1} << 20, '\0');
  off_t completeEnd = 0, offset = 0;
  for (;;) {
    const ssize_t got = read(fd, buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      close(fd);
      return platform::Error("read " + path + ": " + net::errnoText(err));
    }
    if (got == 0) break;
    std::string_view piece(buf.data(), static_cast<size_t>(got));
    size_t start = 0;
    for (size_t nl; (nl = piece.find('\n', start)) != std::string_view::npos; start = nl + 1) {
      if (!carry.empty()) {
        carry.append(piece.substr(start, nl - start));
        notePage(carry, done);
        carry.clear();
      } else {
        notePage(piece.substr(start, nl - start), done);
      }
      completeEnd = offset + static_cast<off_t>(nl) + 1;
    }
    // Only the line's head is needed to find its input: keep at most what that takes.
    if (carry.size() < 65536) carry.append(piece.substr(start, std::min<size_t>(piece.size() - start, 65536)));
    offset += got;
  }
  if (offset != completeEnd && ftruncate(fd, completeEnd) != 0) {
    const int err = errno;
    close(fd);
    return platform::Error("truncate " + path + ": " + net::errnoText(err));
  }
  close(fd);
  return done;
}

}  // namespace cli
