// The page intake before parsing: configuration decoding, charset detection, decoding
// and normalisation, over the corpus. A plain copy of the same bytes runs beside them as
// the yardstick, so the numbers compare within one run.
#include <benchmark/benchmark.h>

#include <unicode/ucnv.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/config.h"
#include "platform/encoding/detect.h"
#include "platform/encoding/encoding.h"
#include "platform/encoding/normalize.h"

namespace {

// The corpus files, of any extension, joined in directory order and cut to exactly 10 MiB, or less
// when the folder holds less. The result is built once, in a static.
const std::string& corpus() {
  static const std::string all = [] {
    std::string out;
    for (const auto& e : std::filesystem::directory_iterator(QAE_CORPUS_DIR)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      out += ss.str();
      // Reading stops as soon as the total passes 10 MiB, so at most one file is read beyond what
      // the cut keeps.
      if (out.size() > 10 * 1024 * 1024) break;
    }
    return out.substr(0, 10 * 1024 * 1024);
  }();
  return all;
}

// The same bytes wrapped as the single JSON string field "html", built once.
const std::string& corpusAsConfig() {
  static const std::string json = [] {
    std::string out = "{\"html\":\"";
    for (char c : corpus()) {
      // Quotes and backslashes get a backslash in front; bytes from 0x80 up go in unchanged.
      if (c == '"' || c == '\\') out += '\\';
      // Control bytes, newlines and tabs included, become an escaped space, so the config text is
      // close to the corpus but not the same.
      if (static_cast<unsigned char>(c) < 0x20) {
        out += "\\u0020";
        continue;
      }
      out += c;
    }
    return out + "\"}";
  }();
  return json;
}

void BM_Copy(benchmark::State& state) {
  for (auto _ : state) {
    // The yardstick: one allocation and one copy of the whole corpus per iteration.
    std::string copy = corpus();
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus().size()));
}

void BM_ReadConfig(benchmark::State& state) {
  for (auto _ : state) {
    // Building the stream copies the JSON on each iteration, and that copy is part of the timed
    // cost.
    std::istringstream in(corpusAsConfig());
    auto cfg = app::readConfig(in);
    benchmark::DoNotOptimize(cfg.ok());
  }
  // Throughput counts the JSON's bytes, which exceed the corpus by the escapes added.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpusAsConfig().size()));
}

void BM_Detect(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::encoding::detectCharset(corpus()).ok());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus().size()));
}

void BM_DecodeUTF8(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::encoding::decode(corpus(), "UTF-8").ok());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus().size()));
}

void BM_DecodeWindows1251(benchmark::State& state) {
  // The corpus's bytes read as windows-1251: every byte maps, most above 0x7F become Cyrillic.
  for (auto _ : state) benchmark::DoNotOptimize(platform::encoding::decode(corpus(), "windows-1251").ok());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus().size()));
}

void BM_Normalize(benchmark::State& state) {
  // Decoded once; value() assumes the UTF-8 decode succeeded.
  static const std::string text = platform::encoding::decode(corpus(), "UTF-8").value();
  for (auto _ : state) benchmark::DoNotOptimize(platform::encoding::normalizeWithoutSoftHyphens(text).size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_NormalizeWithSoftHyphens(benchmark::State& state) {
  static const std::string text = [] {
    std::string t = platform::encoding::decode(corpus(), "UTF-8").value();
    // Starting at byte 100, every 1000th position gets the two-byte sequence, but only in front of
    // an ASCII byte, so no multi-byte character is split. Each insertion shifts later positions by
    // two.
    for (size_t i = 100; i < t.size(); i += 1000)
      if (static_cast<unsigned char>(t[i]) < 0x80) t.insert(i, "\xC2\xAD");
    return t;
  }();
  for (auto _ : state) benchmark::DoNotOptimize(platform::encoding::normalizeWithoutSoftHyphens(text).size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Reported in milliseconds, each with a bytes-per-second rate from SetBytesProcessed.
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Detect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWindows1251)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeWithSoftHyphens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
