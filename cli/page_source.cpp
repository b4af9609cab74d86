#include "cli/page_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "app/config.h"
#include "app/http_client.h"
#include "app/limits.h"
#include "app/page_fetch.h"

namespace cli {
namespace {

// The system's reason in lower case, as the first program writes system errors.
std::string reason(int err) {
  std::string s = std::strerror(err);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

bool isPageURL(const std::string& input) {
  return strncasecmp(input.c_str(), "http://", 7) == 0 || strncasecmp(input.c_str(), "https://", 8) == 0;
}

platform::Result<std::string> readPageFile(const std::string& path) {
  const bool stdinPath = path == "-";
  const int fd = stdinPath ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platform::Error("open " + path + ": " + reason(errno));
  const std::string name = stdinPath ? "/dev/stdin" : path;
  std::string out;
  // Straight into the result, in pieces that double, and never more than the budget + 1.
  size_t piece = 65536;
  platform::Status st;
  for (;;) {
    const size_t want = std::min<size_t>(piece, app::kPageLimit + 1 - out.size());
    const size_t held = out.size();
    out.resize(held + want);
    const ssize_t got = read(fd, out.data() + held, want);
    if (got < 0 && errno == EINTR) {
      out.resize(held);
      continue;
    }
    if (got < 0) {
      st = platform::Error("read " + name + ": " + reason(errno));
      out.resize(held);
      break;
    }
    out.resize(held + static_cast<size_t>(got));
    if (got == 0) break;
    if (out.size() > static_cast<size_t>(app::kPageLimit)) {
      st = platform::wrap("read " + name, app::sizeExceeds(app::kPageLimit));
      break;
    }
    if (static_cast<size_t>(got) == want) piece *= 2;
  }
  if (!stdinPath) close(fd);
  if (!st.ok()) return st.error();
  return out;
}

platform::Result<SourcePage> fetchPageAt(const std::string& url, const platform::Deadline& deadline) {
  app::InputConfig cfg;
  auto client = app::newClient(cfg, url);
  if (!client.ok()) return client.error();
  auto fetched = app::fetchPage(deadline, url, cfg, **client);
  (*client)->closeIdleConnections();
  if (!fetched.ok()) return fetched.error();
  return SourcePage{std::move(fetched->body), std::move(fetched->finalURL)};
}

}  // namespace cli
