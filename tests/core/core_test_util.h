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

}  // namespace tallyweave::testing
