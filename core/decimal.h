#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace tallyweave {

// Counts are written as plain ASCII digits, the same in every locale, which
// std::to_chars guarantees and the stream and printf families do not.

// The number of digits of a count that is at least 0.
inline std::size_t decimalDigits(std::int32_t value) noexcept {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// Appends the digits of a count that is at least 0.
inline void appendDecimal(std::u16string& out, std::int32_t value) {
  char digits[16];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
  for (const char* digit = digits; digit != result.ptr; ++digit) {
    out.push_back(static_cast<char16_t>(*digit));
  }
}

}  // namespace tallyweave
