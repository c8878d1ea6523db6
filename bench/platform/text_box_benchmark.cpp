// Moving whole texts in and out of the text box: the keyword run reads pastes
// of up to a million lines (about 60 MB) and writes outputs of that order.
#include <benchmark/benchmark.h>

#include <QString>
#include <string>

#include "bench/support/qt_benchmark_main.h"
#include "core/text_buffer.h"
#include "platform/text_box.h"

namespace {

using tallyweave::platform::TextBox;

std::u16string keywordLines(int lines) {
  std::u16string text;
  text.reserve(static_cast<std::size_t>(lines) * 60);
  for (int line = 0; line < lines; ++line) {
    text += u"keyword one, keyword two, \u00E9l\u00E8ve, another keyword ";
    text += static_cast<char16_t>(u'a' + line % 26);
    text += u"\r\n";
  }
  return text;
}

void setProcessedCounters(benchmark::State& state, const std::u16string& text) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}

void BM_SetTextUtf16(benchmark::State& state) {
  const std::u16string text = keywordLines(static_cast<int>(state.range(0)));
  TextBox box;
  for (auto _ : state) {
    box.setTextUtf16(text);
    benchmark::DoNotOptimize(box.textLength());
  }
  setProcessedCounters(state, text);
}
BENCHMARK(BM_SetTextUtf16)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_TextUtf16(benchmark::State& state) {
  const std::u16string text = keywordLines(static_cast<int>(state.range(0)));
  TextBox box;
  box.setTextUtf16(text);
  for (auto _ : state) {
    std::u16string copy = box.textUtf16();
    benchmark::DoNotOptimize(copy.data());
  }
  setProcessedCounters(state, text);
}
BENCHMARK(BM_TextUtf16)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The keyword run's read: into a buffer kept between reads, which is neither
// allocated nor filled with zeros again.
void BM_ReadTextIntoKeptBuffer(benchmark::State& state) {
  const std::u16string text = keywordLines(static_cast<int>(state.range(0)));
  TextBox box;
  box.setTextUtf16(text);
  tallyweave::TextBuffer buffer;
  for (auto _ : state) {
    box.readText(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  setProcessedCounters(state, text);
}
BENCHMARK(BM_ReadTextIntoKeptBuffer)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_TextAsQString(benchmark::State& state) {
  const std::u16string text = keywordLines(static_cast<int>(state.range(0)));
  TextBox box;
  box.setTextUtf16(text);
  for (auto _ : state) {
    QString copy = box.text();
    benchmark::DoNotOptimize(copy.data());
  }
  setProcessedCounters(state, text);
}
BENCHMARK(BM_TextAsQString)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The length in UTF-16 code units that each typed key is checked against.
void BM_TextLength(benchmark::State& state) {
  const std::u16string text = keywordLines(static_cast<int>(state.range(0)));
  TextBox box;
  box.setTextUtf16(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(box.textLength());
  }
}
BENCHMARK(BM_TextLength)->Arg(1'000'000);

}  // namespace

int main(int argc, char** argv) {
  // The text box needs a QApplication.
  return tallyweave::bench::runQtBenchmarks(argc, argv);
}
