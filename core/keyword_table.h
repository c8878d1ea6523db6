#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/memory_budget.h"
#include "core/text_hash.h"

namespace tallyweave {

// A stretch of text: where it starts and how many code units it has.
struct TextSpan {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

// A trimmed keyword of the text being parsed, waiting for its id, with its
// hash as the table's hash was when it was taken.
struct PendingKeyword {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::uint64_t hash = 0;
  KeywordHashMode mode = KeywordHashMode::Fast;
};

// The distinct keywords of one parse and the hash table that maps a keyword
// to its id (its position in order of first appearance). Parsing fills it;
// the matrix build looks the ranked keywords up in it, so that one table
// serves the whole engine.
//
// What a probe touches is kept compact: each slot holds the id and a tag made
// of the hash's top bits, so that most mismatches are told apart without
// leaving the table, and the keywords' text lies close together in an arena
// of its own instead of scattered through a paste of hundreds of megabytes.
// The slot's position is taken from the top bits of the hash too, which lets
// the table grow from the tags alone.
//
// Hash flooding: the table starts with a fast seeded hash and counts the
// slots each lookup probes. A lookup that probes more than kProbeLimit slots
// moves the table to SipHash-1-3 for good, rehashing the keywords it holds,
// so that no input can make parsing slower than linear.
class KeywordTable {
 public:
  static constexpr std::size_t kProbeLimit = 128;

  KeywordTable() = default;

  std::size_t size() const noexcept { return spans_.size(); }
  std::u16string_view keyword(std::uint32_t id) const noexcept {
    const TextSpan span = spans_[id];
    return {arena_.data() + span.start, span.length};
  }

  // The id of a keyword equal to `keyword`, if the table holds one.
  std::optional<std::uint32_t> find(std::u16string_view keyword) const noexcept;

  // The slots probed by every lookup of the parse that filled the table; tests
  // read it to show that crafted keywords cost no more than ordinary ones.
  std::uint64_t probes() const noexcept { return probes_; }
  KeywordHashMode hashMode() const noexcept { return hasher_.mode; }

  // The bytes that the table's buffers hold, used or kept for reuse.
  std::uint64_t heldBytes() const noexcept;

  // --- Filling, for parsing ---

  // Empties the table and takes the current hash; the memory stays for reuse.
  void reset(MemoryBudget& budget);

  std::uint64_t hash(std::u16string_view keyword) const noexcept { return hasher_(keyword); }
  KeywordHashMode mode() const noexcept { return hasher_.mode; }
  void prefetchHome(std::uint64_t hash) const noexcept { __builtin_prefetch(&slots_[home(hash)]); }

  // Appends the id of each keyword of `text` in `pending` to `ids`, adding the
  // keywords that are new. The memory of a whole batch is requested before
  // any of it is used, so that the waits for it overlap.
  void resolve(std::span<PendingKeyword> pending, const char16_t* text,
               std::vector<std::uint32_t>& ids, MemoryBudget& budget);

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t idPlusOne = 0;  // 0 marks a free slot.
  };
  static constexpr unsigned kInitialSlotBits = 10;

  static std::uint32_t tagOf(std::uint64_t hash) noexcept {
    return static_cast<std::uint32_t>(hash >> 32);
  }
  std::size_t home(std::uint64_t hash) const noexcept {
    return static_cast<std::size_t>(tagOf(hash) >> (32 - slotBits_));
  }
  std::uint32_t idOf(PendingKeyword& keyword, const char16_t* text, MemoryBudget& budget);
  void place(std::vector<Slot>& slots, unsigned bits, Slot slot) const noexcept;
  void rehash(unsigned bits, bool recomputeHashes, MemoryBudget& budget);

  KeywordHasher hasher_;
  unsigned slotBits_ = kInitialSlotBits;
  std::vector<Slot> slots_;
  // The slots of the next size, kept so that a repeated parse grows the
  // table into memory it already has.
  std::vector<Slot> spare_;
  std::vector<TextSpan> spans_;
  std::vector<char16_t> arena_;
  std::uint64_t probes_ = 0;
};

// Makes room in `vector` for `more` elements, doubling its capacity, after
// checking the new capacity against the budget; the budget then holds it.
template <typename T>
void reserveWithin(std::vector<T>& vector, std::size_t more, MemoryBudget& budget) {
  const std::size_t needed = vector.size() + more;
  if (needed <= vector.capacity()) {
    return;
  }
  const std::size_t old = vector.capacity();
  const std::size_t capacity = std::max<std::size_t>({needed, 2 * old, 1024});
  budget.require(capacity * sizeof(T), MemoryStage::Parse);
  vector.reserve(capacity);
  budget.hold((vector.capacity() - old) * sizeof(T));
}

}  // namespace tallyweave
