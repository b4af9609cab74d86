// Extraction benchmark: per corpus page, the parse time and the extraction time after
// parsing (ParseAndMutate), side by side; then generated hostile pages at 1x, 2x and 4x of
// a base size, each run in a child process under the 25-second deadline, with its peak
// resident memory.
//
// Usage: extract_bench [--corpus DIR] [--runs N] [--base-mib M] [--skip-corpus] [--skip-hostile]
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lucidra/parser.h"
#include "platform/html/parser.h"
#include "platform/url/url.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall milliseconds since `t`; steady_clock never goes back, so the difference is never negative.
double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time of this thread: the machine is shared, so wall time says little about our work.
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  // Seconds and nanoseconds joined into milliseconds: 2 s and 500000 ns give 2000.5 ms.
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Binary mode keeps the bytes as they are on disk, with no line-ending translation.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What one parse-and-extract run reports: `ok` is whether ParseAndMutate succeeded, `hasNode` is
// whether that success carried an article node, and `error` is the message on failure.
struct Timing {
  double parseMs = 0;    // CPU
  double extractMs = 0;  // CPU
  double extractWallMs = 0;
  bool ok = false;
  bool hasNode = false;
  std::string error;
};

// Parses the page, then extracts from the parsed tree; both timed separately.
Timing parseAndExtract(const std::string& html, const std::string& pageURL, bool deadline) {
  Timing t;
  double cpu = cpuMs();
  platform::html::Document doc = platform::html::parseDocument(html);
  // The parse time covers parseDocument alone; URL parsing and parser setup fall outside both
  // timings.
  t.parseMs = cpuMs() - cpu;
  auto url = platform::url::parse(pageURL);
  lucidra::Parser p = lucidra::NewParser();
  // Only the generated and typical pages get the 25-second deadline; corpus runs pass false and
  // run to the end.
  if (deadline) p.options.Deadline = platform::Deadline::after(std::chrono::seconds(25));
  // Both clocks start right before ParseAndMutate, so CPU time and wall time cover the same call.
  auto start = Clock::now();
  cpu = cpuMs();
  // A page URL that fails to parse gives a null base URL instead of stopping the run.
  auto article = p.ParseAndMutate(doc, url.ok() ? &url.value() : nullptr);
  t.extractMs = cpuMs() - cpu;
  t.extractWallMs = msSince(start);
  t.ok = article.ok();
  // Success and an article node are kept apart, because a run can succeed with a null node.
  if (t.ok) t.hasNode = article->Node != nullptr;
  else t.error = article.error().message;
  return t;
}

// Takes its own copy to sort. With an even count it returns the upper of the two middle values, so
// {1,2,3,4} gives 3; an empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// ---- corpus ----

void corpus(const std::string& dir, int runs) {
  // Sorted so that the table lists pages in the same order on every run.
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".html") files.push_back(e.path());
  std::sort(files.begin(), files.end());

  struct Row {
    std::string name;
    size_t bytes;
    double parse, extract;
  };
  std::vector<Row> rows;
  for (const auto& f : files) {
    std::string html = readFile(f.string());
    std::string name = f.filename().string();
    // Drops the five-character .html suffix, which the filter above guarantees, then keeps the
    // text before the first "--". So site.example--story.html gives site.example, and a name
    // without "--" is kept whole because find returns npos.
    std::string site = name.substr(0, name.size() - 5);
    site = site.substr(0, site.find("--"));
    std::vector<double> parse, extract;
    for (int i = 0; i < runs; ++i) {
      Timing t = parseAndExtract(html, "https://" + site + "/", false);
      parse.push_back(t.parseMs);
      extract.push_back(t.extractMs);
    }
    // Each column is the median over `runs` repeats; with runs at 0, both medians are 0.
    rows.push_back({name, html.size(), median(parse), median(extract)});
  }

  std::vector<double> ratios, parses, extracts;
  for (const auto& r : rows) {
    // The parse time is floored at 1e-6 ms, so a page parsed in no measurable time does not divide
    // by zero.
    ratios.push_back(r.extract / std::max(r.parse, 1e-6));
    parses.push_back(r.parse);
    extracts.push_back(r.extract);
  }
  // max_element returns the first of equal rows, and end() when there are none, which the checks
  // below guard.
  auto worst = std::max_element(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.extract < b.extract; });
  auto worstRatio = std::max_element(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.extract / std::max(a.parse, 1e-6) < b.extract / std::max(b.parse, 1e-6);
  });
  std::printf("## corpus: %zu pages, median of %d runs each (CPU time)\n", rows.size(), runs);
  std::printf("median parse %.2f ms, median extraction %.2f ms, median extraction/parse ratio %.2f\n",
              median(parses), median(extracts), median(ratios));
  if (worst != rows.end())
    std::printf("worst extraction: %s (%zu bytes) parse %.2f ms, extraction %.2f ms\n", worst->name.c_str(),
                worst->bytes, worst->parse, worst->extract);
  if (worstRatio != rows.end())
    std::printf("worst ratio: %s parse %.2f ms, extraction %.2f ms (%.2fx)\n", worstRatio->name.c_str(),
                worstRatio->parse, worstRatio->extract, worstRatio->extract / std::max(worstRatio->parse, 1e-6));
  // A Markdown table, one row per page, in file-name order.
  std::printf("\n| page | bytes | parse ms | extract ms | ratio |\n|---|---:|---:|---:|---:|\n");
  for (const auto& r : rows)
    std::printf("| %s | %zu | %.2f | %.2f | %.2f |\n", r.name.c_str(), r.bytes, r.parse, r.extract,
                r.extract / std::max(r.parse, 1e-6));
}

