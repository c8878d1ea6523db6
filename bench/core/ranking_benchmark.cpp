#include "core/ranking.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/keyword_data.h"
#include "bench/support/ranked_keywords.h"
#include "core/keyword_store.h"
#include "tests/support/peak_memory.h"

// The same file builds against older trees of the engine, which lack the
// kept-array overloads and the memory figures, so that figures before and
// after a change come from one benchmark.
#if __has_include("core/text_writer.h")
#define TALLYWEAVE_BENCH_MEMORY_FIGURES 1
#endif

namespace tallyweave::bench {
namespace {

void BM_CountOccurrences(benchmark::State& state) {
  KeywordStore store;
  parseKeywordSets(store, keywordText(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    countOccurrences(store);
    benchmark::DoNotOptimize(store.keywordCounts.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(store.allKeywords.size()));
}
BENCHMARK(BM_CountOccurrences)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A repeated run: the store still holds the previous run's ranking.
void BM_RankKeywords(benchmark::State& state) {
  KeywordStore store;
  parseKeywordSets(store, keywordText(static_cast<std::size_t>(state.range(0))));
  countOccurrences(store);
  for (auto _ : state) {
    std::vector<std::int32_t> counts = rankKeywords(store);
    benchmark::DoNotOptimize(counts.data());
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(store.uniqueKeywords.size()));
  state.counters["unique"] = static_cast<double>(store.uniqueKeywords.size());
  const std::size_t peak = peakHeapGrowth([&] {
    std::vector<std::int32_t> counts = rankKeywords(store);
    benchmark::DoNotOptimize(counts.data());
  });
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
#ifdef TALLYWEAVE_BENCH_MEMORY_FIGURES
  state.counters["checked_MB"] = static_cast<double>(rankingMemoryNeeded(store)) / 1e6;
#endif
}
BENCHMARK(BM_RankKeywords)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A first run: the store holds no ranking, so every copy is a fresh block.
void BM_RankKeywordsFirstRun(benchmark::State& state) {
  KeywordStore store;
  parseKeywordSets(store, keywordText(static_cast<std::size_t>(state.range(0))));
  countOccurrences(store);
  for (auto _ : state) {
    state.PauseTiming();
    store.rankedKeywords.reset();
    state.ResumeTiming();
    std::vector<std::int32_t> counts = rankKeywords(store);
    benchmark::DoNotOptimize(counts.data());
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(store.uniqueKeywords.size()));
  store.rankedKeywords.reset();
  const std::size_t peak = peakHeapGrowth([&] {
    std::vector<std::int32_t> counts = rankKeywords(store);
    benchmark::DoNotOptimize(counts.data());
  });
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_RankKeywordsFirstRun)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The copies alone, in unique order, as a first run makes them: what the
// ranking costs beyond its sort.
void BM_CopyUniqueKeywords(benchmark::State& state) {
  KeywordStore store;
  parseKeywordSets(store, keywordText(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    std::vector<std::u16string> copies;
    copies.reserve(store.uniqueKeywords.size());
    for (const std::u16string_view keyword : store.uniqueKeywords) {
      copies.emplace_back(keyword);
    }
    benchmark::DoNotOptimize(copies.data());
    state.PauseTiming();
    copies = {};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(store.uniqueKeywords.size()));
}
BENCHMARK(BM_CopyUniqueKeywords)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Everything a top-list run computes before its text: the figure that the
// one-second target is about.
void BM_ParseCountRank(benchmark::State& state) {
  const std::u16string& text = keywordText(static_cast<std::size_t>(state.range(0)));
  KeywordStore store;
  for (auto _ : state) {
    parseKeywordSets(store, text);
    countOccurrences(store);
    std::vector<std::int32_t> counts = rankKeywords(store);
    benchmark::DoNotOptimize(counts.data());
  }
  const auto inputBytes = static_cast<double>(text.size() * sizeof(char16_t));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(store.allKeywords.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(inputBytes));

  // The peak of a first run on a fresh store, counted with the input that
  // the caller holds, in multiples of the input's UTF-16 size.
  KeywordStore fresh;
  const std::size_t peak = peakHeapGrowth([&] {
    parseKeywordSets(fresh, text);
    countOccurrences(fresh);
    std::vector<std::int32_t> counts = rankKeywords(fresh);
    benchmark::DoNotOptimize(counts.data());
  });
  state.counters["input_MB"] = inputBytes / 1e6;
  state.counters["peak_with_input_x"] = (inputBytes + static_cast<double>(peak)) / inputBytes;
}
BENCHMARK(BM_ParseCountRank)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallyweave::bench
