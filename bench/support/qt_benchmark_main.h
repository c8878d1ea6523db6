#pragma once

// The main of the benchmarks that need Qt widgets: a QApplication on Qt's
// offscreen platform, which needs no display, around Google Benchmark's run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGlobal>
#include <functional>

namespace tallyweave::bench {

// Runs the benchmarks named on the command line. `prepare` runs once the
// application object exists, before the first benchmark; `finish` after the
// last, while the application object still exists, so that widgets the
// benchmarks kept can go before it does.
inline int runQtBenchmarks(int argc, char** argv,
                           const std::function<void(QApplication&)>& prepare = {},
                           const std::function<void()>& finish = {}) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (prepare) {
    prepare(application);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  if (finish) {
    finish();
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace tallyweave::bench
