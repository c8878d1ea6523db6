/*
 * Times three things over a grid of set count and matrix size N: building the keyword matrix from
 * a ranked store, turning a built matrix into UTF-16 text, and doing both. Each benchmark gets its
 * ranked data from rankedKeywords for its set count. The combined benchmark also records the peak
 * heap growth of one extra run after timing.
 */
#include "core/keyword_matrix.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/peak_memory.h"
#include "bench/ranked_keywords.h"

namespace tallyweave::bench {
namespace {

// Arguments: number of sets, matrix size N.
void applyMatrixArguments(benchmark::internal::Benchmark* benchmark) {
  // The product gives four cases, each set count with N of 100 and 1,000, shared by all three
  // benchmarks.
  benchmark->ArgNames({"sets", "N"})
      ->ArgsProduct({{10'000, 1'000'000}, {100, 1'000}})
      ->Unit(benchmark::kMillisecond);
}

KeywordMatrix buildMatrix(const RankedKeywords& ranked, std::int32_t n) {
  // The progress callback hands each reported k to DoNotOptimize, so the reporting work stays in
  // every timed build.
  return buildKeywordMatrix(n, *ranked.store.rankedKeywords, ranked.store.keywordSets,
                            [](std::int32_t k) { benchmark::DoNotOptimize(k); });
}

void BM_BuildKeywordMatrix(benchmark::State& state) {
  const RankedKeywords& ranked = rankedKeywords(static_cast<std::size_t>(state.range(0)));
  const auto n = static_cast<std::int32_t>(state.range(1));
  for (auto _ : state) {
    KeywordMatrix matrix = buildMatrix(ranked, n);
    benchmark::DoNotOptimize(matrix);
  }
  // Items count the N·N cells, so N=1,000 gives a million per iteration.
  state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
}
BENCHMARK(BM_BuildKeywordMatrix)->Apply(applyMatrixArguments);

void BM_FormatKeywordMatrix(benchmark::State& state) {
  const RankedKeywords& ranked = rankedKeywords(static_cast<std::size_t>(state.range(0)));
  const auto n = static_cast<std::int32_t>(state.range(1));
  // Built once, before the loop, so the loop times formatting alone.
  const KeywordMatrix matrix = buildMatrix(ranked, n);
  std::size_t length = 0;
  for (auto _ : state) {
    std::u16string text = formatKeywordMatrix(n, *ranked.store.rankedKeywords, matrix);
    // Bytes below take the last iteration's length for every iteration.
    length = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(length * sizeof(char16_t)));
}
BENCHMARK(BM_FormatKeywordMatrix)->Apply(applyMatrixArguments);

// A whole matrix run after the ranking: the figure that the one-second
// target is about.
void BM_BuildAndFormatKeywordMatrix(benchmark::State& state) {
  const RankedKeywords& ranked = rankedKeywords(static_cast<std::size_t>(state.range(0)));
  const auto n = static_cast<std::int32_t>(state.range(1));
  for (auto _ : state) {
    const KeywordMatrix matrix = buildMatrix(ranked, n);
    std::u16string text = formatKeywordMatrix(n, *ranked.store.rankedKeywords, matrix);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
  // This run comes after timing, so measuring the peak adds nothing to the timed figures.
  const std::size_t peak = peakHeapGrowth([&] {
    const KeywordMatrix matrix = buildMatrix(ranked, n);
    std::u16string text = formatKeywordMatrix(n, *ranked.store.rankedKeywords, matrix);
    benchmark::DoNotOptimize(text.data());
  });
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_BuildAndFormatKeywordMatrix)->Apply(applyMatrixArguments);

}  // namespace
}  // namespace tallyweave::bench
