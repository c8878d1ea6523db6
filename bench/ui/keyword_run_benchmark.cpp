// The whole keyword run through the real main window, from the command to the
// result in the "Output" box: a million generated keyword sets in the
// "Keyword List" box, then the top keyword list and a matrix of 1,000.
//
// The window is shown on Qt's offscreen platform, so it lays out and paints
// as it would on a screen, the status bar during the build included. The
// time of one iteration runs from the command to the output read back from
// the box, after the window has handled what the run left for it to paint.
// The counters give the resident memory before the runs (the window with the
// input text in its box), the peak of the setup (getrusage's ru_maxrss, read
// before the runs: once the peak is started afresh, ru_maxrss follows it) and
// the peak of the runs themselves (Linux's VmHWM, started afresh before the
// first iteration). An iteration whose output does not begin as the command's
// output does ends the benchmark with an error, so that a run that silently
// did nothing does not pass for a fast one.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPushButton>
#include <QToolBar>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "bench/keyword_data.h"
#include "bench/qt_benchmark_main.h"
#include "platform/application.h"
#include "platform/handler_guard.h"
#include "platform/text_box.h"
#include "ui/form1.h"
#include "ui/form2.h"

namespace tallyweave::bench {
namespace {

constexpr std::size_t kSets = 1'000'000;
constexpr std::int32_t kMatrixSize = 1'000;

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM"), in megabytes; 0
// where there is none.
double processStatusMegabytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    if (name == field + ":") {
      double kilobytes = 0;
      status >> kilobytes;
      return kilobytes / 1024.0;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

// Starts the peak of the resident memory (VmHWM) afresh from what is resident
// now, as Linux does when 5 is written to clear_refs.
void restartResidentPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Presses "Create Matrix" as soon as a size dialog is shown. The dialog opens
// at the size stored last, which the window below sets beforehand.
class SizeDialogAccepter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* dialog = qobject_cast<Form2*>(watched)) {
        auto* accept = dialog->findChild<QPushButton*>(QStringLiteral("button1"));
        QMetaObject::invokeMethod(accept, &QPushButton::click, Qt::QueuedConnection);
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// The real main window with the matrix size preset, as a user who chose it
// in an earlier run would have left it.
class BenchForm1 : public Form1 {
 public:
  void presetMatrixSize(std::int32_t size) { keywordStore_.matrixSize = size; }
};

struct Window {
  BenchForm1 form;
  platform::TextBox* keywordList = nullptr;
  platform::TextBox* output = nullptr;
  double inputMegabytes = 0;
  double residentBeforeRuns = 0;
  double setupPeak = 0;
};

// The window lives from the first benchmark that needs it until main ends the
// benchmarks, and goes before the application object: a widget cannot outlive
// it, as a static one would.
std::unique_ptr<Window> shownWindow;

Window& window() {
  if (shownWindow == nullptr) {
    shownWindow = [] {
      auto made = std::make_unique<Window>();
      // The images are no part of the run, and there is no data folder beside
      // the benchmark: the load's report of that is let pass.
      platform::setErrorReporter([](const std::string&) {});
      made->form.show();
      platform::processPendingEvents();
      // From here on a failure must show in the benchmark's output, not in a
      // message box that no one can close.
      platform::setErrorReporter(
          [](const std::string& message) { qFatal("The run failed: %s", message.c_str()); });
      made->keywordList = made->form.findChild<platform::TextBox*>(QStringLiteral("textBox1"));
      made->output = made->form.findChild<platform::TextBox*>(QStringLiteral("textBox2"));
      {
        const std::u16string text = makeKeywordText(kSets);
        made->inputMegabytes = static_cast<double>(text.size() * sizeof(char16_t)) / 1e6;
        made->keywordList->setTextUtf16(text);
      }
      made->form.presetMatrixSize(kMatrixSize);
      platform::processPendingEvents();
      malloc_trim(0);
      made->residentBeforeRuns = processStatusMegabytes("VmRSS");
      made->setupPeak = peakResidentMegabytes();
      return made;
    }();
  }
  return *shownWindow;
}

std::u16string_view firstLine(std::u16string_view text) {
  return text.substr(0, text.find(u"\r\n"));
}

// The top list's first line is its header.
bool isTopListHeader(std::u16string_view line) { return line == u"Keyword\tOcurrences"; }

// The matrix's first line is a tab, then each of its keywords followed by a
// tab.
bool isMatrixHeader(std::u16string_view line) {
  return line.starts_with(u'\t') &&
         std::count(line.begin(), line.end(), u'\t') == std::ptrdiff_t{kMatrixSize} + 1;
}

void runCommand(benchmark::State& state, const char* item,
                bool (*fitsFirstLine)(std::u16string_view)) {
  Window& shown = window();
  auto* command = shown.form.findChild<QAction*>(QLatin1String(item));
  std::size_t outputLength = 0;
  restartResidentPeak();
  for (auto _ : state) {
    // The box is emptied first, so that only this iteration's run can fill it.
    state.PauseTiming();
    shown.output->setTextUtf16({});
    platform::processPendingEvents();
    state.ResumeTiming();
    command->trigger();
    platform::processPendingEvents();
    const std::u16string output = shown.output->textUtf16();
    outputLength = output.size();
    benchmark::DoNotOptimize(output.data());
    if (!fitsFirstLine(firstLine(output))) {
      state.SkipWithError("The run left no output of its own in the \"Output\" box");
      break;
    }
  }
  state.counters["input_MB"] = shown.inputMegabytes;
  state.counters["output_units"] = static_cast<double>(outputLength);
  state.counters["rss_before_MB"] = shown.residentBeforeRuns;
  state.counters["run_peak_rss_MB"] = processStatusMegabytes("VmHWM");
  state.counters["setup_peak_rss_MB"] = shown.setupPeak;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSets));
}

void BM_TopKeywordListThroughTheWindow(benchmark::State& state) {
  runCommand(state, "toolStripButton2", isTopListHeader);
}
BENCHMARK(BM_TopKeywordListThroughTheWindow)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_KeywordMatrixOf1000ThroughTheWindow(benchmark::State& state) {
  runCommand(state, "toolStripButton1", isMatrixHeader);
}
BENCHMARK(BM_KeywordMatrixOf1000ThroughTheWindow)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallyweave::bench

int main(int argc, char** argv) {
  tallyweave::bench::SizeDialogAccepter accepter;
  return tallyweave::bench::runQtBenchmarks(
      argc, argv, [&](QApplication& application) { application.installEventFilter(&accepter); },
      [] { tallyweave::bench::shownWindow.reset(); });
}
