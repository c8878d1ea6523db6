#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/large_memory.h"
#include "core/memory_budget.h"
#include "core/text_hash.h"

namespace tallyweave {

// Makes room in `vector` for `more` elements, doubling its capacity, after
// checking the new capacity against the budget; the budget then holds it.
template <typename T, typename Allocator>
void reserveWithin(std::vector<T, Allocator>& vector, std::size_t more, MemoryBudget& budget) {
  const std::size_t needed = vector.size() + more;
  if (needed <= vector.capacity()) {
    return;
  }
  const std::uint64_t old = footprintOf(vector);
  const std::size_t capacity = std::max<std::size_t>({needed, 2 * vector.capacity(), 1024});
  budget.require(footprintFor<Allocator>(capacity * sizeof(T)), MemoryStage::Parse);
  vector.reserve(capacity);
  budget.hold(footprintOf(vector) - old);
}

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
// What a lookup touches is kept compact and close. Each slot holds a tag made
// of the hash's top bits and where the keyword's entry lies in an arena of
// its own; most mismatches are told apart by the tag without leaving the
// table. An entry holds the keyword's id, its length and its text, in one or
// two cache lines, instead of a stretch somewhere in a paste of hundreds of
// megabytes. So a lookup waits for memory at most twice, and parsing asks
// for both well ahead (see add). The slot's position is taken from the top
// bits of the hash too, which lets the table grow from the tags alone.
//
// Hash flooding: the table starts with a fast seeded hash and counts the
// slots each lookup probes. A lookup that probes more than kProbeLimit slots
// moves the table to SipHash-1-3 for good, rehashing the keywords it holds,
// so that no input can make parsing slower than linear.
class KeywordTable {
 public:
  static constexpr std::size_t kProbeLimit = 128;

  KeywordTable() = default;

  std::size_t size() const noexcept { return entries_.size(); }
  std::u16string_view keyword(std::uint32_t id) const noexcept {
    const char16_t* entry = arena_.data() + std::size_t{kEntryAlign} * entries_[id];
    return {entry + kEntryHeader, lengthOf(entry)};
  }

  // The id of a keyword equal to `keyword`, if the table holds one.
  std::optional<std::uint32_t> find(std::u16string_view keyword) const noexcept;

  // The slots probed by every lookup of the parse that filled the table; tests
  // read it to show that crafted keywords cost no more than ordinary ones.
  std::uint64_t probes() const noexcept { return probes_; }
  // The number of slots in use for the parse that filled the table.
  std::size_t slotCount() const noexcept { return slots_.size(); }
  KeywordHashMode hashMode() const noexcept { return hasher_.mode; }

  // The bytes that the table's buffers hold, used or kept for reuse.
  std::uint64_t heldBytes() const noexcept;

  // --- Filling, for parsing ---

  // Empties the table for a text of `textLength` code units and takes the
  // current hash; the memory stays for reuse.
  void reset(std::size_t textLength, MemoryBudget& budget);

  std::uint64_t hash(std::u16string_view keyword) const noexcept { return hasher_(keyword); }
  KeywordHashMode mode() const noexcept { return hasher_.mode; }

  // Takes the next keyword of `text`, whose id goes to the end of `ids`. The
  // ids come out in order, but a little later: a keyword's slot is requested
  // when it is added, its entry kLead keywords later, and its id is looked up
  // kLead keywords after that, so that the waits for memory overlap with the
  // work on the keywords in between. finish() looks up those still waiting.
  void add(const PendingKeyword& keyword, const char16_t* text, LargeVector<std::uint32_t>& ids,
           MemoryBudget& budget) {
    ring_[added_ % kRing] = keyword;
    __builtin_prefetch(&slots_[home(keyword.hash)]);
    if (added_ >= kLead) {
      prefetchEntry(ring_[(added_ - kLead) % kRing]);
    }
    if (added_ >= 2 * kLead) {
      resolveOne(text, ids, budget);
    }
    ++added_;
  }
  void finish(const char16_t* text, LargeVector<std::uint32_t>& ids, MemoryBudget& budget);

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t entry = 0;  // in units of kEntryAlign; 0 marks a free slot
  };
  // An entry: the id and the length, two code units each, then the text,
  // padded so that the next entry starts on a multiple of four code units.
  static constexpr std::uint32_t kEntryAlign = 4;
  static constexpr std::uint32_t kEntryHeader = 4;
  static constexpr unsigned kInitialSlotBits = 10;
  static constexpr std::size_t kLead = 16;
  static constexpr std::size_t kRing = 4 * kLead;

  static std::uint32_t tagOf(std::uint64_t hash) noexcept {
    return static_cast<std::uint32_t>(hash >> 32);
  }
  static std::uint32_t idOfEntry(const char16_t* entry) noexcept {
    std::uint32_t id;
    std::memcpy(&id, entry, sizeof id);
    return id;
  }
  static std::uint32_t lengthOf(const char16_t* entry) noexcept {
    std::uint32_t length;
    std::memcpy(&length, entry + 2, sizeof length);
    return length;
  }
  std::size_t home(std::uint64_t hash) const noexcept {
    return static_cast<std::size_t>(tagOf(hash) >> (32 - slotBits_));
  }
  void prefetchEntry(const PendingKeyword& keyword) const noexcept {
    // The keyword's slot is often a few places past its home; the first slot
    // with its tag is almost always the one.
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tagOf(keyword.hash);
    std::size_t index = home(keyword.hash);
    for (int step = 0; step < 8; ++step, index = (index + 1) & mask) {
      const Slot slot = slots_[index];
      if (slot.entry == 0) {
        return;
      }
      if (slot.tag == tag) {
        __builtin_prefetch(arena_.data() + std::size_t{kEntryAlign} * slot.entry);
        return;
      }
    }
  }
  // Looks up the oldest keyword still waiting.
  void resolveOne(const char16_t* text, LargeVector<std::uint32_t>& ids, MemoryBudget& budget) {
    if (ids.size() == ids.capacity()) {
      reserveWithin(ids, 1, budget);
    }
    ids.push_back(idOf(ring_[resolved_++ % kRing], text, budget));
  }
  std::uint32_t idOf(PendingKeyword& keyword, const char16_t* text, MemoryBudget& budget);
  void place(std::vector<Slot>& slots, unsigned bits, Slot slot) const noexcept;
  void rehash(unsigned bits, bool recomputeHashes, MemoryBudget& budget);

  KeywordHasher hasher_;
  unsigned slotBits_ = kInitialSlotBits;
  // The slots and the arena stay in ordinary heap memory, unlike the text
  // and the lists: measured on this project's machines, a repeated parse
  // with them in huge pages took about half as long again.
  std::vector<Slot> slots_;
  // The slots of the next size, kept so that a repeated parse grows the
  // table into memory it already has.
  std::vector<Slot> spare_;
  // Where each id's entry starts, in units of kEntryAlign.
  std::vector<std::uint32_t> entries_;
  std::vector<char16_t> arena_;
  std::uint64_t probes_ = 0;
  PendingKeyword ring_[kRing];
  std::size_t added_ = 0;
  std::size_t resolved_ = 0;
};

}  // namespace tallyweave
