#include "core/keyword_matrix.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/available_memory.h"
#include "core/decimal_digits.h"
#include "core/text_writer.h"

namespace tallyweave {

// Gives the build write access to the cells that the table keeps read-only
// for everyone else.
struct KeywordMatrixBuilder {
  // Gives the table the size n. Its memory is used again when it holds
  // enough cells; otherwise new cells are allocated and left unwritten:
  // every row is cleared just before it is counted, so that the pages of a
  // large table are first touched row by row, between progress reports,
  // rather than all before the first one.
  static void prepare(KeywordMatrix& matrix, std::int32_t n) {
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    if (cells > matrix.capacity_) {
      empty(matrix);
      matrix.cells_.reset();
      matrix.capacity_ = 0;
      matrix.cells_ = KeywordMatrix::allocateCells(cells);
      matrix.capacity_ = cells;
    }
    matrix.size_ = n;
  }
  static void empty(KeywordMatrix& matrix) noexcept { matrix.size_ = 0; }
  static std::int32_t* row(KeywordMatrix& matrix, std::int32_t row) {
    return matrix.cells_.get() +
           static_cast<std::size_t>(row) * static_cast<std::size_t>(matrix.size_);
  }
};

namespace {

// While the matrix text is shown it exists three times: the UTF-16 string
// made here, the UTF-8 copy that the "Output" box encodes it into, and the
// box's own UTF-8 document. The UTF-8 copies of the digits and tabs that fill
// the text take half the size of the UTF-16 string, so counting the text at
// three times its UTF-16 size is a deliberate upper bound, which also leaves
// room for keywords outside ASCII and for what the document adds.
constexpr std::uint64_t kMatrixTextCopies = 3;

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > kSaturated - b ? kSaturated : a + b;
}

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > kSaturated / a ? kSaturated : a * b;
}

void requireValidSize(std::int32_t n, std::size_t rankedCount) {
  if (n < 1) {
    throw std::invalid_argument("The size of the keyword matrix must be at least 1.");
  }
  if (static_cast<std::size_t>(n) > rankedCount) {
    throw std::out_of_range("The size of the keyword matrix (" + std::to_string(n) +
                            ") exceeds the number of ranked keywords (" +
                            std::to_string(rankedCount) + ").");
  }
}

// The code units of the keyword columns: the header line and the first field
// of every row line, with their tabs and line ends, but without the cells.
std::uint64_t keywordColumnUnits(std::int32_t n, std::span<const std::u16string> rankedKeywords) {
  std::uint64_t units = 1 + 2;  // The corner tab and the header's line end.
  for (std::int32_t i = 0; i < n; ++i) {
    // Once in the header with its tab, once at the start of its row with a
    // tab and the row's line end.
    units += 2 * rankedKeywords[static_cast<std::size_t>(i)].size() + 1 + 1 + 2;
  }
  return units;
}

// Looks the first n ranked keywords up by value in the table that parsing
// built, and maps every unique keyword to its ranked position. A keyword
// listed twice maps to the position of its first listing, its canonical id;
// the build counts per canonical id and copies the counts to every listing.
// A ranked keyword that the parse does not have is in no set.
class RankedKeywordIndex {
 public:
  static constexpr std::uint32_t kNotRanked = std::numeric_limits<std::uint32_t>::max();

  RankedKeywordIndex(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                     const KeywordSetList& keywordSets)
      : rankedIdOfUnique_(keywordSets.uniqueKeywordCount(), kNotRanked),
        canonical_(static_cast<std::size_t>(n)) {
    for (std::uint32_t rank = 0; rank < canonical_.size(); ++rank) {
      canonical_[rank] = rank;
      if (const auto unique = keywordSets.findUniqueKeyword(rankedKeywords[rank])) {
        if (rankedIdOfUnique_[*unique] == kNotRanked) {
          rankedIdOfUnique_[*unique] = rank;
        }
        canonical_[rank] = rankedIdOfUnique_[*unique];
      }
    }
  }

  // The canonical id of a unique keyword, or kNotRanked.
  std::uint32_t ofUnique(std::uint32_t unique) const { return rankedIdOfUnique_[unique]; }
  std::uint32_t canonical(std::size_t rank) const { return canonical_[rank]; }

