/*
 * Computes SipHash over raw bytes with a process-wide key, and keeps an optional test replacement
 * for the keyword hash. The key lives in one static, drawn on first use from std::random_device,
 * or from the clock and a stack address if that throws. keywordHashKey and setKeywordHashKey both
 * reach that same static through currentKey. The replacement pointer is only stored and returned
 * here.
 */
#include "core/keyword_hash.h"

#include <bit>
#include <chrono>
#include <cstring>
#include <random>

namespace tallyweave {
namespace {

struct SipState {
  std::uint64_t v0;
  std::uint64_t v1;
  std::uint64_t v2;
  std::uint64_t v3;

  void round() noexcept {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  // Absorbs one 64-bit message word: it is XORed into v3 before the rounds and into v0 after them.
  void compress(std::uint64_t word, int rounds) noexcept {
    v3 ^= word;
    for (int i = 0; i < rounds; ++i) {
      round();
    }
    v0 ^= word;
  }
};

// Takes count bytes (0 to 8), least significant first, so the word does not depend on the
// machine's byte order; a count of 0 gives 0.
std::uint64_t loadLittleEndian(const unsigned char* bytes, std::size_t count) noexcept {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) {
    word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  }
  return word;
}

KeywordHashKey randomKey() {
  std::random_device source;
  const auto draw = [&source] {
    // Two draws fill the 64-bit word even where one call yields only 32 bits.
    return (static_cast<std::uint64_t>(source()) << 32) ^ static_cast<std::uint64_t>(source());
  };
  const std::uint64_t k0 = draw();
  return {k0, draw()};
}

KeywordHashKey& currentKey() noexcept {
  // std::random_device can throw where the system has no random source; a
  // key from the clock and an address is still unknown outside the process.
  static KeywordHashKey key = [] {
    try {
      return randomKey();
    } catch (...) {
      const auto clock =
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&clock));
      return KeywordHashKey{clock ^ std::rotl(address, 29), address ^ std::rotl(clock, 17)};
    }
  }();
  // A reference is returned so that setKeywordHashKey writes into this static and every later hash
  // sees the new key.
  return key;
}

KeywordHashFunction replacement = nullptr;

}  // namespace

std::uint64_t sipHash(const void* data, std::size_t size, const KeywordHashKey& key,
                      int compressionRounds, int finalizationRounds) noexcept {
  SipState state{key.k0 ^ 0x736F6D6570736575ULL, key.k1 ^ 0x646F72616E646F6DULL,
                 key.k0 ^ 0x6C7967656E657261ULL, key.k1 ^ 0x7465646279746573ULL};
  const auto* bytes = static_cast<const unsigned char*>(data);
  // For size 13, whole is 8, leaving a 5-byte tail.
  const std::size_t whole = size - size % 8;
  for (std::size_t at = 0; at < whole; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    if constexpr (std::endian::native == std::endian::big) {
      word = loadLittleEndian(bytes + at, 8);
    }
    state.compress(word, compressionRounds);
  }
  // The tail's bytes fill the low end and the size's low byte the top byte: size 13 puts 13 in
  // bits 56 to 63 above the 5 tail bytes.
  const std::uint64_t last =
      (static_cast<std::uint64_t>(size) << 56) | loadLittleEndian(bytes + whole, size - whole);
  state.compress(last, compressionRounds);
  // This constant marks the start of finalisation and belongs to the algorithm.
  state.v2 ^= 0xFF;
  for (int i = 0; i < finalizationRounds; ++i) {
    state.round();
  }
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

const KeywordHashKey& keywordHashKey() noexcept { return currentKey(); }

void setKeywordHashKey(const KeywordHashKey& key) noexcept { currentKey() = key; }

void setKeywordHashFunctionForTesting(KeywordHashFunction function) noexcept {
  replacement = function;
}

KeywordHashFunction keywordHashFunctionForTesting() noexcept { return replacement; }

}  // namespace tallyweave
