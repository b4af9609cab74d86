#include "cli/batch_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <optional>

#include "cli/article_json.h"
#include "cli/batch_protocol.h"
#include "net/std_streams.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// Lines held for reordering, per worker: a slow page lets the others run this far ahead.
constexpr size_t kWindowPerJob = 64;
// Buffers of written lines kept for the next ones (more would only hold memory).
constexpr size_t kSpareBuffers = 16;
// Lines written with one writev.
constexpr size_t kLinesPerWrite = 64;
// Pages sent to a worker ahead of its answers: the next one waits in its request pipe, so
// it goes on without waiting for the parent to read the last line and send another.
constexpr size_t kPagesPerWorker = 2;
// How long an idle worker may take to exit once its request pipe is closed; one that
// takes longer is killed.
constexpr int kExitGraceMs = 5000;

// The pages sent to a worker and not answered yet, in the order it takes them: the first
// is the one it works on.
class PagesInFlight {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  size_t front() const { return pages_[0]; }
  size_t operator[](size_t i) const { return pages_[i]; }
  void push(size_t page) { pages_[count_++] = page; }
  void pop() {
    for (size_t i = 1; i < count_; ++i) pages_[i - 1] = pages_[i];
    --count_;
  }

 private:
  size_t pages_[kPagesPerWorker] = {};
  size_t count_ = 0;
};

struct Worker {
  pid_t pid = -1;
  int requests = -1;   // parent's write end
  int responses = -1;  // parent's read end
  PagesInFlight pages;
  Clock::time_point killAt{};  // for the page it works on
};

struct Slot {
  bool ready = false;
  bool failed = false;
  std::string line;
};

std::string deathCause(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = strsignal(sig);
    return "worker died: killed by signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : "");
  }
  return "worker died: exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

class Pool {
 public:
  Pool(const std::vector<PageInput>& pages, const std::vector<bool>& skip, int outFd, std::string outName,
       const PoolSettings& settings, Progress& progress)
      : pages_(pages), skip_(skip), outFd_(outFd), outName_(std::move(outName)), settings_(settings),
        progress_(progress), window_(std::max<size_t>(kWindowPerJob * settings.jobs, 256)), slots_(window_),
        workers_(settings.jobs) {}

  ~Pool() {
    for (Worker& w : workers_) stop(w, true);
  }

  platform::Status run();

 private:
  bool start(Worker& w);
  void stop(Worker& w, bool kill);
  void release(Worker& w);
  void replace(Worker& w, const std::string& cause);
  void requeueWaiting(const PagesInFlight& pages, size_t from);
  bool dispatch(Worker& w, size_t page);
  void receive(Worker& w);
  void killOverdue();
  void startClock(Worker& w);
  void finishPage(size_t page, std::string line, bool failed);
  platform::Status flush();
  int pollTimeoutMs() const;
  size_t nextToDispatch();

  const std::vector<PageInput>& pages_;
  const std::vector<bool>& skip_;
  int outFd_;
  std::string outName_;
  const PoolSettings& settings_;
  Progress& progress_;
  const size_t window_;
  std::vector<Slot> slots_;  // page i in slots_[i % window_], for nextWrite_ <= i < nextWrite_ + window_
  std::vector<Worker> workers_;
  std::vector<std::string> spare_;  // buffers of written lines, for the next ones
  size_t nextWrite_ = 0;
  size_t nextDispatch_ = 0;
  // Pages that waited behind one whose worker died or was killed: sent again first.
  std::deque<size_t> again_;
};

