#include "cli/page_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "net/http_client.h"
#include "net/input_config.h"
#include "net/limits.h"
#include "net/page_fetch.h"
#include "net/std_streams.h"

namespace cli {
bool isPageURL(const std::string& input) {
  return strncasecmp(input.c_str(), "http://", 7) == 0 || strncasecmp(input.c_str(), "https://", 8) == 0;
}

namespace {

// The first read's size: a regular file's whole size and one byte more (within the budget),
// anything else 64 KiB.
size_t firstPiece(int fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    return static_cast<size_t>(std::min<int64_t>(st.st_size, net::kPageLimit)) + 1;
  return 65536;
}

}  // namespace

platform::Result<std::string> readPageFile(const std::string& path) {
  const bool stdinPath = path == "-";
  const int fd = stdinPath ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platform::Error("open " + path + ": " + net::errnoText(errno));
  const std::string name = stdinPath ? "/dev/stdin" : path;
  std::string out;
  // Straight into the result, never more than the budget + 1. A regular file is read in one
  // piece of its size (and one byte more, to meet its end); otherwise a piece that fills
  // makes the next twice as large, and one that does not leaves the rest of its room for
  // the next read, so the string is grown (zeroed, and moved) as seldom as possible.
  size_t piece = firstPiece(fd);
  platform::Status st;
  for (;;) {
    const size_t want = std::min<size_t>(piece, net::kPageLimit + 1 - out.size());
    const size_t held = out.size();
    out.resize(held + want);
    const ssize_t got = read(fd, out.data() + held, want);
    if (got < 0 && errno == EINTR) {
      out.resize(held);
      continue;
    }
    if (got < 0) {
      st = platform::Error("read " + name + ": " + net::errnoText(errno));
      out.resize(held);
      break;
    }
    out.resize(held + static_cast<size_t>(got));
    if (got == 0) break;
    if (out.size() > static_cast<size_t>(net::kPageLimit)) {
      st = platform::wrap("read " + name, net::sizeExceeds(net::kPageLimit));
      break;
    }
    piece = static_cast<size_t>(got) == want ? want * 2 : want - static_cast<size_t>(got);
  }
  if (!stdinPath) close(fd);
  if (!st.ok()) return st.error();
  return out;
}

platform::Result<SourcePage> fetchPageAt(const std::string& url, const platform::Deadline& deadline) {
  net::InputConfig cfg;
  auto client = net::newClient(cfg, url);
  if (!client.ok()) return client.error();
  auto fetched = net::fetchPage(deadline, url, cfg, **client);
  (*client)->closeIdleConnections();
  if (!fetched.ok()) return fetched.error();
  return SourcePage{std::move(fetched->body), std::move(fetched->finalURL)};
}

}  // namespace cli
