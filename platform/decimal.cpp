#include "platform/decimal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace tallyweave::platform {
namespace {

using Integer = boost::multiprecision::cpp_int;

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

Integer powerOfTen(unsigned exponent) { return boost::multiprecision::pow(Integer(10), exponent); }

// The decimal digits of a number that is at least 0. This does not use
// cpp_int's own str(), which trips GCC 12's -Wrestrict false positive on
// std::string once inlined.
std::string digitsOf(Integer value) {
  constexpr std::uint64_t kChunk = 1'000'000'000'000'000'000;  // 18 digits at a time
  std::vector<std::uint64_t> chunks;
  do {
    Integer quotient;
    Integer remainder;
    boost::multiprecision::divide_qr(value, Integer(kChunk), quotient, remainder);
    chunks.push_back(remainder.convert_to<std::uint64_t>());
    value = std::move(quotient);
  } while (value != 0);
  std::string digits;
  char buffer[24];
  for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk) {
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, *chunk);
    const std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
    // Every chunk but the first is padded to its full 18 digits.
    if (chunk != chunks.rbegin()) {
      digits.append(18 - length, '0');
    }
    digits.append(buffer, length);
  }
  return digits;
}

}  // namespace

Decimal::Decimal(Integer coefficient, unsigned scale)
    : coefficient_(std::move(coefficient)), scale_(scale) {
  normalize();
}

void Decimal::normalize() {
  if (coefficient_ == 0) {
    scale_ = 0;
    return;
  }
  // Dropping trailing zeros one at a time is cheap next to the rest: a
  // number that reaches here was typed by hand or made by adding one.
  while (scale_ > 0) {
    Integer quotient;
    Integer remainder;
    boost::multiprecision::divide_qr(coefficient_, Integer(10), quotient, remainder);
    if (remainder != 0) {
      break;
    }
    coefficient_ = std::move(quotient);
    --scale_;
  }
}

std::optional<Decimal> Decimal::fromDigits(bool negative, std::string_view wholeDigits,
                                           std::string_view fractionDigits) {
  if (wholeDigits.empty() && fractionDigits.empty()) {
    return std::nullopt;
  }
  if (!std::all_of(wholeDigits.begin(), wholeDigits.end(), isAsciiDigit) ||
      !std::all_of(fractionDigits.begin(), fractionDigits.end(), isAsciiDigit)) {
    return std::nullopt;
  }
  if (fractionDigits.size() > std::numeric_limits<unsigned>::max()) {
    return std::nullopt;
  }
  std::string digits;
  digits.reserve(wholeDigits.size() + fractionDigits.size());
  digits.append(wholeDigits);
  digits.append(fractionDigits);
  // cpp_int reads a leading zero as the mark of an octal number, so the
  // zeros that a user may type in front are dropped first.
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  Integer coefficient =
      firstNonZero == std::string::npos ? Integer(0) : Integer(digits.substr(firstNonZero));
  if (negative) {
    coefficient = -coefficient;
  }
  return Decimal(std::move(coefficient), static_cast<unsigned>(fractionDigits.size()));
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) {
    return fromDigits(negative, text, {});
  }
  return fromDigits(negative, text.substr(0, point), text.substr(point + 1));
}

std::string Decimal::toString() const {
  const std::string digits = digitsOf(boost::multiprecision::abs(coefficient_));
  std::string text;
  if (isNegative()) {
    text += '-';
  }
  if (scale_ == 0) {
    return text + digits;
  }
  // A fraction below one needs zeros between the point and its digits.
  const std::size_t leadingZeros = digits.size() <= scale_ ? scale_ - digits.size() + 1 : 0;
  const std::string padded = std::string(leadingZeros, '0') + digits;
  const std::size_t wholeLength = padded.size() - scale_;
  text.append(padded, 0, wholeLength);
  text += '.';
  text.append(padded, wholeLength, std::string::npos);
  return text;
}

Decimal Decimal::roundedHalfToEven() const {
  if (scale_ == 0) {
    return *this;
  }
  const Integer unit = powerOfTen(scale_);
  // divide_qr truncates toward zero, so the remainder has the sign of the
  // number; working on the magnitude keeps the rounding symmetric.
  Integer whole;
  Integer remainder;
  boost::multiprecision::divide_qr(boost::multiprecision::abs(coefficient_), unit, whole,
                                   remainder);
  const Integer twiceRemainder = remainder * 2;
  if (twiceRemainder > unit ||
      (twiceRemainder == unit && boost::multiprecision::bit_test(whole, 0))) {
    ++whole;
  }
  if (isNegative()) {
    whole = -whole;
  }
  return Decimal(std::move(whole), 0);
}

std::optional<std::int64_t> Decimal::toInt64() const {
  if (scale_ != 0 || coefficient_ < std::numeric_limits<std::int64_t>::min() ||
      coefficient_ > std::numeric_limits<std::int64_t>::max()) {
    return std::nullopt;
  }
  return coefficient_.convert_to<std::int64_t>();
}

Integer Decimal::coefficientAt(unsigned scale) const {
  return scale == scale_ ? coefficient_ : coefficient_ * powerOfTen(scale - scale_);
}

Decimal Decimal::operator+(const Decimal& other) const {
  const unsigned scale = std::max(scale_, other.scale_);
  return Decimal(coefficientAt(scale) + other.coefficientAt(scale), scale);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  const unsigned scale = std::max(a.scale_, b.scale_);
  const Integer left = a.coefficientAt(scale);
  const Integer right = b.coefficientAt(scale);
  if (left < right) {
    return std::strong_ordering::less;
  }
  if (right < left) {
    return std::strong_ordering::greater;
  }
  return std::strong_ordering::equal;
}

}  // namespace tallyweave::platform