// ---- generated pages ----

std::string nestedDivs(size_t bytes) {
  // Each level adds "<div>" and "</div>", 11 bytes together, so n levels fill about `bytes`: 2.5
  // MiB (2621440 bytes) gives 238312 levels, all wrapping one text node.
  size_t n = bytes / 11;
  std::string s = "<html><body>";
  s.reserve(bytes + 64);
  for (size_t i = 0; i < n; ++i) s += "<div>";
  s += "Some text, at the bottom of it all.";
  for (size_t i = 0; i < n; ++i) s += "</div>";
  return s + "</body></html>";
}

// Appends the 12-byte paragraph until the size reaches `bytes`, so the page overshoots by less
// than one paragraph plus the closing tags.
std::string siblingParagraphs(size_t bytes) {
  std::string s = "<html><body><div>";
  s.reserve(bytes + 64);
  while (s.size() < bytes) s += "<p>a, b.</p>";
  return s + "</div></body></html>";
}

// Each paragraph numbers its link and its text with `i`, so no two paragraphs are alike; the loop
// stops once the size reaches `bytes`.
std::string manyLinks(size_t bytes) {
  std::string s = "<html><body><div>";
  s.reserve(bytes + 128);
  for (size_t i = 0; s.size() < bytes; ++i)
    s += "<p>Read <a href=\"/articles/" + std::to_string(i) + "\">the linked story number " + std::to_string(i) +
         "</a>, and more words after the link so it reads as text.</p>";
  return s + "</div></body></html>";
}

std::string bigTable(size_t bytes) {
  // rows of 20 cells; the cell text is padded so that the page reaches the size.
  const size_t rows = 5000 * bytes / (10u << 20) + 1;
  const size_t cellBytes = bytes / (rows * 20);
  // Each cell gets bytes / (rows * 20) bytes, and the 9 bytes of <td></td> are taken off its text:
  // at 2.5 MiB that makes 104-byte cells holding 95 x's. Cells of 10 bytes or fewer get a single
  // x.
  const std::string cell = "<td>" + std::string(cellBytes > 10 ? cellBytes - 9 : 1, 'x') + "</td>";
  std::string s = "<html><body><table>";
  s.reserve(bytes + 64);
  for (size_t r = 0; r < rows; ++r) {
    s += "<tr>";
    for (int c = 0; c < 20; ++c) s += cell;
    s += "</tr>";
  }
  return s + "</table></body></html>";
}

// Plain fields and a fixed char array, so the child can send the struct through the pipe as raw
// bytes. The -1 timings remain when the child never reports.
struct ChildResult {
  double parseMs = -1, extractMs = -1, extractWallMs = -1;
  char outcome[96] = {0};
  long maxRssKiB = 0;
  int status = 0;
};

// Runs `work` in a child process; its timings come back through a pipe, its peak
// resident memory from wait4.
ChildResult inChild(const std::function<Timing()>& work) {
  int fds[2];
  // If no pipe can be made, the run is skipped and the default result is returned, with -1 timings
  // and an empty outcome.
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  // On the child side: close the read end, run the work, report once, and leave with _exit. _exit
  // skips exit handlers and stdio flushing, so the parent's buffered output is not written a
  // second time.
  if (pid == 0) {
    close(fds[0]);
    Timing t = work();
    ChildResult r;
    r.parseMs = t.parseMs;
    r.extractMs = t.extractMs;
    r.extractWallMs = t.extractWallMs;
    // The outcome is "article", "no article" or the error message, cut by snprintf to 95
    // characters.
    std::snprintf(r.outcome, sizeof r.outcome, "%s",
                  t.ok ? (t.hasNode ? "article" : "no article") : t.error.c_str());
    (void)!write(fds[1], &r, sizeof r);
    _exit(0);
  }
  // The parent closes its write end so that read sees end of file when the child dies without
  // writing, instead of waiting forever.
  close(fds[1]);
  ChildResult r;
  // Anything short of one whole struct, as when the child is killed before writing, is reported as
  // crashed.
  if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) std::snprintf(r.outcome, sizeof r.outcome, "crashed");
  close(fds[0]);
  struct rusage ru {};
  int status = 0;
  // wait4 reaps the child and fills in its resource usage. ru_maxrss, in KiB on Linux, is that
  // child's own peak, so one page's memory never carries into the next measurement.
  wait4(pid, &status, 0, &ru);
  r.maxRssKiB = ru.ru_maxrss;
  // The raw wait status is kept but not printed.
  r.status = status;
  return r;
}

