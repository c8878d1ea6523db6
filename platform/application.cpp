#include "platform/application.h"

#include <QApplication>
#include <QCursor>
#include <QScopedValueRollback>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace tallyweave::platform {
namespace {

// Qt counts the event loops that run on a thread (the main loop and every
// nested QEventLoop of a dialog or menu), but not a pass of processEvents.
// That pass is counted here, since it is one of the loops the exit command
// must see.
thread_local int pendingEventPasses = 0;

bool isClosableWindow(const QWidget* widget) {
  return widget->isVisible() && widget->windowType() != Qt::Desktop &&
         !widget->testAttribute(Qt::WA_DontShowOnScreen);
}

}  // namespace

int runMessageLoop(QWidget& mainWindow) {
  // The loop ends when the last window that quits on close has closed; the main
  // window is the only such window of the program.
  mainWindow.setAttribute(Qt::WA_QuitOnClose, true);
  QGuiApplication::setQuitOnLastWindowClosed(true);
  mainWindow.show();
  return QApplication::exec();
}

void processPendingEvents() {
  const QScopedValueRollback<int> countedPass(pendingEventPasses, pendingEventPasses + 1);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool isMessageLoopRunning() {
  return QThread::currentThread()->loopLevel() > 0 || pendingEventPasses > 0;
}

void exitApplication() {
  QApplication::closeAllWindows();
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (const QWidget* window : windows) {
    if (isClosableWindow(window)) {
      return;
    }
  }
  // QCoreApplication::exit ends every loop running on the thread, the nested
  // ones of a modal dialog included, not only the innermost.
  QCoreApplication::exit(0);
}

void exitProcess(int exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

QString executableDirectory() {
  QString directory = QCoreApplication::applicationDirPath();
  if (!directory.endsWith(QLatin1Char('/'))) {
    directory += QLatin1Char('/');
  }
  return directory;
}

void showWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void hideWaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace tallyweave::platform