 private:
  std::vector<std::uint32_t> rankedIdOfUnique_;
  std::vector<std::uint32_t> canonical_;
};

// The ranked keywords of every set that holds any, each once per set, and for
// every ranked keyword the sets that hold it. Both are flat arrays with a
// start offset per entry, so that a large input costs few allocations.
struct SetIndex {
  LargeVector<std::uint32_t> setKeywordStarts;  // per listed set, plus one
  LargeVector<std::uint32_t> setKeywords;       // canonical ids
  std::vector<std::uint32_t> holderStarts;      // per canonical id, plus one
  LargeVector<std::uint32_t> holders;           // listed sets
};

SetIndex indexSets(const RankedKeywordIndex& index, std::size_t rankedCount,
                   const KeywordSetList& keywordSets) {
  // Parsing split and trimmed every set already and gave each keyword the id
  // of its unique keyword, so the sets need not be split again.
  constexpr std::uint32_t kNotRanked = RankedKeywordIndex::kNotRanked;
  SetIndex sets;
  // Both lists are sized once at their bounds, which the memory check has
  // counted (every set listed, every keyword a ranked one new to its set), so
  // that they never grow by copying; pages past what is written are never
  // touched.
  sets.setKeywordStarts.reserve(keywordSets.size() + 1);
  sets.setKeywords.reserve(keywordSets.keywordIds().size());
  sets.setKeywordStarts.push_back(0);
  // The last set in which each keyword was seen, to take it once per set.
  std::vector<std::uint32_t> lastSeenIn(rankedCount, std::numeric_limits<std::uint32_t>::max());
  std::vector<std::uint32_t> holderCounts(rankedCount + 1, 0);
  for (std::size_t set = 0; set < keywordSets.size(); ++set) {
    const auto listed = static_cast<std::uint32_t>(sets.setKeywordStarts.size() - 1);
    for (const std::uint32_t unique : keywordSets.keywordIdsOfSet(set)) {
      const std::uint32_t id = index.ofUnique(unique);
      if (id != kNotRanked && lastSeenIn[id] != listed) {
        lastSeenIn[id] = listed;
        sets.setKeywords.push_back(id);
        ++holderCounts[id + 1];
      }
    }
    if (sets.setKeywords.size() != sets.setKeywordStarts.back()) {
      sets.setKeywordStarts.push_back(static_cast<std::uint32_t>(sets.setKeywords.size()));
    }
  }

  // Lay the holder lists out one after another, then fill them in set order.
  for (std::size_t id = 0; id < rankedCount; ++id) {
    holderCounts[id + 1] += holderCounts[id];
  }
  sets.holderStarts = holderCounts;
  sets.holders.resize(sets.setKeywords.size());
  const std::size_t listedSets = sets.setKeywordStarts.size() - 1;
  for (std::size_t set = 0; set < listedSets; ++set) {
    for (std::uint32_t at = sets.setKeywordStarts[set]; at < sets.setKeywordStarts[set + 1]; ++at) {
      sets.holders[holderCounts[sets.setKeywords[at]]++] = static_cast<std::uint32_t>(set);
    }
  }
  return sets;
}

// A column whose keyword is listed earlier too, and that earlier column.
using RepeatedListing = std::pair<std::size_t, std::size_t>;

// What the lookup of the first n ranked keywords allocates besides the
// ranked id of every unique keyword: the canonical id of every listing.
std::uint64_t rankedKeywordIndexBytes(std::size_t n) { return n * sizeof(std::uint32_t); }

// The most that indexSets and the rows allocate for a build of size n: the
// lookup and the ranked id of every unique keyword, the per-set lists at the
// bounds they are reserved with, the holder lists (at most one entry per
// keyword), the per-keyword starts and last sets, and the rows' list of
// keywords listed twice.
std::uint64_t setIndexBytes(std::size_t n, const KeywordSetList& keywordSets) {
  constexpr std::uint64_t kId = sizeof(std::uint32_t);
  const std::uint64_t keywords = keywordSets.keywordIds().size();
  std::uint64_t bytes = rankedKeywordIndexBytes(n) + keywordSets.uniqueKeywordCount() * kId;
  // The lists that may be large lie in whole huge pages.
  bytes += largeMemoryFootprint((keywordSets.size() + 1) * kId);  // setKeywordStarts
  bytes += 2 * largeMemoryFootprint(keywords * kId);              // setKeywords, holders
  bytes += (2 * (std::uint64_t{n} + 1) + n) * kId;  // holderCounts, holderStarts, lastSeenIn
  bytes += n * sizeof(RepeatedListing);
  return bytes;
}

