// A repeated top list, on a store that is used again and again as the window
// uses it (the repeated parse alone is the last of parse_steps_benchmark's
// steps), and the parse of keywords crafted to collide under the old unkeyed
// hash beside ordinary keywords of the same size, so that the ratio shows in
// one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/keyword_data.h"
#include "core/keyword_store.h"
#include "core/ranking.h"
#include "core/top_keyword_list.h"
#include "tests/support/colliding_keywords.h"

namespace tallyweave::bench {
namespace {

// Distinct eight-unit keywords, one set of ten per line: crafted ones, or
// ordinary ones spelling a number in letters.
std::u16string eightUnitKeywords(std::size_t count, bool crafted) {
  std::vector<std::u16string> keywords;
  if (crafted) {
    keywords = testing::collidingKeywords(count);
  } else {
    for (std::size_t number = 0; number < count; ++number) {
      std::u16string keyword(8, u'a');
      std::size_t rest = number;
      for (char16_t& unit : keyword) {
        unit = static_cast<char16_t>(u'a' + rest % 26);
        rest /= 26;
      }
      keywords.push_back(keyword);
    }
  }
  std::u16string text;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    text += keywords[i];
    text += i % 10 == 9 ? u'\n' : u',';
  }
  return text;
}

void parseEightUnitKeywords(benchmark::State& state, bool crafted) {
  const std::u16string text = eightUnitKeywords(static_cast<std::size_t>(state.range(0)), crafted);
  KeywordStore store;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parseKeywordSets(store, text));
  }
  state.counters["unique"] = static_cast<double>(store.uniqueKeywords.size());
}

void BM_ParseOrdinaryKeywords(benchmark::State& state) { parseEightUnitKeywords(state, false); }
void BM_ParseCraftedKeywords(benchmark::State& state) { parseEightUnitKeywords(state, true); }
BENCHMARK(BM_ParseOrdinaryKeywords)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCraftedKeywords)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The whole top list from a text in memory: parse, count, rank and format,
// repeated on the same store after one untimed run.
void BM_RepeatedTopList(benchmark::State& state) {
  const std::u16string& text = keywordText(static_cast<std::size_t>(state.range(0)));
  KeywordStore store;
  const auto run = [&] {
    parseKeywordSets(store, text);
    countOccurrences(store);
    const std::vector<std::int32_t> counts = rankKeywords(store);
    return formatTopKeywordList(*store.rankedKeywords, counts);
  };
  run();
  for (auto _ : state) {
    const std::u16string list = run();
    benchmark::DoNotOptimize(list.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_RepeatedTopList)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallyweave::bench
