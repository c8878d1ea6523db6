#pragma once

// Helpers shared by the Qt tests of every layer.

#include <QLatin1String>
#include <QLocale>
#include <QObject>
#include <QTest>
#include <QWidget>
#include <QtGlobal>
#include <string>
#include <utility>
#include <vector>

#include "platform/handler_guard.h"

namespace tallyweave::testing {

// The child with the given object name; a test cannot go on without it.
template <typename T>
T* child(const QObject& parent, const char* name) {
  T* found = parent.findChild<T*>(QLatin1String(name));
  if (found == nullptr) {
    qFatal("No child named %s", name);
  }
  return found;
}

// Shows the window and makes it the active one, as a user's click on it
// does: keys go to the active window. False if it did not become active.
[[nodiscard]] inline bool showAndActivate(QWidget& window) {
  window.show();
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// Makes a locale the default for as long as it lives and then brings back
// the one that was the default before, also when a failed check leaves the
// test function early.
class ScopedDefaultLocale {
 public:
  explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedDefaultLocale() { QLocale::setDefault(previous_); }

  ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
  ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

 private:
  // A default-constructed QLocale is the default locale at that moment; the
  // member is made before the constructor's body sets the new one.
  const QLocale previous_;
};

// Takes the place of the error reporter while it lives, so that the errors
// that handlers report are recorded instead of shown in a message box, and
// then brings back the reporter that was in force before.
class ErrorRecorder {
 public:
  ErrorRecorder()
      : previous_(platform::setErrorReporter(
            [this](const std::string& message) { messages_.push_back(message); })) {}
  ~ErrorRecorder() { platform::setErrorReporter(std::move(previous_)); }

  ErrorRecorder(const ErrorRecorder&) = delete;
  ErrorRecorder& operator=(const ErrorRecorder&) = delete;

  // The messages reported so far, oldest first.
  const std::vector<std::string>& messages() const { return messages_; }

  // Hands out the messages reported so far and forgets them.
  std::vector<std::string> take() { return std::exchange(messages_, {}); }

 private:
  std::vector<std::string> messages_;
  platform::ErrorReporter previous_;
};

}  // namespace tallyweave::testing