void hostile(double baseMiB) {
  struct Family {
    const char* name;
    std::string (*make)(size_t);
  };
  const Family families[] = {{"nested divs", nestedDivs},
                             {"sibling paragraphs", siblingParagraphs},
                             {"links", manyLinks},
                             {"table 20 columns", bigTable}};
  std::printf("\n## generated pages (deadline 25 s, each run in its own process)\n\n");
  std::printf("| family | size | parse CPU ms | extract CPU ms | extract wall ms | outcome | peak RSS MiB |\n"
              "|---|---:|---:|---:|---:|---|---:|\n");
  for (const auto& f : families) {
    double base = 0;
    // Each family runs at one, two and four times the base size; extraction that grows linearly
    // shows ratios near 2 and 4.
    for (int scale : {1, 2, 4}) {
      // A base of 2.5 MiB at scale 2 gives 5242880 bytes.
      size_t bytes = static_cast<size_t>(baseMiB * scale * (1 << 20));
      auto make = f.make;
      // The lambda captures the generator and the size by value. The page is generated inside the
      // child, so its memory counts in that child's peak RSS.
      ChildResult r = inChild([make, bytes] { return parseAndExtract(make(bytes), "https://example.com/", true); });
      std::printf("| %s | %.1f MiB | %.0f | %.0f | %.0f | %s | %.0f |\n", f.name, baseMiB * scale, r.parseMs,
                  r.extractMs, r.extractWallMs, r.outcome, r.maxRssKiB / 1024.0);
      // The 1x extraction time is the base for the ratio rows, floored at 1e-3 ms to avoid
      // dividing by zero.
      if (scale == 1) base = r.extractMs;
      else std::printf("|  | extraction CPU vs 1x | | %.2f | | | |\n", r.extractMs / std::max(base, 1e-3));
      // Flushed after each row, so results show while later, slower children are still running.
      std::fflush(stdout);
    }
  }
}

void typicalMemory(const std::string& dir) {
  // The corpus page closest to 200 KB, in its own process.
  std::string best;
  // -1 marks that no file has been seen yet.
  long bestDiff = -1;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // The distance in bytes from 204800, so a 190 KiB file and a 210 KiB file tie; the strict
    // comparison keeps the first one met in directory order.
    long diff = std::labs(static_cast<long>(e.file_size()) - 200 * 1024);
    if (bestDiff < 0 || diff < bestDiff) {
      bestDiff = diff;
      best = e.path().string();
    }
  }
  // An empty folder leaves nothing to measure.
  if (best.empty()) return;
  ChildResult r = inChild([best] { return parseAndExtract(readFile(best), "https://example.com/", true); });
  std::printf("\ntypical page %s (%ld bytes): parse %.1f ms, extraction %.1f ms, peak RSS %.1f MiB\n",
              std::filesystem::path(best).filename().c_str(), static_cast<long>(std::filesystem::file_size(best)),
              r.parseMs, r.extractMs, r.maxRssKiB / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  // QAE_CORPUS_DIR comes from the build, and --corpus overrides it.
  std::string dir = QAE_CORPUS_DIR;
  int runs = 5;
  double baseMiB = 2.5;
  bool doCorpus = true, doHostile = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A flag that needs a value is ignored when it comes last, and unknown arguments are skipped
    // without a message. A non-numeric --runs gives 0 through atoi.
    if (a == "--corpus" && i + 1 < argc) dir = argv[++i];
    else if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "--base-mib" && i + 1 < argc) baseMiB = std::atof(argv[++i]);
    else if (a == "--skip-corpus") doCorpus = false;
    else if (a == "--skip-hostile") doHostile = false;
  }
  if (doCorpus && !std::filesystem::is_directory(dir)) {
    // A missing corpus must not shrink the report unnoticed.
    std::fprintf(stderr, "extract_bench: missing corpus folder %s (--corpus DIR names another, --skip-corpus runs without it)\n",
                 std::filesystem::absolute(dir).lexically_normal().c_str());
    return 1;
  }
  if (doCorpus) {
    typicalMemory(dir);
    corpus(dir, runs);
  }
  if (doHostile) hostile(baseMiB);
  return 0;
}
