/*
 * Tests the platform application helpers: the executable directory, whether a message loop is
 * running, handling pending events, ending the application or the process, and the nested wait
 * cursor. Most tests queue work with a zero-delay timer or a queued invocation, so that it runs
 * from inside the loop under test. That work records what it saw in local flags, and the test
 * checks those flags once the loop has returned. The same executable also serves as a child
 * process: when main gets the exit argument it prints one line and calls exitProcess, and
 * exitProcessEndsAtOnceWithTheCode starts it that way and inspects the result.
 */
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "platform/application.h"

namespace platform = tallyweave::platform;

namespace {

// The parent passes this text to the child it starts, and main compares its first argument against
// the same text, so both sides always agree.
constexpr char kExitProcessArgument[] = "--exit-process-with-3";

// A window that counts the close requests it gets and may refuse them.
class CountingWindow : public QWidget {
 public:
  int closeRequests = 0;
  bool refuse = false;

 protected:
  // Every request is counted, whether it is refused or accepted. This lets a test tell a refused
  // close apart from a close that never arrived.
  void closeEvent(QCloseEvent* event) override {
    ++closeRequests;
    if (refuse) {
      event->ignore();
    } else {
      event->accept();
    }
  }
};

}  // namespace

class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void executableDirectoryEndsInSeparator() {
    const QString directory = platform::executableDirectory();
    QVERIFY(directory.endsWith(QLatin1Char('/')));
    QCOMPARE(directory,
             QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + QLatin1Char('/'));
  }

  void noLoopRunsOutsideEveryLoop() { QVERIFY(!platform::isMessageLoopRunning()); }

  void aPassOfPendingEventsCountsAsALoop() {
    bool handled = false;
    bool runningInside = false;
    // The invocation is queued, so the lambda runs only when processPendingEvents handles the
    // event queue, not at this call.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          handled = true;
          runningInside = platform::isMessageLoopRunning();
        },
        Qt::QueuedConnection);
    platform::processPendingEvents();
    QVERIFY(handled);
    QVERIFY(runningInside);
    // Once the pass has returned, no loop is counted any more.
    QVERIFY(!platform::isMessageLoopRunning());
  }

  void theMainLoopCountsAsALoop() {
    bool runningInside = false;
    QTimer::singleShot(0, qApp, [&] {
      runningInside = platform::isMessageLoopRunning();
      QCoreApplication::exit(0);
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(runningInside);
  }

  void aModalDialogsLoopCountsAsALoop() {
    QDialog dialog;
    bool runningInside = false;
    QTimer::singleShot(0, &dialog, [&] {
      runningInside = platform::isMessageLoopRunning();
      dialog.reject();
    });
    dialog.exec();
    QVERIFY(runningInside);
  }

  void exitClosesEveryWindowAndEndsEveryLoop() {
    CountingWindow window;
    window.show();
    QDialog dialog(&window);
    bool dialogReturned = false;
    // The inner timer is queued before dialog.exec starts, so exitApplication fires from inside
    // the dialog's nested loop. The test passes only if that single call ends both the dialog's
    // loop and the main loop, with exit code 0.
    QTimer::singleShot(0, qApp, [&] {
      QTimer::singleShot(0, qApp, [] { platform::exitApplication(); });
      dialog.exec();
      dialogReturned = true;
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(dialogReturned);
    QCOMPARE(window.closeRequests, 1);
    QVERIFY(!window.isVisible());
    QVERIFY(!dialog.isVisible());
  }

  void aWindowThatRefusesToCloseKeepsTheLoopRunning() {
    CountingWindow window;
    window.refuse = true;
    window.show();
    bool loopWentOn = false;
    // This timer fires first. Because the window refuses to close, the loop survives, so the
    // second timer still runs and ends it with 7.
    QTimer::singleShot(0, qApp, [] { platform::exitApplication(); });
    QTimer::singleShot(0, qApp, [&] {
      loopWentOn = true;
      QCoreApplication::exit(7);
    });
    QCOMPARE(QApplication::exec(), 7);
    QVERIFY(loopWentOn);
    QCOMPARE(window.closeRequests, 1);
    QVERIFY(window.isVisible());
  }

  void exitProcessEndsAtOnceWithTheCode() {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kExitProcessArgument)});
    // The wait gives up after 30000 ms, and the QVERIFY then fails.
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 3);
    // Output written before the exit arrives; nothing after it runs.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("before\n"));
  }

  void processPendingEventsHandlesWhatIsWaiting() {
    int handled = 0;
    for (int i = 0; i < 3; ++i) {
      QMetaObject::invokeMethod(
          qApp, [&] { ++handled; }, Qt::QueuedConnection);
    }
    platform::processPendingEvents();
    QCOMPARE(handled, 3);
  }

  // Each showWaitCursor needs its own hideWaitCursor: after two shows and one hide the wait cursor
  // is still set, and only the second hide clears it.
  void waitCursorNestsAndComesBack() {
    QVERIFY(QApplication::overrideCursor() == nullptr);
    platform::showWaitCursor();
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    platform::showWaitCursor();
    platform::hideWaitCursor();
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    platform::hideWaitCursor();
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }
};

int main(int argc, char* argv[]) {
  // Child mode is checked before a QApplication exists, so the child only prints and exits.
  if (argc > 1 && std::strcmp(argv[1], kExitProcessArgument) == 0) {
    std::fputs("before\n", stdout);
    platform::exitProcess(3);
  }
  QApplication application(argc, argv);
  ApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