std::uint64_t tableBytes(std::int32_t n) {
  const auto count = static_cast<std::uint64_t>(n);
  return largeMemoryFootprint(
      saturatingMultiply(saturatingMultiply(count, count), sizeof(std::int32_t)));
}

std::uint64_t textBytes(std::uint64_t units) {
  const std::uint64_t copy = saturatingMultiply(units, sizeof(char16_t));
  // The text made here may lie in whole huge pages.
  return saturatingAdd(saturatingMultiply(copy, kMatrixTextCopies),
                       largeMemoryFootprint(copy) - copy);
}

std::size_t digitsOf(std::uint64_t value) {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// The most code units that the text can take, known before any row is
// counted: cell (i, j) counts sets that hold both keywords, so it is at most
// the number of sets that hold either, and it has at most the digits of the
// smaller of those. The digits of a minimum are the minimum of the digits,
// so the sum over all cells needs only how many keywords have each number of
// digits.
std::uint64_t textUnitsBound(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                             const RankedKeywordIndex& index, const SetIndex& sets) {
  constexpr std::size_t kMostDigits = 20;
  std::uint64_t keywordsWithDigits[kMostDigits + 1] = {};
  for (std::size_t rank = 0; rank < static_cast<std::size_t>(n); ++rank) {
    const std::uint32_t id = index.canonical(rank);
    ++keywordsWithDigits[digitsOf(sets.holderStarts[id + 1] - sets.holderStarts[id])];
  }
  const auto count = static_cast<std::uint64_t>(n);
  std::uint64_t units = saturatingAdd(keywordColumnUnits(n, rankedKeywords),
                                      saturatingMultiply(count, count));  // The cells' tabs.
  for (std::size_t a = 1; a <= kMostDigits; ++a) {
    for (std::size_t b = 1; b <= kMostDigits; ++b) {
      units = saturatingAdd(units, saturatingMultiply(saturatingMultiply(keywordsWithDigits[a],
                                                                         keywordsWithDigits[b]),
                                                      std::min(a, b)));
    }
  }
  return units;
}

[[noreturn]] void refuseText(std::int32_t n) {
  throw MemoryRefused(MemoryStage::MatrixText, memoryRefusalMessage(MemoryStage::MatrixText, n));
}

// The exact length of the text, checked against the budget, which then holds
// the text; refused before anything is allocated.
std::uint64_t checkedTextUnits(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                               const KeywordMatrix& matrix, MemoryBudget* budget,
                               std::uint64_t largestLength) {
  requireValidSize(n, rankedKeywords.size());
  if (matrix.size() != n) {
    throw std::invalid_argument("The keyword matrix does not have the size asked for.");
  }
  std::uint64_t units = keywordColumnUnits(n, rankedKeywords);
  for (std::int32_t row = 0; row < n; ++row) {
    for (const std::int32_t cell : matrix.row(row)) {
      units += decimalDigits(cell) + 1;
    }
  }
  if (units > largestLength) {
    refuseText(n);
  }
  if (budget != nullptr) {
    budget->require(textBytes(units), MemoryStage::MatrixText, n);
    budget->hold(largeMemoryFootprint(units * sizeof(char16_t)));
  } else {
    MemoryBudget::forRun().require(textBytes(units), MemoryStage::MatrixText, n);
  }
  return units;
}

template <typename Writer>
void writeKeywordMatrix(Writer& out, std::int32_t n, std::span<const std::u16string> rankedKeywords,
                        const KeywordMatrix& matrix) {
  out.put(u'\t');
  for (std::int32_t column = 0; column < n; ++column) {
    out.put(rankedKeywords[static_cast<std::size_t>(column)]);
    out.put(u'\t');
  }
  out.put(u"\r\n");
  for (std::int32_t row = 0; row < n; ++row) {
    out.put(rankedKeywords[static_cast<std::size_t>(row)]);
    out.put(u'\t');
    for (const std::int32_t cell : matrix.row(row)) {
      out.putDecimal(cell);
      out.put(u'\t');
    }
    out.put(u"\r\n");
  }
  out.finish();
}

}  // namespace

