#pragma once

// Helpers for the Qt tests that work with exact decimal numbers.

#include <QByteArray>
#include <QtGlobal>
#include <optional>

#include "platform/decimal.h"

namespace tallyweave::platform {

// Lets QCOMPARE print the numbers that differ.
inline char* toString(const Decimal& value) { return qstrdup(value.toString().c_str()); }

}  // namespace tallyweave::platform

namespace tallyweave::testing {

// The number that a test writes as text; a text that does not parse is a
// mistake in the test and stops it.
inline platform::Decimal number(const char* text) {
  const std::optional<platform::Decimal> parsed = platform::Decimal::parse(text);
  if (!parsed) {
    qFatal("Test number %s does not parse", text);
  }
  return *parsed;
}

}  // namespace tallyweave::testing
