#include <QApplication>

#include "platform/allocator_policy.h"
#include "platform/application.h"
#include "platform/application_configuration.h"
#include "platform/handler_guard.h"
#include "ui/form1.h"

int main(int /*argc*/, char* argv[]) {
  // Freed memory stays with the process, so that a repeated run finds its
  // pages already in place instead of faulting them in again.
  tallyweave::platform::configureAllocator();
  tallyweave::platform::ApplicationConfiguration::Initialize();

  // The program takes no arguments, and Qt would act on some (-reverse,
  // -style), so it sees the program's name alone; both must outlive it.
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argv[0], nullptr};
  QApplication application(toolkitArgc, toolkitArgv);
  // The name captions the message box that reports an error in a handler.
  QApplication::setApplicationName(QStringLiteral("Tallyweave"));

  try {
    tallyweave::Form1 form;
    tallyweave::platform::runMessageLoop(form);
  } catch (...) {
    // Handlers catch their own errors; this is for a failure while the window
    // is built, reported while the application object still exists.
    tallyweave::platform::reportCurrentException();
    return 1;
  }
  // A closed window ends the program normally, whatever code the loop gave.
  return 0;
}
