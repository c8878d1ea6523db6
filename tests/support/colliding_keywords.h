#pragma once

// Keywords crafted to share one hash under the keyword hash that the engine
// used before its hash had a key. Every step of that function can be
// inverted, so for any prefix a last eight-byte word can be solved that
// brings the internal state to a fixed value; all such keywords of one
// length then hash alike. Tests and benchmarks use them to show that the
// keyed table is not fooled by them.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tallyweave::testing {

// The old, unkeyed hash, kept here as the target of the crafted keywords.
inline std::uint32_t unkeyedKeywordHash(std::u16string_view keyword) {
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
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, size);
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

// `count` distinct keywords of eight code units that all share one unkeyed
// hash: four letters spelling a number, then a solved word. Candidates whose
// solved units hold a separator, or end in white space (trimming would
// change them), are skipped.
inline std::vector<std::u16string> collidingKeywords(std::size_t count) {
  constexpr std::uint64_t kStep = 0xBF58476D1CE4E5B9ULL;
  constexpr std::uint64_t kTarget = 0x0123456789ABCDEFULL;
  // The inverse of kStep modulo 2^64, by Newton's iteration.
  std::uint64_t inverse = kStep;
  for (int i = 0; i < 6; ++i) {
    inverse *= 2 - kStep * inverse;
  }
  // The input of the last step that yields kTarget: undo the shift, then the
  // multiply.
  const std::uint64_t unshifted = kTarget ^ (kTarget >> 31) ^ (kTarget >> 62);
  const std::uint64_t beforeMultiply = unshifted * inverse;
  const auto badLast = [](char16_t unit) {
    return unit <= 0x20 || unit == 0x85 || unit == 0xA0 || unit == 0x1680 ||
           (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
           unit == 0x202F || unit == 0x205F || unit == 0x3000;
  };
  std::vector<std::u16string> keywords;
  for (std::uint64_t number = 0; keywords.size() < count; ++number) {
    std::u16string keyword(8, u'a');
    std::uint64_t rest = number;
    for (int i = 0; i < 4; ++i) {
      keyword[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'a' + rest % 26);
      rest /= 26;
    }
    std::uint64_t state = 0x9E3779B97F4A7C15ULL ^ 16;
    std::uint64_t first;
    std::memcpy(&first, keyword.data(), 8);
    state = (state ^ first) * kStep;
    state ^= state >> 31;
    const std::uint64_t last = state ^ beforeMultiply;
    std::memcpy(keyword.data() + 4, &last, 8);
    const std::u16string_view solved = std::u16string_view(keyword).substr(4);
    if (solved.find_first_of(u",\n") != std::u16string_view::npos || badLast(keyword[7])) {
      continue;
    }
    keywords.push_back(std::move(keyword));
  }
  return keywords;
}

}  // namespace tallyweave::testing
