#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tallyweave {

// The steps of a keyword run that allocate memory in proportion to the input.
enum class MemoryStage {
  ReadKeywordList,  // copying the "Keyword List" box's text out of the box
  Parse,            // the store's lists and the keyword id table
  Count,            // the count of every unique keyword
  Rank,             // the sort and the ranked copies of the keywords
  TopKeywordList,   // the top keyword list's text
  MatrixBuild,      // the table of counts and the per-set index
  MatrixText,       // the matrix's text
};

// A step refused because it would not fit the memory that is left. It is a
// std::length_error, as every "too large" failure of the engine is.
class MemoryRefused : public std::length_error {
 public:
  MemoryRefused(MemoryStage stage, const std::string& message)
      : std::length_error(message), stage_(stage) {}
  MemoryStage stage() const noexcept { return stage_; }

 private:
  MemoryStage stage_;
};

// What one run may still allocate. Linux grants memory that it does not have
// and kills the process once the pages are touched, so every large
// allocation is checked here first, while the user can still be told. The
// figure available to the program is read once, when the run starts; what the
// run then holds is subtracted as it goes.
//
// The books are kept the same way at every stage: before it allocates, a
// stage requires the most it will have allocated at one time beyond what the
// run holds; when it returns, it holds what it leaves behind (in the store or
// in what it returns) and has released what it freed. Whoever hands a stage
// memory that it allocated itself (the run, for the text read from the box)
// holds it.
class MemoryBudget {
 public:
  // A budget of exactly `availableBytes`, with no safety margin taken off.
  explicit MemoryBudget(std::uint64_t availableBytes) noexcept : available_(availableBytes) {}

  // What the machine's figure leaves for a run (see availableMemoryBytes),
  // less a safety margin (see kMarginFloorBytes), plus memory that the
  // program holds for reuse and would hand to the run first. A figure that a
  // test injected (setAvailableMemoryForTesting) stands for both.
  static MemoryBudget forRun(std::uint64_t reusableBytes = 0);

  // The part of the machine's figure that a run leaves untouched: a fixed
  // floor and a share of the figure, so never more than the figure itself.
  // The floor covers what the run allocates outside the checked stages (the
  // window's repaints between rows, the allocator's own books, the stacks)
  // and what other programs take while the run goes on; the share covers
  // what grows with the work and is not counted stage by stage: page tables
  // and kernel memory charged to the program (about 1/500 of what it
  // touches), the allocator's rounding of many small blocks, and the error
  // of the stages' estimates.
  static constexpr std::uint64_t kMarginFloorBytes = std::uint64_t{32} << 20;
  static constexpr std::uint64_t kMarginShareDivisor = 16;
  static std::uint64_t safetyMargin(std::uint64_t figure) noexcept;

  // What is left to allocate.
  std::uint64_t left() const noexcept { return held_ >= available_ ? 0 : available_ - held_; }

  // What the run holds now.
  std::uint64_t held() const noexcept { return held_; }

  // The most that the run has held and asked for at one time, for
  // measurements that compare the budget's view with the real peak.
  std::uint64_t highestDemand() const noexcept { return highestDemand_; }

  // Throws MemoryRefused, naming the stage and what to do, unless `bytes`
  // more fit in what is left. A matrix stage names its size n in the message.
  void require(std::uint64_t bytes, MemoryStage stage, std::int32_t n = 0) const;

  // The run now holds `bytes` more, or fewer.
  void hold(std::uint64_t bytes) noexcept;
  void release(std::uint64_t bytes) noexcept { held_ = bytes > held_ ? 0 : held_ - bytes; }

 private:
  std::uint64_t available_;
  std::uint64_t held_ = 0;
  // Kept by require, which the stages call on a const budget too.
  mutable std::uint64_t highestDemand_ = 0;
};

// The message of a refusal at `stage`; n is the matrix's size where the stage
// is one of the matrix's.
std::string memoryRefusalMessage(MemoryStage stage, std::int32_t n = 0);

}  // namespace tallyweave
