#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace tallyweave::platform {

// Qt does not allow an exception to leave a slot or an event handler. Every
// handler of the program is therefore entered through guardHandler (or a slot
// made by guarded), which catches whatever the handler throws and hands a
// description of it to the reporter. The program's reporter shows a message
// box and lets the user go on; tests install their own to observe errors.
using ErrorReporter = std::function<void(const std::string& message)>;

// Replaces the reporter; an empty function brings back the message box.
// Returns the reporter that was in force before.
ErrorReporter setErrorReporter(ErrorReporter reporter);

// Describes the exception that is being handled and passes it to the reporter.
// Must be called from inside a catch block. Never throws.
void reportCurrentException() noexcept;

template <typename Handler>
void guardHandler(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    reportCurrentException();
  }
}

// Wraps a callable so that it can be connected to a signal: the arguments of
// the signal are passed on, and nothing the callable throws leaves the slot.
template <typename Callable>
auto guarded(Callable callable) {
  return [callable = std::move(callable)](auto&&... args) mutable noexcept {
    guardHandler([&] { std::invoke(callable, std::forward<decltype(args)>(args)...); });
  };
}

}  // namespace tallyweave::platform
