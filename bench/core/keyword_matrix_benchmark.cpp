#include "core/keyword_matrix.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/keyword_data.h"
#include "bench/support/ranked_keywords.h"
#include "core/keyword_store.h"
#include "core/ranking.h"
#include "core/top_keyword_list.h"
#include "tests/support/peak_memory.h"

// The same file builds against older trees of the engine, which lack the
// kept-buffer overloads and the memory figures, so that figures before and
// after a change come from one benchmark.
#if __has_include("core/text_writer.h")
#define TALLYWEAVE_BENCH_KEPT_BUFFERS 1
#include "core/text_buffer.h"
#endif

namespace tallyweave::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Arguments: number of sets, matrix size N.
void applyMatrixArguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"sets", "N"})
      ->ArgsProduct({{10'000, 1'000'000}, {100, 1'000, 10'000}})
      ->Unit(benchmark::kMillisecond);
}

void applyFormatArguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"sets", "N"})
      ->ArgsProduct({{1'000'000}, {1'000, 10'000}})
      ->Unit(benchmark::kMillisecond);
}

KeywordMatrix buildMatrix(const RankedKeywords& ranked, std::int32_t n) {
  return buildKeywordMatrix(n, *ranked.store.rankedKeywords, ranked.store.keywordSets,
                            [](std::int32_t k) { benchmark::DoNotOptimize(k); });
}

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Times builds split at their first progress report: the fixed part before
// it (checks, lookup, per-set index) and the rows after it. `build` makes one
// build with the progress report it is given.
template <typename Build>
void timeBuilds(benchmark::State& state, Build build) {
  double fixed = 0;
  double rows = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Clock::time_point firstReport;
    build([&firstReport](std::int32_t k) {
      if (k == 1) {
        firstReport = Clock::now();
      }
    });
    const Clock::time_point end = Clock::now();
    fixed += milliseconds(firstReport - start);
    rows += milliseconds(end - firstReport);
  }
  state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
  state.counters["fixed_ms"] = benchmark::Counter(fixed, benchmark::Counter::kAvgIterations);
  state.counters["rows_ms"] = benchmark::Counter(rows, benchmark::Counter::kAvgIterations);
}

// A build into a fresh table, as a first run makes it.
void BM_BuildKeywordMatrix(benchmark::State& state) {
  const RankedKeywords& ranked = rankedKeywords(static_cast<std::size_t>(state.range(0)));
  const auto n = static_cast<std::int32_t>(state.range(1));
  timeBuilds(state, [&](const std::function<void(std::int32_t)>& progress) {
    KeywordMatrix matrix =
        buildKeywordMatrix(n, *ranked.store.rankedKeywords, ranked.store.keywordSets, progress);
    benchmark::DoNotOptimize(matrix);
  });
  const std::size_t peak = peakHeapGrowth([&] {
    KeywordMatrix matrix = buildMatrix(ranked, n);
    benchmark::DoNotOptimize(matrix);
  });
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
#ifdef TALLYWEAVE_BENCH_KEPT_BUFFERS
  state.counters["checked_MB"] = static_cast<double>(keywordMatrixMemoryNeeded(
                                     n, *ranked.store.rankedKeywords, ranked.store.keywordSets)) /
                                 1e6;
#endif
}
BENCHMARK(BM_BuildKeywordMatrix)->Apply(applyMatrixArguments);

#ifdef TALLYWEAVE_BENCH_KEPT_BUFFERS
// A repeated build into the table that the previous run kept.
void BM_BuildKeywordMatrixIntoKeptTable(benchmark::State& state) {
  const RankedKeywords& ranked = rankedKeywords(static_cast<std::size_t>(state.range(0)));
  const auto n = static_cast<std::int32_t>(state.range(1));
  KeywordMatrix matrix = buildMatrix(ranked, n);
  timeBuilds(state, [&](const std::function<void(std::int32_t)>& progress) {
    buildKeywordMatrix(n, *ranked.store.rankedKeywords, ranked.store.keywordSets, progress, matrix);
    benchmark::DoNotOptimize(matrix);
  });
}
BENCHMARK(BM_BuildKeywordMatrixIntoKeptTable)
    ->ArgNames({"sets", "N"})
    ->ArgsProduct({{1'000'000}, {1'000, 10'000}})
    ->Unit(benchmark::kMillisecond);
