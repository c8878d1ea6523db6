#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/keyword_hash.h"

namespace tallyweave {

// A fast hash over a keyword's UTF-16 code units, seeded with the process's
// secret key. It takes the keyword eight bytes at a time, each with one
// 64 x 64 -> 128-bit multiply by a secret factor whose two halves are folded
// together, and mixes the length in at the end. Without the key nobody can
// tell which keywords collide; should a text still make one probe sequence of
// the keyword table long, the table switches to SipHash-1-3 (see
// KeywordTable), whose collisions are provably out of an attacker's reach.
inline std::uint64_t foldedProduct(std::uint64_t a, std::uint64_t b) noexcept {
  __extension__ using Product = unsigned __int128;
  const Product product = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

inline std::uint64_t fastKeywordHash(std::u16string_view keyword,
                                     const KeywordHashKey& key) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(keyword.data());
  const std::size_t size = keyword.size() * sizeof(char16_t);
  const std::uint64_t factor = key.k1 | 1;
  std::uint64_t hash = key.k0;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    hash = foldedProduct(hash ^ word, factor);
  }
  if (at != size) {
    // Two to six bytes are left, as a code unit has two. Where the keyword
    // has eight bytes or more, its last eight are read, overlapping the word
    // before; a shorter one is read in two overlapping halves of four bytes,
    // or as one code unit. The length mixed in below keeps keywords of
    // different lengths apart.
    std::uint64_t word;
    if (size >= 8) {
      std::memcpy(&word, bytes + size - 8, 8);
    } else if (size >= 4) {
      std::uint32_t low;
      std::uint32_t high;
      std::memcpy(&low, bytes, 4);
      std::memcpy(&high, bytes + size - 4, 4);
      word = low | static_cast<std::uint64_t>(high) << 32;
    } else {
      std::uint16_t unit;
      std::memcpy(&unit, bytes, 2);
      word = unit;
    }
    hash = foldedProduct(hash ^ word, factor);
  }
  return foldedProduct(hash ^ (size * 0x9E3779B97F4A7C15ULL), key.k0 ^ 0xC4CEB9FE1A85EC53ULL);
}

// Which hash a keyword table uses. A table starts with the fast one and moves
// to SipHash-1-3 for good once a probe sequence grows suspiciously long; a
// replacement set by a test is used everywhere and never switched.
enum class KeywordHashMode : std::uint8_t { Fast, Keyed, Testing };

// The hash of one keyword table: its mode, and the key and replacement in
// force when the table was made, so that a table answers lookups with the
// hash it was filled with even if a test changes the key later.
struct KeywordHasher {
  KeywordHashMode mode = KeywordHashMode::Fast;
  KeywordHashKey key;
  KeywordHashFunction replacement = nullptr;

  // The hasher of a new table: the process's key, and a test's replacement
  // where one is set.
  static KeywordHasher current() noexcept {
    KeywordHasher hasher;
    hasher.key = keywordHashKey();
    hasher.replacement = keywordHashFunctionForTesting();
    hasher.mode = hasher.replacement != nullptr ? KeywordHashMode::Testing : KeywordHashMode::Fast;
    return hasher;
  }

  std::uint64_t operator()(std::u16string_view keyword) const noexcept {
    switch (mode) {
      case KeywordHashMode::Fast:
        break;
      case KeywordHashMode::Keyed:
        return sipHash13(keyword.data(), keyword.size() * sizeof(char16_t), key);
      case KeywordHashMode::Testing:
        return replacement(keyword, key);
    }
    return fastKeywordHash(keyword, key);
  }
};

}  // namespace tallyweave
