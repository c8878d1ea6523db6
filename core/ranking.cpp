#include "core/ranking.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace tallyweave {
namespace {

// A count and the keyword it belongs to, which travel together through the
// sort. The keyword is held as its position in uniqueKeywords; the strings are
// copied only once the order is known.
struct Entry {
  std::int32_t count;
  std::uint32_t keyword;
};

// The introspective sort whose tie order the output depends on. Keywords with
// equal counts end up in an order that only this exact sequence of compares,
// exchanges and moves produces, so every step below is deliberate; a library
// sort, even a stable one, gives a different order. Ranges are given by their
// first entry and their size.
class RankingSort {
 public:
  static void sort(Entry* entries, std::size_t size) {
    if (size < 2) {
      return;
    }
    const int budget = 2 * static_cast<int>(std::bit_width(size));
    sortRange(entries, size, budget);
  }

 private:
  static constexpr std::size_t kInsertionSortLimit = 16;

  static void compareExchange(Entry* entries, std::size_t i, std::size_t j) {
    if (entries[i].count > entries[j].count) {
      std::swap(entries[i], entries[j]);
    }
  }

  static void sortRange(Entry* entries, std::size_t size, int budget) {
    while (size > 1) {
      if (size <= kInsertionSortLimit) {
        if (size == 2) {
          compareExchange(entries, 0, 1);
        } else if (size == 3) {
          compareExchange(entries, 0, 1);
          compareExchange(entries, 0, 2);
          compareExchange(entries, 1, 2);
        } else {
          insertionSort(entries, size);
        }
        return;
      }
      if (budget == 0) {
        heapSort(entries, size);
        return;
      }
      --budget;
      const std::size_t pivot = partition(entries, size);
      // The upper part is finished first, by a nested sort that starts with
      // the budget left now; the loop goes on with the lower part.
      sortRange(entries + pivot + 1, size - pivot - 1, budget);
      size = pivot;
    }
  }

  static std::size_t partition(Entry* entries, std::size_t size) {
    const std::size_t hi = size - 1;
    const std::size_t mid = hi / 2;
    compareExchange(entries, 0, mid);
    compareExchange(entries, 0, hi);
    compareExchange(entries, mid, hi);
    const std::int32_t pivot = entries[mid].count;
    std::swap(entries[mid], entries[hi - 1]);
    std::size_t left = 0;
    std::size_t right = hi - 1;
    while (true) {
      // The median of three leaves a count no greater than the pivot at 0 and
      // the pivot itself at hi - 1, which stop both scans inside the range.
      while (entries[++left].count < pivot) {
      }
      while (pivot < entries[--right].count) {
      }
      if (left >= right) {
        break;
      }
      std::swap(entries[left], entries[right]);
    }
    if (left != hi - 1) {
      std::swap(entries[left], entries[hi - 1]);
    }
    return left;
  }

  static void insertionSort(Entry* entries, std::size_t size) {
    for (std::size_t i = 1; i < size; ++i) {
      const Entry taken = entries[i];
      std::size_t j = i;
      while (j > 0 && taken.count < entries[j - 1].count) {
        entries[j] = entries[j - 1];
        --j;
      }
      entries[j] = taken;
    }
  }

  // Heap sort with the nodes numbered from 1, node k at position k - 1.
  static void heapSort(Entry* entries, std::size_t size) {
    for (std::size_t node = size / 2; node >= 1; --node) {
      siftDown(entries, node, size);
    }
    for (std::size_t last = size; last > 1; --last) {
      std::swap(entries[0], entries[last - 1]);
      siftDown(entries, 1, last - 1);
    }
  }

  static void siftDown(Entry* entries, std::size_t node, std::size_t heapSize) {
    const Entry taken = entries[node - 1];
    while (node <= heapSize / 2) {
      std::size_t child = 2 * node;
      if (child < heapSize && entries[child - 1].count < entries[child].count) {
        ++child;
      }
      if (!(taken.count < entries[child - 1].count)) {
        break;
      }
      entries[node - 1] = entries[child - 1];
      node = child;
    }
    entries[node - 1] = taken;
  }
};

// What the allocator takes for a block of `bytes`: the request with its
// header, rounded to the allocator's 16-byte granule, at least the smallest
// block. This is glibc's layout on 64-bit machines; the ranked copies are
// hundreds of thousands of small blocks, so the overhead is a good part of
// their size and is counted.
std::uint64_t heapBlockBytes(std::uint64_t bytes) {
  constexpr std::uint64_t kHeader = 8;
  constexpr std::uint64_t kGranule = 16;
  constexpr std::uint64_t kSmallest = 32;
  return std::max(kSmallest, (bytes + kHeader + kGranule - 1) / kGranule * kGranule);
}

// The heap that one copy of a keyword takes: nothing when the string keeps it
// inside itself, else a block of its code units and the terminating null.
std::uint64_t keywordCopyBytes(std::size_t length) {
  static const std::size_t inPlaceUnits = std::u16string().capacity();
  return length <= inPlaceUnits ? 0 : heapBlockBytes((length + 1) * sizeof(char16_t));
}

// A run's budget, or one of the machine's figure made for this call alone.
class BudgetOrOwn {
 public:
  explicit BudgetOrOwn(MemoryBudget* budget)
      : own_(budget != nullptr ? MemoryBudget(0) : MemoryBudget::forRun()),
        budget_(budget != nullptr ? *budget : own_) {}
  BudgetOrOwn(const BudgetOrOwn&) = delete;
  BudgetOrOwn& operator=(const BudgetOrOwn&) = delete;
  MemoryBudget& operator*() noexcept { return budget_; }
  MemoryBudget* operator->() noexcept { return &budget_; }