#endif

void BM_FormatKeywordMatrix(benchmark::State& state) {
  const RankedKeywords& ranked = rankedKeywords(static_cast<std::size_t>(state.range(0)));
  const auto n = static_cast<std::int32_t>(state.range(1));
  const KeywordMatrix matrix = buildMatrix(ranked, n);
  std::size_t length = 0;
  for (auto _ : state) {
    std::u16string text = formatKeywordMatrix(n, *ranked.store.rankedKeywords, matrix);
    length = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(length * sizeof(char16_t)));
}
BENCHMARK(BM_FormatKeywordMatrix)->Apply(applyFormatArguments);

#ifdef TALLYWEAVE_BENCH_KEPT_BUFFERS
// A repeated run that writes the text into the buffer it kept from the last.
void BM_FormatKeywordMatrixIntoKeptBuffer(benchmark::State& state) {
  const RankedKeywords& ranked = rankedKeywords(static_cast<std::size_t>(state.range(0)));
  const auto n = static_cast<std::int32_t>(state.range(1));
  const KeywordMatrix matrix = buildMatrix(ranked, n);
  // The buffer as the previous run left it.
  TextBuffer text;
  formatKeywordMatrix(n, *ranked.store.rankedKeywords, matrix, text);
  for (auto _ : state) {
    formatKeywordMatrix(n, *ranked.store.rankedKeywords, matrix, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_FormatKeywordMatrixIntoKeptBuffer)->Apply(applyFormatArguments);
#endif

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
  const std::size_t peak = peakHeapGrowth([&] {
    const KeywordMatrix matrix = buildMatrix(ranked, n);
    std::u16string text = formatKeywordMatrix(n, *ranked.store.rankedKeywords, matrix);
    benchmark::DoNotOptimize(text.data());
  });
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_BuildAndFormatKeywordMatrix)
    ->ArgNames({"sets", "N"})
    ->ArgsProduct({{10'000, 1'000'000}, {100, 1'000}})
    ->Unit(benchmark::kMillisecond);

#ifdef TALLYWEAVE_BENCH_KEPT_BUFFERS
// The heap that each stage of a first run on a fresh store adds at its peak,
// beside what the stage checks against the budget before allocating. Each
// stage's peak is measured above what the stages before it left in place.
void BM_StagePeaks(benchmark::State& state) {
  const std::u16string& text = keywordText(static_cast<std::size_t>(state.range(0)));
  const auto n = static_cast<std::int32_t>(state.range(1));
  for (auto _ : state) {
    KeywordStore store;
    const auto report = [&state](const char* stage, std::size_t peak, std::uint64_t checked) {
      state.counters[std::string(stage) + "_peak_MB"] = static_cast<double>(peak) / 1e6;
      state.counters[std::string(stage) + "_checked_MB"] = static_cast<double>(checked) / 1e6;
    };
    report("parse", peakHeapGrowth([&] { parseKeywordSets(store, text); }), 0);
    report("count", peakHeapGrowth([&] { countOccurrences(store); }), countingMemoryNeeded(store));
    const std::uint64_t rankChecked = rankingMemoryNeeded(store);
    std::vector<std::int32_t> counts;
    report("rank", peakHeapGrowth([&] { counts = rankKeywords(store); }), rankChecked);
    const std::vector<std::u16string>& ranked = *store.rankedKeywords;
    std::u16string list;
    const std::size_t listPeak =
        peakHeapGrowth([&] { list = formatTopKeywordList(ranked, counts); });
    report("list", listPeak, list.size() * sizeof(char16_t));
    list = {};
    const std::uint64_t buildChecked = keywordMatrixMemoryNeeded(n, ranked, store.keywordSets);
    KeywordMatrix matrix;
    report("build", peakHeapGrowth([&] {
             matrix = buildKeywordMatrix(n, ranked, store.keywordSets, [](std::int32_t) {});
           }),
           buildChecked);
    std::u16string shown;
    const std::size_t textPeak =
        peakHeapGrowth([&] { shown = formatKeywordMatrix(n, ranked, matrix); });
    report("text", textPeak, shown.size() * sizeof(char16_t));
  }
}
BENCHMARK(BM_StagePeaks)
    ->ArgNames({"sets", "N"})
    ->Args({1'000'000, 1'000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace tallyweave::bench
