// Parse throughput over the real-page corpus: this project's HTML parser beside Debian's gumbo
// (same pages, same process), plus the tree memory our parser uses per input byte.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/html/parser.h"

namespace {

// Every .html page in the corpus folder, sorted by path and read into memory once.
const std::vector<std::string>& corpus() {
  static const std::vector<std::string> pages = [] {
    std::vector<std::string> out;
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(QAE_CORPUS_DIR))
      if (e.path().extension() == ".html") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      out.push_back(ss.str());
    }
    return out;
  }();
  return pages;
}

// Summed again on each call; it is only called after the timed loop.
int64_t corpusBytes() {
  int64_t total = 0;
  for (const std::string& p : corpus()) total += static_cast<int64_t>(p.size());
  return total;
}

void BM_ParseCorpus_Quillory(benchmark::State& state) {
  size_t treeBytes = 0;
  for (auto _ : state) {
    // Reset on each iteration, so after the loop it holds one pass over the corpus, not a running
    // total.
    treeBytes = 0;
    for (const std::string& page : corpus()) {
      // The Document goes out of scope after each page, so freeing its tree is timed along with
      // parsing.
      platform::html::Document d = platform::html::parseDocument(page);
      treeBytes += d.arena->bytesAllocated();
      benchmark::DoNotOptimize(d.root);
    }
  }
  state.SetBytesProcessed(state.iterations() * corpusBytes());
  state.counters["pages"] = static_cast<double>(corpus().size());
  // Tree bytes per input byte: 30 MB of arenas for 10 MB of pages reports 3.0.
  state.counters["tree_bytes_per_input_byte"] = static_cast<double>(treeBytes) / static_cast<double>(corpusBytes());
}
// MinTime(3.0) keeps each parser measuring for at least three seconds.
BENCHMARK(BM_ParseCorpus_Quillory)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ParseCorpus_Gumbo(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& page : corpus()) {
      // Gumbo's output is destroyed inside the loop too, so both parsers pay for their own
      // teardown.
      GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
      benchmark::DoNotOptimize(out->root);
      gumbo_destroy_output(&kGumboDefaultOptions, out);
    }
  }
  state.SetBytesProcessed(state.iterations() * corpusBytes());
}
BENCHMARK(BM_ParseCorpus_Gumbo)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The largest page on its own: tree memory of one big document.
void BM_ParseLargestPage_Quillory(benchmark::State& state) {
  // The page with the most bytes; among equal sizes, the first one wins.
  const std::string& page =
      *std::max_element(corpus().begin(), corpus().end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  size_t treeBytes = 0;
  for (auto _ : state) {
    platform::html::Document d = platform::html::parseDocument(page);
    treeBytes = d.arena->bytesAllocated();
    benchmark::DoNotOptimize(d.root);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
  // Only the last iteration's arena size goes into the ratio.
  state.counters["tree_bytes_per_input_byte"] = static_cast<double>(treeBytes) / static_cast<double>(page.size());
}
BENCHMARK(BM_ParseLargestPage_Quillory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
