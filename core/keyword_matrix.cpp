#include "core/keyword_matrix.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/available_memory.h"
#include "core/decimal_digits.h"

namespace tallyweave {

// Gives the build write access to the cells that the table keeps read-only
// for everyone else.
struct KeywordMatrixBuilder {
  static KeywordMatrix create(std::int32_t n) {
    KeywordMatrix matrix;
    matrix.cells_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
    matrix.size_ = n;
    return matrix;
  }
  static std::int32_t* row(KeywordMatrix& matrix, std::int32_t row) {
    return matrix.cells_.data() +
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

[[noreturn]] void throwTooLarge(std::int32_t n) {
  std::string message = "The keyword matrix of ";
  message += std::to_string(n);
  message += " x ";
  message += std::to_string(n);
  message += " is too large for the available memory. Please choose a smaller size.";
  throw std::length_error(message);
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
  std::vector<std::uint32_t> setKeywordStarts;  // per listed set, plus one
  std::vector<std::uint32_t> setKeywords;       // canonical ids
  std::vector<std::uint32_t> holderStarts;      // per canonical id, plus one
  std::vector<std::uint32_t> holders;           // listed sets
};

SetIndex indexSets(const RankedKeywordIndex& index, std::size_t rankedCount,
                   const KeywordSetList& keywordSets) {
  // Parsing split and trimmed every set already and gave each keyword the id
  // of its unique keyword, so the sets need not be split again.
  constexpr std::uint32_t kNotRanked = RankedKeywordIndex::kNotRanked;
  SetIndex sets;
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

}  // namespace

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
  return std::span<const std::int32_t>(cells_).subspan(
      static_cast<std::size_t>(row) * static_cast<std::size_t>(size_),
      static_cast<std::size_t>(size_));
}

std::uint64_t keywordMatrixMemoryNeeded(std::int32_t n,
                                        std::span<const std::u16string> rankedKeywords) {
  if (n <= 0) {
    return 0;
  }
  const auto count = static_cast<std::uint64_t>(n);
  const std::uint64_t cells = saturatingMultiply(count, count);
  const std::uint64_t table = saturatingMultiply(cells, sizeof(std::int32_t));
  // Every cell takes at least one digit and its tab.
  const std::uint64_t textUnits = saturatingAdd(
      saturatingMultiply(cells, 2),
      keywordColumnUnits(
          static_cast<std::int32_t>(std::min<std::uint64_t>(count, rankedKeywords.size())),
          rankedKeywords));
  const std::uint64_t text =
      saturatingMultiply(saturatingMultiply(textUnits, sizeof(char16_t)), kMatrixTextCopies);
  return saturatingAdd(table, text);
}

KeywordMatrix buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                 const KeywordSetList& keywordSets,
                                 const std::function<void(std::int32_t)>& progress) {
  return buildKeywordMatrix(n, rankedKeywords, keywordSets, progress, availableMemoryBytes());
}

KeywordMatrix buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                 const KeywordSetList& keywordSets,
                                 const std::function<void(std::int32_t)>& progress,
                                 std::uint64_t availableBytes) {
  requireValidSize(n, rankedKeywords.size());
  if (keywordMatrixMemoryNeeded(n, rankedKeywords) > availableBytes) {
    throwTooLarge(n);
  }
  KeywordMatrix matrix = KeywordMatrixBuilder::create(n);
  const auto size = static_cast<std::size_t>(n);

  const RankedKeywordIndex index(n, rankedKeywords, keywordSets);
  const SetIndex sets = indexSets(index, size, keywordSets);

  // Row i walks the sets that hold keyword i and adds one to the column of
  // every ranked keyword in each of them. The walk finishes the row, so the
  // report after it is honest. Counts are kept per canonical id and then
  // copied out, which also serves a keyword that is listed twice.
  std::vector<std::int32_t> counts(size, 0);
  for (std::int32_t row = 0; row < n; ++row) {
    std::fill(counts.begin(), counts.end(), 0);
    const std::uint32_t id = index.canonical(static_cast<std::size_t>(row));
    for (std::uint32_t at = sets.holderStarts[id]; at < sets.holderStarts[id + 1]; ++at) {
      const std::uint32_t set = sets.holders[at];
      for (std::uint32_t k = sets.setKeywordStarts[set]; k < sets.setKeywordStarts[set + 1]; ++k) {
        ++counts[sets.setKeywords[k]];
      }
    }
    std::int32_t* cells = KeywordMatrixBuilder::row(matrix, row);
    for (std::size_t column = 0; column < size; ++column) {
      cells[column] = counts[index.canonical(column)];
    }
    if (progress) {
      progress(row + 1);
    }
  }
  return matrix;
}

KeywordMatrix buildKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                 const KeywordSetList& keywordSets,
                                 const std::function<void(std::int32_t)>& progress,
                                 MemoryBudget& budget) {
  return buildKeywordMatrix(n, rankedKeywords, keywordSets, progress, budget.left());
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
  return formatKeywordMatrix(n, rankedKeywords, matrix, availableMemoryBytes());
}

std::u16string formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                   const KeywordMatrix& matrix, std::uint64_t availableBytes) {
  requireValidSize(n, rankedKeywords.size());
  if (matrix.size() != n) {
    throw std::invalid_argument("The keyword matrix does not have the size asked for.");
  }

  // The exact length first, so that the text is allocated once and can be
  // checked against the available memory before it is.
  std::uint64_t units = keywordColumnUnits(n, rankedKeywords);
  for (std::int32_t row = 0; row < n; ++row) {
    for (const std::int32_t cell : matrix.row(row)) {
      units += decimalDigits(cell) + 1;
    }
  }
  if (saturatingMultiply(units * sizeof(char16_t), kMatrixTextCopies) > availableBytes ||
      units > std::u16string().max_size()) {
    throwTooLarge(n);
  }

  std::u16string text(static_cast<std::size_t>(units), u'\0');
  char16_t* out = text.data();
  const auto put = [&out](std::u16string_view part) {
    out = std::copy(part.begin(), part.end(), out);
  };
  *out++ = u'\t';
  for (std::int32_t column = 0; column < n; ++column) {
    put(rankedKeywords[static_cast<std::size_t>(column)]);
    *out++ = u'\t';
  }
  put(u"\r\n");
  for (std::int32_t row = 0; row < n; ++row) {
    put(rankedKeywords[static_cast<std::size_t>(row)]);
    *out++ = u'\t';
    for (const std::int32_t cell : matrix.row(row)) {
      out = writeDecimal(out, cell);
      *out++ = u'\t';
    }
    put(u"\r\n");
  }
  return text;
}

}  // namespace tallyweave

namespace tallyweave {

std::u16string formatKeywordMatrix(std::int32_t n, std::span<const std::u16string> rankedKeywords,
                                   const KeywordMatrix& matrix, MemoryBudget& budget) {
  return formatKeywordMatrix(n, rankedKeywords, matrix, budget.left());
}

}  // namespace tallyweave
