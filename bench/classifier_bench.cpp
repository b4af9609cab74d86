// The class-and-id classifiers and NormalizeSpaces over every class and id value of the
// corpus pages, reported as time per call. A regular-expression version of the largest
// word list runs beside them as a yardstick.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "lucidra/patterns/patterns.h"
#include "platform/html/dom.h"
#include "platform/html/parser.h"

namespace {

// Class and id values of all elements of all corpus pages, read once.
const std::vector<std::string>& corpusValues() {
  // Built once, on the first call, by a static local initialised from a lambda, so every benchmark
  // in the binary reads the same vector. Only files ending in .html count. Their directory order
  // does not matter, because all values are timed together.
  static const std::vector<std::string> values = [] {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(QAE_CORPUS_DIR)) {
      if (entry.path().extension() != ".html") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      platform::html::Document doc = platform::html::parseDocument(bytes.str());
      // Walks every node from the root until nextInTree returns null, and keeps elements only.
      for (const platform::html::Node* n = doc.root; n; n = platform::html::nextInTree(n, doc.root)) {
        if (!n->isElement()) continue;
        // An element with both attributes gives two entries. An attribute that is present but
        // empty still gives an empty string to time.
        for (std::string_view key : {"class", "id"})
          if (n->hasAttr(key)) out.emplace_back(n->attr(key));
      }
    }
    return out;
  }();
  return values;
}

// Times `fn` on every corpus value in each iteration. The corpus is loaded by the first call
// below, before the timed loop starts, so loading is never part of the measurement.
template <typename Fn>
void runOverCorpus(benchmark::State& state, Fn&& fn) {
  const auto& values = corpusValues();
  for (auto _ : state)
    for (const std::string& v : values) benchmark::DoNotOptimize(fn(v));
  // Values timed per iteration.
  state.counters["calls"] = static_cast<double>(values.size());
  // The rate flag gives calls per second over all iterations, and kInvert turns that into seconds
  // per call: 20000 values over 10 iterations in 0.5 s report 2.5 µs.
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(values.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

// The classifiers are passed by name, so each must resolve to a single function that can take a
// const std::string.
void BM_IsByline(benchmark::State& s) { runOverCorpus(s, lucidra::patterns::IsByline); }
void BM_IsPositiveClass(benchmark::State& s) { runOverCorpus(s, lucidra::patterns::IsPositiveClass); }
void BM_IsNegativeClass(benchmark::State& s) { runOverCorpus(s, lucidra::patterns::IsNegativeClass); }
void BM_IsUnlikelyCandidates(benchmark::State& s) { runOverCorpus(s, lucidra::patterns::IsUnlikelyCandidates); }
void BM_MaybeItsACandidate(benchmark::State& s) { runOverCorpus(s, lucidra::patterns::MaybeItsACandidate); }
void BM_NormalizeSpaces(benchmark::State& s) { runOverCorpus(s, lucidra::patterns::NormalizeSpaces); }

void BM_UnlikelyCandidatesRE2(benchmark::State& s) {
  // Compiled once in a function-local static, on the first run of this benchmark and before
  // runOverCorpus starts timing. The (?i) prefix makes the whole alternation case-insensitive.
  static const re2::RE2 re(
      "(?i)-ad-|ad-break|agegate|ai2html|banner|breadcrumbs|combx|comment|community|cover-wrap|"
      "disqus|extra|footer|gdpr|header|legends|menu|pager|pagination|popup|related|remark|"
      "replies|rss|shoutbox|sidebar|skyscraper|social|sponsor|supplemental|yom-remote");
  // PartialMatch succeeds when any alternative occurs anywhere in the value, as a substring test
  // does.
  runOverCorpus(s, [](const std::string& v) { return re2::RE2::PartialMatch(v, re); });
}

BENCHMARK(BM_IsByline);
BENCHMARK(BM_IsPositiveClass);
BENCHMARK(BM_IsNegativeClass);
BENCHMARK(BM_IsUnlikelyCandidates);
BENCHMARK(BM_MaybeItsACandidate);
BENCHMARK(BM_NormalizeSpaces);
BENCHMARK(BM_UnlikelyCandidatesRE2);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
