#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tallyweave {

// The hash that parsing and the matrix build use to look keywords up. It
// covers the keyword's UTF-16 code units exactly, so equal keywords hash
// alike and letter case matters. It takes the keyword eight bytes at a time
// with a multiply and a shift per step and mixes the result thoroughly at the
// end, so that the low bits, which pick a table slot, depend on every unit.
// It is about twice as fast as std::hash over the same units, which shows in
// a paste of millions of keywords; hash values are never stored or shown.
inline std::uint32_t hashKeyword(std::u16string_view keyword) noexcept {
  constexpr std::uint64_t kStep = 0xBF58476D1CE4E5B9ULL;
  const auto* bytes = reinterpret_cast<const unsigned char*>(keyword.data());
  std::size_t size = keyword.size() * sizeof(char16_t);
  std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ size;
  while (size >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    hash = (hash ^ word) * kStep;
    hash ^= hash >> 31;
    bytes += 8;
    size -= 8;
  }
  if (size != 0) {
    // Two, four or six bytes are left, as a code unit has two.
    std::uint64_t word = 0;
    if (size >= 4) {
      std::uint32_t four;
      std::memcpy(&four, bytes, 4);
      word = four;
      if (size == 6) {
        std::uint16_t two;
        std::memcpy(&two, bytes + 4, 2);
        word |= static_cast<std::uint64_t>(two) << 32;
      }
    } else {
      std::uint16_t two;
      std::memcpy(&two, bytes, 2);
      word = two;
    }
    hash = (hash ^ word) * kStep;
    hash ^= hash >> 31;
  }
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDULL;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ULL;
  hash ^= hash >> 33;
  return static_cast<std::uint32_t>(hash);
}

}  // namespace tallyweave
