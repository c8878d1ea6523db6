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
class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t availableBytes) noexcept : available_(availableBytes) {}

  // The machine's figure (see availableMemoryBytes), plus memory that the
  // program holds for reuse and would hand to the run first.
  static MemoryBudget forRun(std::uint64_t reusableBytes = 0);

  // What is left to allocate.
  std::uint64_t left() const noexcept { return held_ >= available_ ? 0 : available_ - held_; }

  // Throws MemoryRefused, naming the stage and what to do, unless `bytes`
  // more fit in what is left. A matrix stage names its size n in the message.
  void require(std::uint64_t bytes, MemoryStage stage, std::int32_t n = 0) const;

  // The run now holds `bytes` more, or fewer.
  void hold(std::uint64_t bytes) noexcept { held_ += bytes; }
  void release(std::uint64_t bytes) noexcept { held_ = bytes > held_ ? 0 : held_ - bytes; }

 private:
  std::uint64_t available_;
  std::uint64_t held_ = 0;
};

// The message of a refusal at `stage`; n is the matrix's size where the stage
// is one of the matrix's.
std::string memoryRefusalMessage(MemoryStage stage, std::int32_t n = 0);

}  // namespace tallyweave
