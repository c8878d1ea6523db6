#include "core/top_keyword_list.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/support/ranked_keywords.h"
#include "tests/support/peak_memory.h"

// The same file builds against older trees of the engine, which lack the
// kept-buffer overloads, so that figures before and after a change come from
// one benchmark.
#if __has_include("core/text_writer.h")
#define TALLYWEAVE_BENCH_KEPT_BUFFERS 1
#include "core/text_buffer.h"
#endif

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
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(length * sizeof(char16_t)));
}
BENCHMARK(BM_FormatTopKeywordList)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

#ifdef TALLYWEAVE_BENCH_KEPT_BUFFERS
// A repeated run that writes the list into the buffer it kept from the last.
void BM_FormatTopKeywordListIntoKeptBuffer(benchmark::State& state) {
  const RankedKeywords& ranked = rankedKeywords(static_cast<std::size_t>(state.range(0)));
  // The buffer as the previous run left it.
  TextBuffer text;
  formatTopKeywordList(*ranked.store.rankedKeywords, ranked.rankedCounts, text);
  for (auto _ : state) {
    formatTopKeywordList(*ranked.store.rankedKeywords, ranked.rankedCounts, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(ranked.rankedCounts.size()));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_FormatTopKeywordListIntoKeptBuffer)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace tallyweave::bench
