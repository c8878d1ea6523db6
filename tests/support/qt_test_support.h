#pragma once

// Helpers shared by the Qt tests of every layer.

#include <QLocale>

namespace tallyweave::testing {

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

}  // namespace tallyweave::testing