bool Pool::start(Worker& w) {
  int req[2], resp[2];
  if (pipe2(req, O_CLOEXEC) != 0) return false;
  if (pipe2(resp, O_CLOEXEC) != 0) {
    close(req[0]);
    close(req[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {req[0], req[1], resp[0], resp[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    // The worker keeps its own two ends and nothing of the parent's: another worker's
    // request pipe held open here would never let that worker see its end.
    for (const Worker& other : workers_) {
      if (other.requests >= 0) close(other.requests);
      if (other.responses >= 0) close(other.responses);
    }
    close(req[1]);
    close(resp[0]);
    if (outFd_ != STDOUT_FILENO) close(outFd_);
    // Standard input is the parent's (the list, perhaps): a page listed as "-" reads nothing.
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull > STDIN_FILENO) {
      dup2(devNull, STDIN_FILENO);
      close(devNull);
    }
    runWorker(req[0], resp[1], settings_.worker);
  }
  close(req[0]);
  close(resp[1]);
  w.pid = pid;
  w.requests = req[1];
  w.responses = resp[0];
  w.pages = PagesInFlight{};
  return true;
}

void Pool::stop(Worker& w, bool kill) {
  if (w.pid < 0) return;
  if (w.requests >= 0) close(w.requests);
  if (kill) ::kill(w.pid, SIGKILL);
  int status = 0;
  while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (w.responses >= 0) close(w.responses);
  w = Worker{};
}

// A normal end: the worker sees its request pipe close and exits by itself (a profiler
// or a coverage tool in it gets to write its data); one still there after the grace
// period is killed.
void Pool::release(Worker& w) {
  if (w.pid < 0) return;
  if (w.requests >= 0) close(w.requests);
  w.requests = -1;
  const auto until = Clock::now() + std::chrono::milliseconds(kExitGraceMs);
  bool gone = false;
  while (!gone) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    pollfd fd{w.responses, POLLIN, 0};
    const int n = poll(&fd, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Its end of the pipe closes when it exits: end of file means it has gone.
    char drain[256];
    const ssize_t got = read(w.responses, drain, sizeof drain);
    gone = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
  }
  stop(w, !gone);
}

// The worker has gone (or was killed): the page it worked on, if any, gets `cause` as its
// error, the pages waiting behind it go to the next free workers, and a fresh worker
// takes its place.
void Pool::replace(Worker& w, const std::string& cause) {
  const PagesInFlight inFlight = w.pages;
  std::optional<size_t> page;
  if (!inFlight.empty()) page = inFlight.front();
  requeueWaiting(inFlight, 1);
  if (w.requests >= 0) close(w.requests);
  w.requests = -1;
  int status = 0;
  while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (w.responses >= 0) close(w.responses);
  w = Worker{};
  if (page) {
    std::string line;
    appendErrorLine(line, pages_[*page].input, cause.empty() ? deathCause(status) : cause);
    finishPage(*page, std::move(line), true);
  }
  start(w);
}

// The pages of `pages` from `from` on go back to the front of the queue, in their order.
void Pool::requeueWaiting(const PagesInFlight& pages, size_t from) {
  for (size_t i = pages.size(); i-- > from;) again_.push_front(pages[i]);
}

bool Pool::dispatch(Worker& w, size_t page) {
  const PageInput& p = pages_[page];
  std::string body = p.input + p.url;
  RequestHeader h{page, static_cast<uint32_t>(p.input.size()), static_cast<uint32_t>(p.url.size())};
  if (!writeFull(w.requests, &h, sizeof h, body.data(), body.size())) return false;
  w.pages.push(page);
  if (w.pages.size() == 1) startClock(w);
  return true;
}

// The page the worker works on has its deadline (and the margin) from now.
void Pool::startClock(Worker& w) {
  const auto allowed = std::chrono::duration<double>(settings_.worker.timeoutSeconds + settings_.killMarginSeconds);
  w.killAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(allowed);
}

void Pool::receive(Worker& w) {
  ResponseHeader h{};
  if (readFull(w.responses, &h, sizeof h) && !w.pages.empty() && h.index == w.pages.front()) {
    // Straight into the page's slot, in a buffer a written line left behind.
    Slot& s = slots_[h.index % window_];
    if (!spare_.empty()) {
      s.line = std::move(spare_.back());
      spare_.pop_back();
    }
    s.line.resize(h.lineSize);
    if (readFull(w.responses, s.line.data(), h.lineSize)) {
      w.pages.pop();
      s.ready = true;
      s.failed = h.flags & kPageFailed;
      if (h.flags & kWorkerLeaves) {
        // It exits without reading what waits in its pipe: those pages are no fault of it.
        requeueWaiting(w.pages, 0);
        w.pages = PagesInFlight{};
        replace(w, "");
        return;
      }
      // The next page was waiting in the pipe: the worker has begun it.
      if (!w.pages.empty()) startClock(w);
      return;
    }
  }
  // Cut short: the worker died, on its page or between pages.
  replace(w, "");
}

void Pool::killOverdue() {
  const auto now = Clock::now();
  for (Worker& w : workers_) {
    if (w.pid < 0 || w.pages.empty() || now < w.killAt) continue;
    ::kill(w.pid, SIGKILL);
    replace(w, "context deadline exceeded");
  }
}

void Pool::finishPage(size_t page, std::string line, bool failed) {
  Slot& s = slots_[page % window_];
  s.ready = true;
  s.failed = failed;
  s.line = std::move(line);
}

// Writes the lines that are next in input order, several per writev.
platform::Status Pool::flush() {
  for (;;) {
    while (nextWrite_ < pages_.size() && skip_[nextWrite_]) ++nextWrite_;
    iovec iov[kLinesPerWrite];
    size_t n = 0, page = nextWrite_;
    for (; page < pages_.size() && n < kLinesPerWrite; ++page) {
      if (skip_[page]) continue;
      Slot& s = slots_[page % window_];
      if (!s.ready) break;
      iov[n++] = iovec{s.line.data(), s.line.size()};
    }
    if (n == 0) return {};
    for (size_t first = 0; first < n;) {
      const ssize_t put = writev(outFd_, iov + first, static_cast<int>(std::min<size_t>(n - first, IOV_MAX)));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        return platform::Error("write " + outName_ + ": " + net::errnoText(errno));
      }
      size_t left = static_cast<size_t>(put);
      while (first < n && left >= iov[first].iov_len) left -= iov[first++].iov_len;
      if (first < n) {
        iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
        iov[first].iov_len -= left;
      }
    }
    for (; nextWrite_ < page; ++nextWrite_) {
      if (skip_[nextWrite_]) continue;
      Slot& s = slots_[nextWrite_ % window_];
      progress_.pageDone(s.failed);
      s.ready = false;
      // A few usual buffers are kept for the lines to come; a huge one is not.
      if (spare_.size() < kSpareBuffers && s.line.capacity() <= (size_t{1} << 20)) spare_.push_back(std::move(s.line));
      std::string().swap(s.line);
    }
  }
}

size_t Pool::nextToDispatch() {
  if (!again_.empty()) return again_.front();
  while (nextDispatch_ < pages_.size() && skip_[nextDispatch_]) ++nextDispatch_;
  return nextDispatch_;
}

int Pool::pollTimeoutMs() const {
  auto wait = std::chrono::milliseconds(1000);
  if (progress_.enabled())
    wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(progress_.untilNextDraw()));
  const auto now = Clock::now();
  for (const Worker& w : workers_)
    if (!w.pages.empty()) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(w.killAt - now, Clock::duration::zero())));
  return static_cast<int>(wait.count());
}