KeywordMatrix::KeywordMatrix(const KeywordMatrix& other) : size_(other.size_) {
  if (cellCount() > 0) {
    cells_ = allocateCells(cellCount());
    capacity_ = cellCount();
    std::copy(other.cells_.get(), other.cells_.get() + cellCount(), cells_.get());
  }
}

KeywordMatrix& KeywordMatrix::operator=(const KeywordMatrix& other) {
  if (this != &other) {
    KeywordMatrix copy(other);
    *this = std::move(copy);
  }
  return *this;
}

std::int32_t KeywordMatrix::at(std::int32_t row, std::int32_t column) const {
  if (row < 0 || row >= size_ || column < 0 || column >= size_) {
    throw std::out_of_range("No such cell in the keyword matrix.");
  }
  return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(size_) +
                static_cast<std::size_t>(column)];
}

std::span<const std::int32_t> KeywordMatrix::row(std::int32_t row) const {
  if (row < 0 || row >= size_) {
    throw std::out_of_range("No such row in the keyword matrix.");
  }
  return {cells_.get() + static_cast<std::size_t>(row) * static_cast<std::size_t>(size_),
          static_cast<std::size_t>(size_)};
}

std::uint64_t keywordMatrixMemoryNeeded(std::int32_t n,
                                        std::span<const std::u16string> rankedKeywords) {
  if (n <= 0) {
    return 0;
  }
  const auto count = static_cast<std::uint64_t>(n);
  // Every cell takes at least one digit and its tab.
  const std::uint64_t textUnits = saturatingAdd(
      saturatingMultiply(saturatingMultiply(count, count), 2),
      keywordColumnUnits(
          static_cast<std::int32_t>(std::min<std::uint64_t>(count, rankedKeywords.size())),
          rankedKeywords));
  return saturatingAdd(tableBytes(n), textBytes(textUnits));
}

std::uint64_t keywordMatrixMemoryNeeded(std::int32_t n,
                                        std::span<const std::u16string> rankedKeywords,
                                        const KeywordSetList& keywordSets) {
  if (n <= 0) {
    return 0;
  }
  // The index is freed when the build returns, before the text is made, so
  // the two never exist at once; the table lives through both.
  const std::uint64_t least = keywordMatrixMemoryNeeded(n, rankedKeywords);
  const std::uint64_t table = tableBytes(n);
  const std::uint64_t index = setIndexBytes(static_cast<std::size_t>(n), keywordSets);
  return std::max(least, saturatingAdd(table, index));
}

KeywordMatrix buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                 const KeywordSetList& keywordSets,
                                 const std::function<void(std::int32_t)>& progress) {
  MemoryBudget budget = MemoryBudget::forRun();
  return buildKeywordMatrix(n, rankedKeywords, keywordSets, progress, budget);
}

KeywordMatrix buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                 const KeywordSetList& keywordSets,
                                 const std::function<void(std::int32_t)>& progress,
                                 std::uint64_t availableBytes) {
  MemoryBudget budget(availableBytes);
  return buildKeywordMatrix(n, rankedKeywords, keywordSets, progress, budget);
}

KeywordMatrix buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                 const KeywordSetList& keywordSets,
                                 const std::function<void(std::int32_t)>& progress,
                                 MemoryBudget& budget) {
  KeywordMatrix matrix;
  buildKeywordMatrix(n, rankedKeywords, keywordSets, progress, matrix, &budget);
  return matrix;
}

void buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                        const KeywordSetList& keywordSets,
                        const std::function<void(std::int32_t)>& progress, KeywordMatrix& matrix,
                        MemoryBudget* budget) {
  requireValidSize(n, rankedKeywords.size());
  MemoryBudget own = budget != nullptr ? MemoryBudget(0) : MemoryBudget::forRun();
  MemoryBudget& run = budget != nullptr ? *budget : own;
  run.require(keywordMatrixMemoryNeeded(n, rankedKeywords, keywordSets), MemoryStage::MatrixBuild,
              n);
  const std::uint64_t table = tableBytes(n);
  run.hold(table);
  const auto size = static_cast<std::size_t>(n);

  std::optional<RankedKeywordIndex> index;
  SetIndex sets;
  try {
    index.emplace(n, rankedKeywords, keywordSets);
    sets = indexSets(*index, size, keywordSets);
    // A text that could not be shown is refused now, before the rows, rather
    // than after the user has watched the build reach 100%.
    run.require(textBytes(textUnitsBound(n, rankedKeywords, *index, sets)), MemoryStage::MatrixText,
                n);
    // Only now, with every check passed, is the caller's table given up.
    KeywordMatrixBuilder::prepare(matrix, n);
  } catch (...) {
    run.release(table);
    throw;
  }

  // Row i walks the sets that hold keyword i and adds one to the column of
  // every ranked keyword in each of them, counting straight into the row,
  // which stays in cache while it is counted. The walk finishes the row, so
  // the report after it is honest. A keyword listed twice is counted in the
  // column of its first listing (its canonical id) and copied to the others.
  std::vector<RepeatedListing> repeatedListings;
  for (std::size_t column = 0; column < size; ++column) {
    if (index->canonical(column) != column) {
      repeatedListings.emplace_back(column, index->canonical(column));
    }
  }
  try {
    for (std::int32_t row = 0; row < n; ++row) {
      std::int32_t* cells = KeywordMatrixBuilder::row(matrix, row);
      std::fill(cells, cells + size, 0);
      const std::uint32_t id = index->canonical(static_cast<std::size_t>(row));
      for (std::uint32_t at = sets.holderStarts[id]; at < sets.holderStarts[id + 1]; ++at) {
        const std::uint32_t set = sets.holders[at];
        for (std::uint32_t k = sets.setKeywordStarts[set]; k < sets.setKeywordStarts[set + 1];
             ++k) {
          ++cells[sets.setKeywords[k]];
        }
      }
      for (const auto& [column, first] : repeatedListings) {
        cells[column] = cells[first];
      }
      if (progress) {
        progress(row + 1);
      }
    }
  } catch (...) {
    // A report that throws ends the build; a table of unfinished rows must
    // not pass for a result.
    KeywordMatrixBuilder::empty(matrix);
    throw;
  }
}

std::int32_t matrixProgressPercent(std::int32_t k, std::int32_t n) {
  if (n < 1) {
    throw std::invalid_argument("The number of matrix rows must be at least 1.");
  }
  const std::int64_t scaled = std::int64_t{100} * k;
  const std::int64_t quotient = scaled / n;
  const std::int64_t remainder = scaled - quotient * n;
  const bool roundUp = 2 * remainder > n || (2 * remainder == n && quotient % 2 != 0);
  return static_cast<std::int32_t>(roundUp ? quotient + 1 : quotient);
}

std::u16string formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                   const KeywordMatrix& matrix) {
  std::u16string text;
  formatKeywordMatrix(n, rankedKeywords, matrix, text, nullptr);
  return text;
}

std::u16string formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                   const KeywordMatrix& matrix, std::uint64_t availableBytes) {
  MemoryBudget budget(availableBytes);
  return formatKeywordMatrix(n, rankedKeywords, matrix, budget);
}

std::u16string formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                   const KeywordMatrix& matrix, MemoryBudget& budget) {
  std::u16string text;
  formatKeywordMatrix(n, rankedKeywords, matrix, text, &budget);
  return text;
}

void formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                         const KeywordMatrix& matrix, TextBuffer& text, MemoryBudget* budget) {
  const std::uint64_t units = checkedTextUnits(n, rankedKeywords, matrix, budget,
                                               std::numeric_limits<std::size_t>::max() / 2);
  text.resizeForOverwrite(static_cast<std::size_t>(units));
  UnitWriter out(text.data());
  writeKeywordMatrix(out, n, rankedKeywords, matrix);
}

void formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                         const KeywordMatrix& matrix, std::u16string& text, MemoryBudget* budget) {
  const std::uint64_t units = checkedTextUnits(n, rankedKeywords, matrix, budget, text.max_size());
  text.clear();
  text.reserve(static_cast<std::size_t>(units));
  StringAppender out(text);
  writeKeywordMatrix(out, n, rankedKeywords, matrix);
}

}  // namespace tallyweave
