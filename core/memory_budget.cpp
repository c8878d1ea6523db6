#include "core/memory_budget.h"

#include "core/available_memory.h"

namespace tallyweave {

MemoryBudget MemoryBudget::forRun(std::uint64_t reusableBytes) {
  const std::uint64_t machine = availableMemoryBytes();
  const std::uint64_t sum = machine + reusableBytes;
  return MemoryBudget(sum < machine ? machine : sum);
}

void MemoryBudget::require(std::uint64_t bytes, MemoryStage stage, std::int32_t n) const {
  if (bytes > left()) {
    throw MemoryRefused(stage, memoryRefusalMessage(stage, n));
  }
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
      break;
  }
  return "The keyword matrix of " + std::to_string(n) + " x " + std::to_string(n) +
         " is too large for the available memory. Please choose a smaller size.";
}

}  // namespace tallyweave
