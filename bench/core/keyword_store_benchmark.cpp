#include "core/keyword_store.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/support/keyword_data.h"
#include "tests/support/peak_memory.h"

namespace tallyweave::bench {
namespace {

void BM_ParseKeywordSets(benchmark::State& state) {
  const std::u16string& text = keywordText(static_cast<std::size_t>(state.range(0)));
  KeywordStore store;
  for (auto _ : state) {
    ParseCounts counts = parseKeywordSets(store, text);
    benchmark::DoNotOptimize(counts);
  }
  const auto inputBytes = static_cast<double>(text.size() * sizeof(char16_t));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(store.allKeywords.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(inputBytes));
  state.SetComplexityN(state.range(0));
  state.counters["keywords"] = static_cast<double>(store.allKeywords.size());
  state.counters["unique"] = static_cast<double>(store.uniqueKeywords.size());

  // What a fresh store holds after parsing, and the most it needed on the
  // way, both in multiples of the input's UTF-16 size.
  KeywordStore fresh;
  const std::size_t before = HeapUsage::current();
  const std::size_t peak = peakHeapGrowth([&] { parseKeywordSets(fresh, text); });
  state.counters["store_x_input"] = static_cast<double>(HeapUsage::current() - before) / inputBytes;
  state.counters["peak_x_input"] = static_cast<double>(peak) / inputBytes;

  // What the parse's memory checks count against the peak measured above:
  // the budget holds what the store keeps, and each growth was checked with
  // the old buffer still held.
  KeywordStore checked;
  MemoryBudget budget(std::uint64_t{1} << 50);
  parseKeywordSets(checked, text, &budget);
  state.counters["held_x_peak"] =
      static_cast<double>((std::uint64_t{1} << 50) - budget.left()) / static_cast<double>(peak);

  // A second parse into the same store takes no fresh memory.
  state.counters["repeat_peak_x_input"] =
      static_cast<double>(peakHeapGrowth([&] { parseKeywordSets(fresh, text); })) / inputBytes;
}
BENCHMARK(BM_ParseKeywordSets)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace tallyweave::bench
