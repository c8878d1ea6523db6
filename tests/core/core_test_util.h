#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallyweave::testing {

// Copies any of the store's lists, whose elements are views, into strings
// that GoogleTest can compare and print.
template <typename List>
std::vector<std::u16string> toStrings(const List& list) {
  std::vector<std::u16string> strings;
  for (std::size_t i = 0; i < list.size(); ++i) {
    strings.emplace_back(std::u16string_view(list[i]));
  }
  return strings;
}

// Makes a UTF-16 string of an ASCII text, for readable tables.
inline std::u16string u16(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// The 25 code points with the Unicode White_Space property, written out here
// on their own so that the tests do not take the product's table on trust.
inline constexpr std::u16string_view kUnicodeWhiteSpace =
    u"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007"
    u"\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000";

// The plain models of splitting and trimming that the randomised checks
// compare parsing and the matrix with: a text with k separators makes k + 1
// pieces, and trimming drops the code points of kUnicodeWhiteSpace from both
// ends of a piece.
inline std::vector<std::u16string> modelSplit(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> pieces(1);
  for (const char16_t unit : text) {
    if (unit == separator) {
      pieces.emplace_back();
    } else {
      pieces.back() += unit;
    }
  }
  return pieces;
}

inline std::u16string modelTrim(std::u16string piece) {
  while (!piece.empty() && kUnicodeWhiteSpace.find(piece.front()) != std::u16string_view::npos) {
    piece.erase(0, 1);
  }
  while (!piece.empty() && kUnicodeWhiteSpace.find(piece.back()) != std::u16string_view::npos) {
    piece.pop_back();
  }
  return piece;
}

}  // namespace tallyweave::testing
