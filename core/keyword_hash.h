#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tallyweave {

// The secret of the keyword hash. A pasted text can come from anyone, and a
// hash whose values can be predicted lets a crafted text put every keyword in
// one slot of a table; with a key drawn at random when the program starts,
// nobody outside the process can tell which keywords collide. Ids, ranking
// and every output are independent of it.
struct KeywordHashKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// SipHash with the given numbers of compression and finalisation rounds over
// the bytes of a message: 1 and 3 for SipHash-1-3, 2 and 4 for SipHash-2-4.
std::uint64_t sipHash(const void* data, std::size_t size, const KeywordHashKey& key,
                      int compressionRounds, int finalizationRounds) noexcept;

inline std::uint64_t sipHash13(const void* data, std::size_t size,
                               const KeywordHashKey& key) noexcept {
  return sipHash(data, size, key, 1, 3);
}

// The process's key: drawn from the system's random source on first use.
const KeywordHashKey& keywordHashKey() noexcept;

// Fixes the key, for tests and the fuzz target, which must be repeatable.
void setKeywordHashKey(const KeywordHashKey& key) noexcept;

// A hash over a keyword's UTF-16 code units with a key. Tests replace the
// engine's hash with one of their own (a degenerate one that gives every
// keyword the same value, say) to show that the results never depend on it;
// nullptr puts the engine's own back.
using KeywordHashFunction = std::uint64_t (*)(std::u16string_view keyword,
                                              const KeywordHashKey& key);
void setKeywordHashFunctionForTesting(KeywordHashFunction function) noexcept;

// The replacement set above, or nullptr while the engine uses its own.
KeywordHashFunction keywordHashFunctionForTesting() noexcept;

}  // namespace tallyweave
