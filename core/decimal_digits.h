#pragma once

#include <charconv>
#include <cstddef>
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

// Writes the digits of a count that is at least 0 from `out` on, which must
// have room for decimalDigits(value) code units; returns the end of them.
inline char16_t* writeDecimal(char16_t* out, std::int32_t value) noexcept {
  // Most cells of a large matrix are 0 or a small count, so one and two
  // digits take a short way.
  if (value < 10) {
    *out++ = static_cast<char16_t>(u'0' + value);
    return out;
  }
  if (value < 100) {
    *out++ = static_cast<char16_t>(u'0' + value / 10);
    *out++ = static_cast<char16_t>(u'0' + value % 10);
    return out;
  }
  char digits[16];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
  for (const char* digit = digits; digit != result.ptr; ++digit) {
    *out++ = static_cast<char16_t>(*digit);
  }
  return out;
}

// Appends the digits of a count that is at least 0.
inline void appendDecimal(std::u16string& out, std::int32_t value) {
  char16_t digits[16];
  out.append(digits, writeDecimal(digits, value));
}

}  // namespace tallyweave
