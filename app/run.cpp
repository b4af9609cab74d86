#include "app/run.h"

#include <unistd.h>

#include <csignal>
#include <chrono>
#include <memory>
#include <new>
#include <sstream>

#include "app/config.h"
#include "app/flags.h"
#include "app/render_article.h"
#include "lucidra/parser.h"
#include "net/embed_images.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "net/std_streams.h"
#include "net/working_memory.h"
#include "platform/base/deadline.h"
#include "platform/url/url.h"

namespace app {
namespace {

constexpr auto kRunTime = std::chrono::seconds(25);

platform::Error usageError() { return platform::Error("usage: quillory-article-extractor [options] <url>"); }

// An absolute http or https URL with a host name (the scheme may be written in any case).
platform::Result<platform::url::URL> parsePageURL(const std::string& arg) {
  platform::Error invalid("invalid URL: expected an absolute HTTP or HTTPS URL");
  auto u = platform::url::parse(arg);
  if (!u.ok() || u->hostname().empty() || (u->scheme != "http" && u->scheme != "https")) return invalid;
  return std::move(u).value();
}

// Closes the client's idle connections on every way out of the run.
class IdleConnectionsCloser {
 public:
  explicit IdleConnectionsCloser(net::HttpClient& c) : client_(c) {}
  ~IdleConnectionsCloser() { client_.closeIdleConnections(); }
  IdleConnectionsCloser(const IdleConnectionsCloser&) = delete;
  IdleConnectionsCloser& operator=(const IdleConnectionsCloser&) = delete;

 private:
  net::HttpClient& client_;
};

struct Page {
  std::string bytes;
  platform::url::URL url;
};

// The supplied HTML with the argument URL, or the fetched page with its final URL.
platform::Result<Page> obtainPage(const platform::Deadline& deadline, const std::string& arg,
                                  const platform::url::URL& argURL, InputConfig& cfg, net::HttpClient& client) {
  if (!cfg.HTML.empty()) return Page{std::move(cfg.HTML), argURL};
  auto fetched = net::fetchPage(deadline, arg, cfg, client);
  if (!fetched.ok()) return fetched.error();
  Page page{std::move(fetched->body), argURL};
  if (auto final = platform::url::parse(fetched->finalURL); final.ok()) page.url = std::move(final).value();
  return page;
}

}  // namespace

platform::Status run(const std::vector<std::string>& args, std::istream& in, platform::Sink& out, platform::Sink& err) {
  auto opts = parseFlags(args, err);
  if (!opts.ok()) return opts.error();
  if (opts->positional.size() != 1) return usageError();
  const std::string& arg = opts->positional[0];
  auto argURL = parsePageURL(arg);
  if (!argURL.ok()) return argURL.error();

  auto cfg = readConfig(in);
  if (!cfg.ok()) return cfg.error();

  const platform::Deadline deadline = platform::Deadline::after(kRunTime);
  auto client = net::newClient(*cfg, arg);
  if (!client.ok()) return client.error();
  IdleConnectionsCloser closer(**client);

  auto page = obtainPage(deadline, arg, *argURL, *cfg, **client);
  if (!page.ok()) return page.error();

  // The engine's working memory, mapped at once rather than a page fault at a time.
  net::reserveWorkingMemory(net::kReservePerPageByte * page->bytes.size());
  // The engine takes the page: a page that needs no decoding becomes the document's text.
  auto article = lucidra::FromReader(std::move(page->bytes), &page->url, deadline);
  if (!article.ok()) {
    // An extraction stopped by the deadline reports the deadline itself.
    if (article.error().is(platform::ErrorKind::DeadlineExceeded)) return article.error();
    return platform::wrap("extracting article", article.error());
  }

  bool plainText = opts->plainText;
  auto result = renderArticle(plainText, *article);
  if (!result.ok()) return result.error();

  if (opts->embedImages && !plainText) {
    auto embedded = net::embedImages(deadline, *result, **client, *cfg, arg);
    if (!embedded.ok()) return platform::wrap("embedding images", embedded.error());
    result = std::move(embedded).value();
  }

  // Extraction and rendering do not watch the deadline throughout; this test bounds them.
  if (deadline.passed()) return platform::deadlineExceeded();
  return out.write(*result);
}

int programMain(int argc, char** argv) {
  net::keepFreedMemoryForReuse();
  if (!net::useLargePagesForHeap()) net::reserveWorkingMemory(net::kStartReserve);
  // A reader that closed the pipe must give a write error, not a signal death.
  std::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  net::FdSink out(STDOUT_FILENO, "/dev/stdout");
  net::FdSink err(STDERR_FILENO, "/dev/stderr");

  // A console on standard input carries no configuration: reading it would wait for a
  // person to type.
  std::istringstream empty;
  net::FdInputBuf stdinBuf(STDIN_FILENO);
  std::istream stdinStream(&stdinBuf);
  std::istream& in = net::isCharacterDevice(STDIN_FILENO) ? static_cast<std::istream&>(empty) : stdinStream;

  platform::Status st;
  try {
    st = run(args, in, out, err);
  } catch (const std::bad_alloc&) {
    // The memory the caller allows the process ran out (a limit on its address space, say):
    // a failure like any other, reported on its one line, once unwinding has freed the run.
    st = platform::Error("out of memory");
  }
  if (st.ok()) return 0;
  if (st.error().is(platform::ErrorKind::Help)) return 0;
  err.write(st.error().message + "\n");
  return 1;
}

}  // namespace app
