// The cost of many configured headers: building the run's client (its cookie jar and
// redirect policy), applying the headers to a page request, and stripping them from a
// hop to another origin. Each must stay linear in the number of headers; the complexity
// fit printed at the end shows it.
#include <benchmark/benchmark.h>

#include <string>

#include "app/config.h"
#include "net/http_client.h"
#include "net/origin_policy.h"

namespace {

const std::string kPage = "https://news.example/story";

// `n` headers; every fourth one repeats an earlier name in another letter case, so that
// names sharing a canonical form are part of the load.
net::InputConfig configWith(int64_t n) {
  net::InputConfig cfg;
  for (int64_t i = 0; i < n; ++i) {
    std::string name = i % 4 == 3 ? "x-header-" + std::to_string(i - 1) : "X-Header-" + std::to_string(i);
    cfg.Headers.emplace(std::move(name), "value");
  }
  cfg.Headers.emplace("Cookie", "a=1; b=2");
  return cfg;
}

void BM_NewClient(benchmark::State& state) {
  net::InputConfig cfg = configWith(state.range(0));
  for (auto _ : state) {
    auto client = net::newClient(cfg, kPage);
    benchmark::DoNotOptimize(client);
  }
  state.SetComplexityN(state.range(0));
}

void BM_ApplyHeaders(benchmark::State& state) {
  net::InputConfig cfg = configWith(state.range(0));
  for (auto _ : state) {
    net::HttpRequest req;
    req.url = kPage;
    net::applyHeaders(req, cfg.Headers, kPage);
    benchmark::DoNotOptimize(req);
  }
  state.SetComplexityN(state.range(0));
}

void BM_CrossOriginHop(benchmark::State& state) {
  net::InputConfig cfg = configWith(state.range(0));
  net::RedirectPolicy policy(cfg.Headers, kPage);
  net::HttpRequest first;
  first.url = kPage;
  net::applyHeaders(first, cfg.Headers, kPage);
  for (auto _ : state) {
    net::HttpRequest next = first;
    next.url = "https://elsewhere.example/";
    benchmark::DoNotOptimize(policy.check(next, 1));
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_NewClient)->RangeMultiplier(2)->Range(25000, 200000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ApplyHeaders)->RangeMultiplier(2)->Range(25000, 200000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CrossOriginHop)->RangeMultiplier(2)->Range(25000, 200000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_MAIN();
