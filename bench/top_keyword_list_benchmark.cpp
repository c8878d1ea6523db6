/*
 * Times the formatting of the top keyword list from a store already parsed, counted and ranked,
 * for 10,000 and for 1,000,000 generated sets. The ranked store is built before the timed loop,
 * once per set count, and kept for later runs.
 */
#include "core/top_keyword_list.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/peak_memory.h"
#include "bench/ranked_keywords.h"

namespace tallyweave::bench {
namespace {

void BM_FormatTopKeywordList(benchmark::State& state) {
  const RankedKeywords& ranked = rankedKeywords(static_cast<std::size_t>(state.range(0)));
  std::size_t length = 0;
  for (auto _ : state) {
    std::u16string text = formatTopKeywordList(*ranked.store.rankedKeywords, ranked.rankedCounts);
    length = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(ranked.rankedCounts.size()));
  // The output length comes from the last iteration, so every iteration is assumed to produce text
  // of that length. Each UTF-16 unit counts as two bytes.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(length * sizeof(char16_t)));
}
BENCHMARK(BM_FormatTopKeywordList)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallyweave::bench
