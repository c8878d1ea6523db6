// The steps of parsing on their own, each adding one step to the one before,
// on the default keyword data: copying the text into a kept buffer, finding
// the separators, trimming the pieces, hashing the keywords, and the whole
// parse with the id lookup on a store used again (a repeated parse, as the
// window runs it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/support/keyword_data.h"
#include "core/keyword_store.h"
#include "core/separator_scan.h"
#include "core/text_buffer.h"
#include "core/text_hash.h"
#include "core/white_space.h"

namespace tallyweave::bench {
namespace {

enum class Steps { Copy, Separators, Trim, Hash };

// Walks the text as parsing does, up to the given step, and returns a sum
// of what it found so that nothing is optimised away.
std::uint64_t walk(std::u16string_view text, Steps steps) {
  const KeywordHashKey key = keywordHashKey();
  std::uint64_t sum = 0;
  std::uint32_t pieceStart = 0;
  const auto endPiece = [&](std::uint32_t end) {
    if (steps == Steps::Separators) {
      sum += end - pieceStart;
    } else {
      const std::u16string_view keyword = trimKeyword(text.substr(pieceStart, end - pieceStart));
      sum += steps == Steps::Trim ? keyword.size() : fastKeywordHash(keyword, key);
    }
    pieceStart = end + 1;
  };
  forEachSeparator(text, [&](std::size_t at, bool) { endPiece(static_cast<std::uint32_t>(at)); });
  const auto length = static_cast<std::uint32_t>(text.size());
  endPiece(length);
  return sum;
}

void runSteps(benchmark::State& state, Steps steps) {
  const std::u16string& text = keywordText(static_cast<std::size_t>(state.range(0)));
  TextBuffer buffer(text);
  for (auto _ : state) {
    buffer.assign(text);
    if (steps != Steps::Copy) {
      benchmark::DoNotOptimize(walk(buffer.view(), steps));
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}

void BM_ParseStep1Copy(benchmark::State& state) { runSteps(state, Steps::Copy); }
void BM_ParseStep2Separators(benchmark::State& state) { runSteps(state, Steps::Separators); }
void BM_ParseStep3Trim(benchmark::State& state) { runSteps(state, Steps::Trim); }
void BM_ParseStep4Hash(benchmark::State& state) { runSteps(state, Steps::Hash); }

void BM_ParseStep5Lookup(benchmark::State& state) {
  const std::u16string& text = keywordText(static_cast<std::size_t>(state.range(0)));
  KeywordStore store;
  parseKeywordSets(store, text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(parseKeywordSets(store, text));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}

BENCHMARK(BM_ParseStep1Copy)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStep2Separators)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStep3Trim)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStep4Hash)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStep5Lookup)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallyweave::bench
