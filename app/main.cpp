#include <QApplication>

#include "platform/allocator_policy.h"
#include "platform/application.h"
#include "platform/application_configuration.h"
#include "platform/handler_guard.h"
#include "ui/form1.h"

int main(int /*argc*/, char* argv[]) {
  tallyweave::platform::configureAllocator();
  // The thread that runs main is the one UI thread: Qt makes the thread that
  // creates the application object its GUI thread, and on Windows initialises
  // that thread's COM apartment for the clipboard and drag and drop itself.
  // There is no apartment mode to choose.
  tallyweave::platform::ApplicationConfiguration::Initialize();

  // The program looks at no argument, and neither may the toolkit: given the
  // real command line, QApplication would act on options such as -reverse or
  // -style. It gets the program's name alone. Both must outlive it.
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argv[0], nullptr};
  QApplication application(toolkitArgc, toolkitArgv);
  // The name captions the message box that reports an error in a handler.
  QApplication::setApplicationName(QStringLiteral("Tallyweave"));

  try {
    tallyweave::Form1 form;
    tallyweave::platform::runMessageLoop(form);
  } catch (...) {
    // Every handler catches its own errors; this catches what fails outside
    // them, while the window is built or in the loop itself. The application
    // object still exists here, so the reporter can show its message box.
    tallyweave::platform::reportCurrentException();
    return 1;
  }
  // However the loop ended, the window closed normally. Exit code 1 means an
  // error reported above, or comes from the exit command when no loop runs,
  // and that path never returns here.
  return 0;
}
