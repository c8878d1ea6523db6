#pragma once

#include <string_view>

namespace tallyweave {

// The 25 code points with the Unicode White_Space property, and no others.
// Inline, as parsing asks it of both ends of millions of keywords.
inline bool isWhiteSpace(char16_t unit) noexcept {
  if (unit <= 0x20) {
    return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D);
  }
  if (unit < 0x85) {
    return false;
  }
  if (unit < 0x1680) {
    return unit == 0x85 || unit == 0xA0;
  }
  if (unit >= 0x2000 && unit <= 0x200A) {
    return true;
  }
  return unit == 0x1680 || unit == 0x2028 || unit == 0x2029 || unit == 0x202F || unit == 0x205F ||
         unit == 0x3000;
}

// Drops white space from both ends of a piece; inner white space stays.
inline std::u16string_view trimKeyword(std::u16string_view piece) noexcept {
  std::size_t begin = 0;
  std::size_t end = piece.size();
  while (begin < end && isWhiteSpace(piece[begin])) {
    ++begin;
  }
  while (end > begin && isWhiteSpace(piece[end - 1])) {
    --end;
  }
  return piece.substr(begin, end - begin);
}

}  // namespace tallyweave
