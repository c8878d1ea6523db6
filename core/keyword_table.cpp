#include "core/keyword_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace tallyweave {

std::uint64_t KeywordTable::heldBytes() const noexcept {
  return footprintOf(slots_) + footprintOf(spare_) + footprintOf(entries_) + footprintOf(arena_);
}

void KeywordTable::reset(std::size_t textLength, MemoryBudget& budget) {
  hasher_ = KeywordHasher::current();
  probes_ = 0;
  added_ = 0;
  resolved_ = 0;
  entries_.clear();
  arena_.clear();
  // Entry 0 stands for a free slot, so the arena starts with a block that no
  // keyword uses.
  reserveWithin(arena_, kEntryAlign, budget);
  arena_.resize(kEntryAlign);
  // The table starts at the size the last parse left it, so that a repeated
  // run does not grow it step by step again; a first parse starts small. It
  // never starts larger than this text's keywords could fill (a text holds at
  // most one keyword more than it has units), so that a small run after a
  // large one does not clear the large one's slots.
  const auto fitting =
      std::max(kInitialSlotBits, static_cast<unsigned>(std::bit_width(2 * (textLength + 1))));
  slotBits_ = slots_.empty() ? kInitialSlotBits : std::min(slotBits_, fitting);
  const std::size_t slots = std::size_t{1} << slotBits_;
  if (slots_.capacity() < slots) {
    const std::uint64_t old = footprintOf(slots_);
    budget.require(slots * sizeof(Slot), MemoryStage::Parse);
    slots_.reserve(slots);
    budget.hold(footprintOf(slots_) - old);
  }
  slots_.assign(slots, Slot{});
}

std::optional<std::uint32_t> KeywordTable::find(std::u16string_view keyword) const noexcept {
  if (slots_.empty()) {
    return std::nullopt;
  }
  const std::uint64_t hash = hasher_(keyword);
  const std::uint32_t tag = tagOf(hash);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t index = home(hash);; index = (index + 1) & mask) {
    const Slot slot = slots_[index];
    if (slot.entry == 0) {
      return std::nullopt;
    }
    if (slot.tag == tag) {
      const char16_t* entry = arena_.data() + std::size_t{kEntryAlign} * slot.entry;
      if (std::u16string_view(entry + kEntryHeader, lengthOf(entry)) == keyword) {
        return idOfEntry(entry);
      }
    }
  }
}

void KeywordTable::finish(const char16_t* text, LargeVector<std::uint32_t>& ids,
                          MemoryBudget& budget) {
  while (resolved_ < added_) {
    resolveOne(text, ids, budget);
  }
}

namespace {

// Whether `length` code units at `a` and `b` are equal. Keywords are short,
// so eight bytes are compared at a time inline rather than through a call.
bool sameUnits(const char16_t* a, const char16_t* b, std::size_t length) noexcept {
  std::size_t at = 0;
  for (; at + 4 <= length; at += 4) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + at, 8);
    std::memcpy(&y, b + at, 8);
    if (x != y) {
      return false;
    }
  }
  for (; at < length; ++at) {
    if (a[at] != b[at]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint32_t KeywordTable::idOf(PendingKeyword& keyword, const char16_t* text,
                                 MemoryBudget& budget) {
  const char16_t* const units = text + keyword.start;
  if (keyword.mode != hasher_.mode) {
    // The table moved to the keyed hash after this keyword was hashed.
    keyword.hash = hasher_({units, keyword.length});
    keyword.mode = hasher_.mode;
  }
  const std::uint32_t tag = tagOf(keyword.hash);
  const std::size_t mask = slots_.size() - 1;
  std::size_t index = home(keyword.hash);
  std::size_t probed = 1;
  for (;; index = (index + 1) & mask, ++probed) {
    const Slot slot = slots_[index];
    if (slot.entry == 0) {
      break;
    }
    if (slot.tag == tag) {
      const char16_t* entry = arena_.data() + std::size_t{kEntryAlign} * slot.entry;
      if (lengthOf(entry) == keyword.length &&
          sameUnits(entry + kEntryHeader, units, keyword.length)) {
        probes_ += probed;
        return idOfEntry(entry);
      }
    }
  }
  probes_ += probed;
  if (probed > kProbeLimit && hasher_.mode == KeywordHashMode::Fast) {
    // Ordinary text never comes near the limit at this load; a text that does
    // may have been made to, so the table takes the keyed hash.
    hasher_.mode = KeywordHashMode::Keyed;
    rehash(slotBits_, true, budget);
    return idOf(keyword, text, budget);
  }

  const std::size_t padded = (keyword.length + kEntryAlign - 1) / kEntryAlign * kEntryAlign;
  reserveWithin(entries_, 1, budget);
  reserveWithin(arena_, kEntryHeader + padded, budget);
  const auto id = static_cast<std::uint32_t>(entries_.size());
  const auto block = static_cast<std::uint32_t>(arena_.size() / kEntryAlign);
  entries_.push_back(block);
  const std::size_t at = arena_.size();
  arena_.resize(at + kEntryHeader + padded);
  std::memcpy(arena_.data() + at, &id, sizeof id);
  std::memcpy(arena_.data() + at + 2, &keyword.length, sizeof keyword.length);
  if (keyword.length != 0) {
    // The text of an empty keyword may have no memory at all.
    std::memcpy(arena_.data() + at + kEntryHeader, units, keyword.length * sizeof(char16_t));
  }
  slots_[index] = {tag, block};
  if (entries_.size() * 2 > slots_.size()) {
    rehash(slotBits_ + 1, false, budget);
  }
  return id;
}

void KeywordTable::place(std::vector<Slot>& slots, unsigned bits, Slot slot) const noexcept {
  const std::size_t mask = slots.size() - 1;
  std::size_t index = slot.tag >> (32 - bits);
  while (slots[index].entry != 0) {
    index = (index + 1) & mask;
  }
  slots[index] = slot;
}

void KeywordTable::rehash(unsigned bits, bool recomputeHashes, MemoryBudget& budget) {
  const std::size_t size = std::size_t{1} << bits;
  if (spare_.capacity() < size) {
    const std::uint64_t old = footprintOf(spare_);
    budget.require(size * sizeof(Slot), MemoryStage::Parse);
    spare_ = std::vector<Slot>();
    budget.release(old);
    spare_.reserve(size);
    budget.hold(footprintOf(spare_));
  }
  spare_.assign(size, Slot{});
  if (recomputeHashes) {
    for (std::uint32_t id = 0; id < entries_.size(); ++id) {
      place(spare_, bits, {tagOf(hasher_(keyword(id))), entries_[id]});
    }
  } else {
    for (const Slot slot : slots_) {
      if (slot.entry != 0) {
        place(spare_, bits, slot);
      }
    }
  }
  std::swap(slots_, spare_);
  slotBits_ = bits;
}

}  // namespace tallyweave
