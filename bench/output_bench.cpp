// Output stage costs, each beside a baseline measured in the same run: Base64 against a
// plain copy of the same bytes, InnerText against the tree's plain text walk, sniffing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "lucidra/render/inner_text.h"
#include "platform/base64/base64.h"
#include "platform/html/dom.h"
#include "platform/html/parser.h"
#include "platform/mime/sniff.h"

namespace {

// 5 MiB of pseudo-random bytes from a fixed seed, the same on every run; each byte is the top
// eight bits of the state.
std::string imageBytes() {
  std::string s(5242880, '\0');
  uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

void BM_CopyBaseline(benchmark::State& state) {
  std::string in = imageBytes();
  std::string out;
  for (auto _ : state) {
    // Sized like a Base64 output, at 4/3 of the input: 5242880 bytes give 6990506. Only the first
    // resize allocates.
    out.resize(in.size() * 4 / 3);
    std::memcpy(out.data(), in.data(), in.size());
    // The remaining third is filled from the start of the input again, so every output byte is
    // written once per iteration.
    std::memcpy(out.data() + in.size(), in.data(), out.size() - in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_CopyBaseline);

void BM_Base64Encode5MiB(benchmark::State& state) {
  std::string in = imageBytes();
  for (auto _ : state) {
    // A new output string is built on each iteration, so its allocation is part of the cost.
    std::string out = platform::base64::encode(in);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Base64Encode5MiB);

// 4000 copies of markup that mixes inline tags, a newline with indentation, an entity, list items
// and table cells.
std::string articleHTML() {
  std::string html = "<div>";
  for (int i = 0; i < 4000; ++i)
    html += "<p>The harbour wall was <em>repaired</em> over the winter,\n  and the boats <a href=#>returned</a> "
            "in spring.</p><ul><li>one</li><li>two&nbsp;three</li></ul><table><tr><td>a</td><td>b</td></tr></table>";
  return html + "</div>";
}

void BM_TextContentBaseline(benchmark::State& state) {
  platform::html::Document doc = platform::html::parseDocument(articleHTML());
  for (auto _ : state) {
    std::string out = platform::html::textContent(doc.root);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(platform::html::textContent(doc.root).size()));
}
BENCHMARK(BM_TextContentBaseline);

void BM_InnerText(benchmark::State& state) {
  platform::html::Document doc = platform::html::parseDocument(articleHTML());
  for (auto _ : state) {
    std::string out = lucidra::InnerText(doc.root);
    benchmark::DoNotOptimize(out.data());
  }
  // Both text benchmarks count the plain text's length, so their byte rates compare directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(platform::html::textContent(doc.root).size()));
}
BENCHMARK(BM_InnerText);

void BM_SniffText512(benchmark::State& state) {
  std::string data(5242880, 'a');
  // No byte count is set here, so only the time per call is reported.
  for (auto _ : state) benchmark::DoNotOptimize(platform::mime::sniffContentType(data));
}
BENCHMARK(BM_SniffText512);

}  // namespace

BENCHMARK_MAIN();
