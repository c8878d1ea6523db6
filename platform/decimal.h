#pragma once

#include <boost/multiprecision/cpp_int.hpp>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallyweave::platform {

// An exact decimal number: a whole coefficient divided by a power of ten.
//
// The spin box must hold whole numbers up to twelve digits and typed fractions
// exactly as they were typed. A fixed-precision decimal float would silently
// round a long fraction and compare numbers that print alike as unequal
// because of digits it keeps out of sight, so this type keeps every digit
// instead; Boost's arbitrary-precision integer does the arithmetic.
//
// The representation is canonical (no trailing zeros after the point, no
// negative zero), so two numbers are equal exactly when their members are.
class Decimal {
 public:
  Decimal() = default;
  explicit Decimal(std::int64_t value) : coefficient_(value) {}

  // Reads "-123.45"-style text: an optional '-' or '+', ASCII digits, and
  // optionally a '.' followed by more digits. At least one digit must be
  // present ("5.", ".5" are fine). Anything else gives no number.
  static std::optional<Decimal> parse(std::string_view text);

  // Builds a number from its digits: the whole part and the fraction part,
  // each a run of ASCII digits (either may be empty). Gives no number if a
  // character is not a digit or both runs are empty.
  static std::optional<Decimal> fromDigits(bool negative, std::string_view wholeDigits,
                                           std::string_view fractionDigits);

  // The shortest exact text in the form that parse reads, such as "-2.5".
  std::string toString() const;

  bool isNegative() const { return coefficient_ < 0; }

  // The nearest whole number; a number exactly halfway between two whole
  // numbers goes to the even one (2.5 gives 2, 3.5 gives 4, -2.5 gives -2).
  Decimal roundedHalfToEven() const;

  // The number as a 64-bit integer, if it is whole and fits.
  std::optional<std::int64_t> toInt64() const;

  Decimal operator+(const Decimal& other) const;

  friend bool operator==(const Decimal& a, const Decimal& b) = default;
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  using Integer = boost::multiprecision::cpp_int;

  Decimal(Integer coefficient, unsigned scale);
  void normalize();
  // The coefficient scaled up to the given (larger or equal) scale.
  Integer coefficientAt(unsigned scale) const;

  Integer coefficient_ = 0;
  // The number of digits after the decimal point: the value is
  // coefficient_ / 10^scale_.
  unsigned scale_ = 0;
};

}  // namespace tallyweave::platform
