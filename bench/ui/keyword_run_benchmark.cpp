// The whole keyword run through the real main window, from the command to the
// result in the "Output" box: a million generated keyword sets in the
// "Keyword List" box, then the top keyword list, a matrix of 1,000 and one
// of 10,000 (about 200 MB of text).
//
// The window is shown on Qt's offscreen platform, so it lays out and paints
// as it would on a screen, the status bar during the build included. The
// allocator is set as the program sets it. Each benchmark first runs its
// command once untimed, as a user's first run, then times repeated runs,
// which is what the program's kept memory is for. The time of one iteration
// runs from the command to the output read back from the box, after the
// window has handled what the run left for it to paint. The counters give the
// resident memory before the runs (the window with the input text in its
// box), the peak of the setup (getrusage's ru_maxrss, read before the runs:
// once the peak is started afresh, ru_maxrss follows it) and the peak of the
// runs themselves, the untimed one included (Linux's VmHWM, started afresh
// before it). The matrix of 10,000 also gives the seconds of its rows (from
// the pass of events before the build to the last progress report) and those
// after its last progress report, until the window has painted the result.
// An iteration whose output does not begin as the command's output does ends
// the benchmark with an error, so that a run that silently did nothing does
// not pass for a fast one.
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
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "bench/support/keyword_data.h"
#include "bench/support/qt_benchmark_main.h"
#include "platform/allocator_policy.h"
#include "platform/application.h"
#include "platform/handler_guard.h"
#include "platform/text_box.h"
#include "ui/form1.h"
#include "ui/form2.h"

namespace tallyweave::bench {
namespace {

constexpr std::size_t kSets = 1'000'000;

using Clock = std::chrono::steady_clock;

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
// in an earlier run would have left it. It notes when the run last processed
// events: before a matrix build and after each of its rows.
class BenchForm1 : public Form1 {
 public:
  void presetMatrixSize(std::int32_t size) { keywordStore_.matrixSize = size; }

  void forgetEventPasses() { passes_ = 0; }
  int eventPasses() const { return passes_; }
  Clock::time_point firstEventPass() const { return firstPass_; }
  Clock::time_point lastEventPass() const { return lastPass_; }

 protected:
  void processPendingEvents() override {
    lastPass_ = Clock::now();
    if (passes_++ == 0) {
      firstPass_ = lastPass_;
    }
    Form1::processPendingEvents();
  }

 private:
  int passes_ = 0;
  Clock::time_point firstPass_;
  Clock::time_point lastPass_;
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

// The first line that a command's output begins with: the top list's header,
// or the matrix's, which is a tab and then each of its keywords followed by a
// tab.
struct Command {
  const char* item;
  std::int32_t matrixSize;

  bool fitsFirstLine(std::u16string_view line) const {
    if (matrixSize == 0) {
      return line == u"Keyword\tOcurrences";
    }
    return line.starts_with(u'\t') &&
           std::count(line.begin(), line.end(), u'\t') == std::ptrdiff_t{matrixSize} + 1;
  }
};

constexpr Command kTopKeywordList{"toolStripButton2", 0};

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void runCommand(benchmark::State& state, const Command& run) {
  Window& shown = window();
  if (run.matrixSize > 0) {
    shown.form.presetMatrixSize(run.matrixSize);
  }
  auto* command = shown.form.findChild<QAction*>(QLatin1String(run.item));
  std::size_t outputLength = 0;
  double rowSeconds = 0;
  double afterRowsSeconds = 0;
  // One run of the command: the box is emptied first, so that only this run
  // can fill it. Returns false when the run left no output of its own.
  const auto runOnce = [&](bool timed) {
    if (timed) {
      state.PauseTiming();
    }
    shown.output->setTextUtf16({});
    platform::processPendingEvents();
    shown.form.forgetEventPasses();
    if (timed) {
      state.ResumeTiming();
    }
    command->trigger();
    platform::processPendingEvents();
    const Clock::time_point end = Clock::now();
    if (shown.form.eventPasses() > 1) {
      rowSeconds = secondsBetween(shown.form.firstEventPass(), shown.form.lastEventPass());
      afterRowsSeconds = secondsBetween(shown.form.lastEventPass(), end);
    }
    const std::u16string output = shown.output->textUtf16();
    outputLength = output.size();
    benchmark::DoNotOptimize(output.data());
    return run.fitsFirstLine(firstLine(output));
  };
  restartResidentPeak();
  bool ranWell = runOnce(false);
  for (auto _ : state) {
    if (!ranWell || !runOnce(true)) {
      ranWell = false;
      break;
    }
  }
  if (!ranWell) {
    state.SkipWithError("The run left no output of its own in the \"Output\" box");
  }
  if (run.matrixSize >= 10'000) {
    state.counters["rows_s"] = rowSeconds;
    state.counters["after_rows_s"] = afterRowsSeconds;
  }
  state.counters["input_MB"] = shown.inputMegabytes;
  state.counters["output_units"] = static_cast<double>(outputLength);
  state.counters["rss_before_MB"] = shown.residentBeforeRuns;
  state.counters["run_peak_rss_MB"] = processStatusMegabytes("VmHWM");
  state.counters["setup_peak_rss_MB"] = shown.setupPeak;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSets));
}

void BM_TopKeywordListThroughTheWindow(benchmark::State& state) {
  runCommand(state, kTopKeywordList);
}
BENCHMARK(BM_TopKeywordListThroughTheWindow)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_KeywordMatrixOf1000ThroughTheWindow(benchmark::State& state) {
  runCommand(state, {"toolStripButton1", 1'000});
}
BENCHMARK(BM_KeywordMatrixOf1000ThroughTheWindow)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_KeywordMatrixOf10000ThroughTheWindow(benchmark::State& state) {
  runCommand(state, {"toolStripButton1", 10'000});
}
BENCHMARK(BM_KeywordMatrixOf10000ThroughTheWindow)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallyweave::bench

int main(int argc, char** argv) {
  tallyweave::platform::configureAllocator();
  tallyweave::bench::SizeDialogAccepter accepter;
  return tallyweave::bench::runQtBenchmarks(
      argc, argv, [&](QApplication& application) { application.installEventFilter(&accepter); },
      [] { tallyweave::bench::shownWindow.reset(); });
}
