#include "platform/handler_guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <new>
#include <stdexcept>

namespace tallyweave::platform {
namespace {

void showErrorBox(const std::string& message) {
  // Without a running application there is no one to show a box to.
  if (QApplication::instance() == nullptr) {
    return;
  }
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                  QString::fromStdString(message), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

ErrorReporter& currentReporter() {
  static ErrorReporter reporter;
  return reporter;
}

std::string describeCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "There is not enough memory to complete this operation.";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "An unexpected error occurred.";
  }
}

}  // namespace

ErrorReporter setErrorReporter(ErrorReporter reporter) {
  return std::exchange(currentReporter(), std::move(reporter));
}

void reportCurrentException() noexcept {
  try {
    const std::string message = describeCurrentException();
    if (currentReporter()) {
      currentReporter()(message);
    } else {
      showErrorBox(message);
    }
  } catch (...) {
    // The report itself failed (for instance for want of memory); there is
    // nothing left to tell the user with, and the event loop must go on.
  }
}

}  // namespace tallyweave::platform