platform::Status Pool::run() {
  for (Worker& w : workers_)
    if (!start(w)) return platform::Error(std::string("starting a worker: ") + std::strerror(errno));
  std::vector<pollfd> fds(workers_.size());
  for (;;) {
    if (auto st = flush(); !st.ok()) return st;
    // Feed the workers, as far as the window lets the input run ahead of the output: an idle
    // worker first of all, then one more page each to wait in its pipe.
    for (size_t round = 0; round < kPagesPerWorker; ++round) {
      for (Worker& w : workers_) {
        if (w.pid < 0 && !start(w)) return platform::Error(std::string("starting a worker: ") + std::strerror(errno));
        if (w.pages.size() > round) continue;
        const bool sentAgain = !again_.empty();
        const size_t page = nextToDispatch();
        if (page >= pages_.size() || page >= nextWrite_ + window_) break;
        if (!dispatch(w, page)) {
          replace(w, "");
          continue;
        }
        if (sentAgain) again_.pop_front();
        else ++nextDispatch_;
      }
    }
    bool busy = false;
    for (size_t i = 0; i < workers_.size(); ++i) {
      fds[i] = pollfd{workers_[i].responses, POLLIN, 0};
      busy = busy || !workers_[i].pages.empty();
    }
    if (!busy && again_.empty() && nextToDispatch() >= pages_.size()) break;
    const int ready = poll(fds.data(), fds.size(), pollTimeoutMs());
    if (ready < 0 && errno != EINTR) return platform::Error(std::string("poll: ") + std::strerror(errno));
    for (size_t i = 0; ready > 0 && i < workers_.size(); ++i)
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) receive(workers_[i]);
    killOverdue();
    progress_.draw();
  }
  auto st = flush();
  for (Worker& w : workers_) release(w);
  return st;
}

}  // namespace

platform::Status runPages(const std::vector<PageInput>& pages, const std::vector<bool>& skip, int outFd,
                          const std::string& outName, const PoolSettings& settings, Progress& progress) {
  Pool pool(pages, skip, outFd, outName, settings, progress);
  return pool.run();
}

}  // namespace cli
