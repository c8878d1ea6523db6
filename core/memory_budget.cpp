/*
 * Turns the machine's available-memory figure into one run's budget, checks each stage's request
 * against what is left, and words the refusal shown to the user. Every sum goes through
 * saturatingAdd, so a huge figure stays at the maximum instead of wrapping to a small one.
 */
#include "core/memory_budget.h"

#include <algorithm>
#include <limits>

#include "core/available_memory.h"

namespace tallyweave {

namespace {

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept {
  // Unsigned addition wraps around, so a sum below `a` means it overflowed.
  return a + b < a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

std::uint64_t MemoryBudget::safetyMargin(std::uint64_t figure) noexcept {
  // For 1 GiB the margin is 32 MiB + 64 MiB = 96 MiB. For 16 MiB, the floor plus the share is 33
  // MiB, which exceeds the figure, so the margin is the whole 16 MiB.
  return std::min(figure, saturatingAdd(kMarginFloorBytes, figure / kMarginShareDivisor));
}

MemoryBudget MemoryBudget::forRun(std::uint64_t reusableBytes) {
  const std::uint64_t machine = availableMemoryBytes();
  // An injected figure stands for all that a run may take, memory kept for
  // reuse included: what the allocator happens to keep from earlier runs
  // would otherwise change what a test's figure means from run to run.
  if (availableMemoryIsInjected()) {
    reusableBytes = 0;
  }
  // The margin never exceeds the machine's figure, so this subtraction cannot wrap.
  return MemoryBudget(saturatingAdd(machine - safetyMargin(machine), reusableBytes));
}

void MemoryBudget::require(std::uint64_t bytes, MemoryStage stage, std::int32_t n) const {
  // This is recorded before the check, so a refused request still shows in the peak demand.
  highestDemand_ = std::max(highestDemand_, saturatingAdd(held_, bytes));
  if (bytes > left()) {
    throw MemoryRefused(stage, memoryRefusalMessage(stage, n));
  }
}

void MemoryBudget::hold(std::uint64_t bytes) noexcept {
  held_ = saturatingAdd(held_, bytes);
  highestDemand_ = std::max(highestDemand_, held_);
}

std::string memoryRefusalMessage(MemoryStage stage, std::int32_t n) {
  switch (stage) {
    case MemoryStage::ReadKeywordList:
      return "The keyword list is too large to be read into the available memory. Please close "
             "other programs or split the list into smaller parts.";
    case MemoryStage::Parse:
      return "The keyword list is too large to be split into keywords in the available memory. "
             "Please close other programs or split the list into smaller parts.";
    case MemoryStage::Count:
      return "The keywords are too many to be counted in the available memory. Please close "
             "other programs or split the list into smaller parts.";
    case MemoryStage::Rank:
      return "The keywords are too many to be ranked in the available memory. Please close other "
             "programs or split the list into smaller parts.";
    case MemoryStage::TopKeywordList:
      return "The top keyword list is too large for the available memory. Please close other "
             "programs or split the list into smaller parts.";
    case MemoryStage::MatrixBuild:
    case MemoryStage::MatrixText:
      // Both matrix stages leave the switch here and share the message that names n.
      break;
  }
  return "The keyword matrix of " + std::to_string(n) + " x " + std::to_string(n) +
         " is too large for the available memory. Please choose a smaller size.";
}

}  // namespace tallyweave
