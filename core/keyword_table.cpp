#include "core/keyword_table.h"

#include <cstring>
#include <utility>

namespace tallyweave {

std::uint64_t KeywordTable::heldBytes() const noexcept {
  return (slots_.capacity() + spare_.capacity()) * sizeof(Slot) +
         spans_.capacity() * sizeof(TextSpan) + arena_.capacity() * sizeof(char16_t);
}

void KeywordTable::reset(MemoryBudget& budget) {
  hasher_ = KeywordHasher::current();
  probes_ = 0;
  spans_.clear();
  arena_.clear();
  slotBits_ = kInitialSlotBits;
  const std::size_t slots = std::size_t{1} << slotBits_;
  if (slots_.capacity() < slots) {
    budget.require(slots * sizeof(Slot), MemoryStage::Parse);
    budget.hold(slots * sizeof(Slot));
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
    if (slot.idPlusOne == 0) {
      return std::nullopt;
    }
    if (slot.tag == tag && this->keyword(slot.idPlusOne - 1) == keyword) {
      return slot.idPlusOne - 1;
    }
  }
}

void KeywordTable::resolve(std::span<PendingKeyword> pending, const char16_t* text,
                           std::vector<std::uint32_t>& ids, MemoryBudget& budget) {
  // The slots were requested as each hash was made; now the spans of the
  // keywords whose tags match, then their text.
  for (const PendingKeyword& keyword : pending) {
    const Slot slot = slots_[home(keyword.hash)];
    if (slot.idPlusOne != 0 && slot.tag == tagOf(keyword.hash)) {
      __builtin_prefetch(&spans_[slot.idPlusOne - 1]);
    }
  }
  for (const PendingKeyword& keyword : pending) {
    const Slot slot = slots_[home(keyword.hash)];
    if (slot.idPlusOne != 0 && slot.tag == tagOf(keyword.hash)) {
      __builtin_prefetch(arena_.data() + spans_[slot.idPlusOne - 1].start);
    }
  }
  reserveWithin(ids, pending.size(), budget);
  for (PendingKeyword& keyword : pending) {
    ids.push_back(idOf(keyword, text, budget));
  }
}

std::uint32_t KeywordTable::idOf(PendingKeyword& keyword, const char16_t* text,
                                 MemoryBudget& budget) {
  const std::u16string_view value(text + keyword.start, keyword.length);
  if (keyword.mode != hasher_.mode) {
    // The table moved to the keyed hash after this keyword was hashed.
    keyword.hash = hasher_(value);
    keyword.mode = hasher_.mode;
  }
  const std::uint32_t tag = tagOf(keyword.hash);
  const std::size_t mask = slots_.size() - 1;
  std::size_t index = home(keyword.hash);
  std::size_t probed = 1;
  for (;; index = (index + 1) & mask, ++probed) {
    const Slot slot = slots_[index];
    if (slot.idPlusOne == 0) {
      break;
    }
    if (slot.tag == tag) {
      const TextSpan known = spans_[slot.idPlusOne - 1];
      // An empty keyword may meet an arena that has no memory yet.
      if (known.length == keyword.length &&
          (keyword.length == 0 || std::memcmp(arena_.data() + known.start, value.data(),
                                              value.size() * sizeof(char16_t)) == 0)) {
        probes_ += probed;
        return slot.idPlusOne - 1;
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

  reserveWithin(spans_, 1, budget);
  reserveWithin(arena_, value.size(), budget);
  const auto id = static_cast<std::uint32_t>(spans_.size());
  spans_.push_back({static_cast<std::uint32_t>(arena_.size()), keyword.length});
  arena_.insert(arena_.end(), value.begin(), value.end());
  slots_[index] = {tag, id + 1};
  if (spans_.size() * 2 > slots_.size()) {
    rehash(slotBits_ + 1, false, budget);
  }
  return id;
}

void KeywordTable::place(std::vector<Slot>& slots, unsigned bits, Slot slot) const noexcept {
  const std::size_t mask = slots.size() - 1;
  std::size_t index = slot.tag >> (32 - bits);
  while (slots[index].idPlusOne != 0) {
    index = (index + 1) & mask;
  }
  slots[index] = slot;
}

void KeywordTable::rehash(unsigned bits, bool recomputeHashes, MemoryBudget& budget) {
  const std::size_t size = std::size_t{1} << bits;
  if (spare_.capacity() < size) {
    const std::size_t old = spare_.capacity();
    budget.require(size * sizeof(Slot), MemoryStage::Parse);
    spare_ = std::vector<Slot>();
    spare_.reserve(size);
    budget.release(old * sizeof(Slot));
    budget.hold(size * sizeof(Slot));
  }
  spare_.assign(size, Slot{});
  if (recomputeHashes) {
    for (std::uint32_t id = 0; id < spans_.size(); ++id) {
      place(spare_, bits, {tagOf(hasher_(keyword(id))), id + 1});
    }
  } else {
    for (const Slot slot : slots_) {
      if (slot.idPlusOne != 0) {
        place(spare_, bits, slot);
      }
    }
  }
  std::swap(slots_, spare_);
  slotBits_ = bits;
}

}  // namespace tallyweave