 private:
  MemoryBudget own_;
  MemoryBudget& budget_;
};

void requireCountsOfThisParse(const KeywordStore& store) {
  if (store.keywordCounts.size() != store.uniqueKeywords.size()) {
    // Ranking stale or missing counts would silently drop or misplace
    // keywords; counting must run first.
    throw std::logic_error("The keywords must be counted before they are ranked.");
  }
}

// The part of the ranking's memory that stays once it returns: the ranked
// counts, the array of ranked keywords and the heap blocks of their copies.
std::uint64_t rankedArraysBytes(const KeywordStore& store) {
  const std::size_t size = store.uniqueKeywords.size();
  std::uint64_t bytes = size * (sizeof(std::int32_t) + sizeof(std::u16string));
  for (std::size_t i = 0; i < size; ++i) {
    bytes += keywordCopyBytes(store.uniqueKeywords[i].size());
  }
  return bytes;
}

}  // namespace

std::uint64_t countingMemoryNeeded(const KeywordStore& store) {
  return store.uniqueKeywords.size() * sizeof(std::int32_t);
}

std::uint64_t rankingMemoryNeeded(const KeywordStore& store) {
  return rankedArraysBytes(store) + store.uniqueKeywords.size() * sizeof(Entry);
}

void countOccurrences(KeywordStore& store, MemoryBudget* budget) {
  // Parsing has already mapped every keyword to its unique id, so counting is
  // one pass over the ids. The ids index the unique list of their own parse;
  // the store's lists are open to assignment, so one list of another parse
  // would make the ids count the wrong keywords or run past the counts.
  if (!store.allKeywords.fromSameParse(store.uniqueKeywords)) {
    throw std::logic_error("The keyword lists come from different parses.");
  }
  BudgetOrOwn run(budget);
  // The counts are required at their full size even when the store's list
  // still has the room from an earlier run: memory kept for reuse counts as
  // available only through the run's budget (MemoryBudget::forRun).
  const std::uint64_t bytes = countingMemoryNeeded(store);
  run->require(bytes, MemoryStage::Count);
  // Parsing emptied the list but kept its memory, which a repeated run fills
  // again without asking the system for fresh pages.
  store.keywordCounts.assign(store.uniqueKeywords.size(), 0);
  run->hold(bytes);
  std::int32_t* counts = store.keywordCounts.data();
  for (const std::uint32_t id : store.allKeywords.ids()) {
    ++counts[id];
  }
}

std::vector<std::int32_t> rankKeywords(KeywordStore& store, MemoryBudget* budget) {
  std::vector<std::int32_t> counts;
  rankKeywords(store, counts, budget);
  return counts;
}

void rankKeywords(KeywordStore& store, std::vector<std::int32_t>& rankedCounts,
                  MemoryBudget* budget) {
  requireCountsOfThisParse(store);
  BudgetOrOwn run(budget);
  const std::size_t size = store.uniqueKeywords.size();
  const std::uint64_t staying = rankedArraysBytes(store);
  const std::uint64_t sorting = size * sizeof(Entry);
  // Everything is checked before anything is allocated or replaced, so that a
  // refusal leaves the store and the caller's counts as they were.
  run->require(staying + sorting, MemoryStage::Rank);

  std::vector<Entry> entries(size);
  for (std::size_t i = 0; i < size; ++i) {
    entries[i] = {store.keywordCounts[i], static_cast<std::uint32_t>(i)};
  }
  RankingSort::sort(entries.data(), entries.size());
  std::reverse(entries.begin(), entries.end());

  rankedCounts.clear();
  rankedCounts.reserve(size);
  for (const Entry& entry : entries) {
    rankedCounts.push_back(entry.count);
  }

  // The ranked keywords are copies, but the store alone holds the previous
  // ranking, so its array and strings are filled again rather than freed and
  // allocated anew: a repeated run over the same text then needs no fresh
  // memory at all. A string short of room gets a new one of exactly its
  // keyword's size, as a fresh copy would.
  // Until the copies are complete the store holds no ranking, so that a
  // failure part way (memory the system would not give after all) cannot
  // leave one that mixes two runs.
  std::vector<std::u16string> keywords;
  if (store.rankedKeywords) {
    keywords = std::move(*store.rankedKeywords);
    store.rankedKeywords.reset();
  }
  if (keywords.size() > size) {
    keywords.erase(keywords.begin() + static_cast<std::ptrdiff_t>(size), keywords.end());
  }
  keywords.reserve(size);
  keywords.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::u16string_view keyword = store.uniqueKeywords[entries[i].keyword];
    std::u16string& copy = keywords[i];
    if (copy.capacity() >= keyword.size()) {
      copy.assign(keyword);
    } else {
      copy = std::u16string(keyword);
    }
  }
  store.rankedKeywords = std::move(keywords);
  run->hold(staying);
}

}  // namespace tallyweave
