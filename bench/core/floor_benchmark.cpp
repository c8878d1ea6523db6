// What one core and the memory system allow at the least: read the keyword
// text from a file into a buffer kept between runs, and count its line feeds
// and commas in one vectorised pass. The engine's repeated top list
// (parse_speed_benchmark) is measured against this.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/keyword_data.h"
#include "core/separator_scan.h"
#include "core/text_buffer.h"

namespace tallyweave::bench {
namespace {

void BM_ReadAndCountSeparators(benchmark::State& state) {
  const std::u16string& text = keywordText(static_cast<std::size_t>(state.range(0)));
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "tallyweave-floor-benchmark.utf16";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr ||
      std::fwrite(text.data(), sizeof(char16_t), text.size(), out) != text.size()) {
    state.SkipWithError("cannot write the text file");
    return;
  }
  std::fclose(out);

  TextBuffer buffer;
  SeparatorCounts counts;
  const auto run = [&] {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    const auto units = static_cast<std::size_t>(std::filesystem::file_size(path)) / 2;
    buffer.resizeForOverwrite(units);
    const std::size_t read = std::fread(buffer.data(), sizeof(char16_t), units, in);
    std::fclose(in);
    buffer.resizeForOverwrite(read);
    counts = countSeparators(buffer.view());
  };
  run();
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(counts);
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
  state.counters["line_feeds"] = static_cast<double>(counts.lineFeeds);
  state.counters["commas"] = static_cast<double>(counts.commas);
}
BENCHMARK(BM_ReadAndCountSeparators)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallyweave::bench
