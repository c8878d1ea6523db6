#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tallyweave {

// The hash that parsing and the matrix build use to look keywords up. It
// covers the keyword's UTF-16 code units exactly, so equal keywords hash
// alike and letter case matters.
inline std::uint32_t hashKeyword(std::u16string_view keyword) noexcept {
  const std::size_t full = std::hash<std::u16string_view>{}(keyword);
  return static_cast<std::uint32_t>(full ^ (full >> 32));
}

}  // namespace tallyweave
