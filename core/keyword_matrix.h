#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/keyword_store.h"
#include "core/large_memory.h"
#include "core/memory_budget.h"
#include "core/text_buffer.h"

namespace tallyweave {

// The N x N table of one matrix build: cell (row, column) holds the number of
// keyword sets that contain both the row's and the column's ranked keyword.
class KeywordMatrix {
 public:
  KeywordMatrix() = default;
  // A table moved from is left empty, without memory.
  KeywordMatrix(KeywordMatrix&& other) noexcept
      : size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        cells_(std::move(other.cells_)) {}
  KeywordMatrix& operator=(KeywordMatrix&& other) noexcept {
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    cells_ = std::move(other.cells_);
    return *this;
  }
  KeywordMatrix(const KeywordMatrix& other);
  KeywordMatrix& operator=(const KeywordMatrix& other);

  std::int32_t size() const noexcept { return size_; }
  // Throws std::out_of_range for a cell outside the table.
  std::int32_t at(std::int32_t row, std::int32_t column) const;
  // The cells of one row, in column order.
  std::span<const std::int32_t> row(std::int32_t row) const;

 private:
  friend struct KeywordMatrixBuilder;

  std::size_t cellCount() const noexcept {
    return static_cast<std::size_t>(size_) * static_cast<std::size_t>(size_);
  }

  std::int32_t size_ = 0;
  std::size_t capacity_ = 0;  // cells that the memory has room for
  using Cells = std::unique_ptr<std::int32_t[], LargeArrayDeleter<std::int32_t>>;
  static Cells allocateCells(std::size_t count) {
    const std::size_t bytes = count * sizeof(std::int32_t);
    return Cells(static_cast<std::int32_t*>(allocateLarge(bytes)),
                 LargeArrayDeleter<std::int32_t>{bytes});
  }

  // Not a vector: a vector would write every cell once before the build
  // does, which for a large table is a pass of its own. The cells may lie in
  // huge pages, so that counting a large table touches fewer fresh pages.
  Cells cells_;
};

// Builds the matrix of the first n ranked keywords over all keyword sets. The
// progress report is called n times, with k = 1..n, each time once row k - 1
// is final. Fails before the first report with std::invalid_argument for n
// below 1, std::out_of_range for n above the number of ranked keywords, and
// MemoryRefused (a std::length_error) when the build or its text would not
// fit the available memory: the table and the per-set index are checked
// before either is allocated, and the text, bounded from how many sets hold
// each keyword, once the index exists and before the first row.
KeywordMatrix buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                 const KeywordSetList& keywordSets,
                                 const std::function<void(std::int32_t)>& progress);

// The same, checked against a given amount of available memory in bytes
// instead of the machine's.
KeywordMatrix buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                 const KeywordSetList& keywordSets,
                                 const std::function<void(std::int32_t)>& progress,
                                 std::uint64_t availableBytes);

// The same, checked against the budget of a run, which then holds the table.
KeywordMatrix buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                 const KeywordSetList& keywordSets,
                                 const std::function<void(std::int32_t)>& progress,
                                 MemoryBudget& budget);

// The same, built into `matrix`, whose memory is used again when it has room
// for n x n cells: a repeated build of a large table then touches no fresh
// pages. Checked against `budget` (the machine's figure when it is null). On
// a failure before the first report `matrix` is left as it was; when the
// report throws, it is left empty, its memory kept.
void buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                        const KeywordSetList& keywordSets,
                        const std::function<void(std::int32_t)>& progress, KeywordMatrix& matrix,
                        MemoryBudget* budget = nullptr);

// What a build of size n needs at least, whatever the sets, in bytes: the
// table of counts and the least that its text can take, counted once for
// every copy of the text that exists while it is shown. Saturates instead of
// overflowing.
std::uint64_t keywordMatrixMemoryNeeded(std::int32_t n,
                                        std::span<const std::u16string> rankedKeywords);

// What a build of size n over these sets requires before it allocates
// anything: the table, and the larger of the build's per-set index (freed
// when the build returns) and that least text. The text's bound from the
// sets' counts is checked later, once the index is built.
std::uint64_t keywordMatrixMemoryNeeded(std::int32_t n,
                                        std::span<const std::u16string> rankedKeywords,
                                        const KeywordSetList& keywordSets);

// The percentage shown after k of n rows: 100 * k / n rounded to the nearest
// whole number, halves to the even one, in exact integer arithmetic.
std::int32_t matrixProgressPercent(std::int32_t k, std::int32_t n);

// The matrix as text: a header line of a tab and each keyword followed by a
// tab, then per row the keyword, a tab and each count followed by a tab. Every
// line ends with CR LF. Throws std::length_error when the text would not fit
// the available memory.
std::u16string formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                   const KeywordMatrix& matrix);

// The same, checked against a given amount of available memory in bytes.
std::u16string formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                   const KeywordMatrix& matrix, std::uint64_t availableBytes);

// The same, checked against the budget of a run, which then holds the text.
std::u16string formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                   const KeywordMatrix& matrix, MemoryBudget& budget);

// The same text written into `text`, replacing what it held, checked against
// `budget` (the machine's figure when it is null). Memory that the buffer or
// string already has is used again; a TextBuffer grows without being filled
// first. On a refusal `text` is left as it was.
void formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                         const KeywordMatrix& matrix, TextBuffer& text,
                         MemoryBudget* budget = nullptr);
void formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                         const KeywordMatrix& matrix, std::u16string& text,
                         MemoryBudget* budget = nullptr);

}  // namespace tallyweave
