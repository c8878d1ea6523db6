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

}  // namespace

void countOccurrences(KeywordStore& store, MemoryBudget* /*budget*/) {
  // Parsing has already mapped every keyword to its unique id, so counting is
  // one pass over the ids. The ids index the unique list of their own parse;
  // the store's lists are open to assignment, so one list of another parse
  // would make the ids count the wrong keywords or run past the counts.
  if (!store.allKeywords.fromSameParse(store.uniqueKeywords)) {
    throw std::logic_error("The keyword lists come from different parses.");
  }
  std::vector<std::int32_t> counts(store.uniqueKeywords.size(), 0);
  for (const std::uint32_t id : store.allKeywords.ids()) {
    ++counts[id];
  }
  store.keywordCounts = std::move(counts);
}

std::vector<std::int32_t> rankKeywords(KeywordStore& store, MemoryBudget* /*budget*/) {
  const std::size_t size = store.uniqueKeywords.size();
  if (store.keywordCounts.size() != size) {
    // Ranking stale or missing counts would silently drop or misplace
    // keywords; counting must run first.
    throw std::logic_error("The keywords must be counted before they are ranked.");
  }
  std::vector<Entry> entries(size);
  for (std::size_t i = 0; i < size; ++i) {
    entries[i] = {store.keywordCounts[i], static_cast<std::uint32_t>(i)};
  }
  RankingSort::sort(entries.data(), entries.size());
  std::reverse(entries.begin(), entries.end());

  std::vector<std::u16string> keywords;
  keywords.reserve(size);
  std::vector<std::int32_t> counts;
  counts.reserve(size);
  for (const Entry& entry : entries) {
    keywords.emplace_back(store.uniqueKeywords[entry.keyword]);
    counts.push_back(entry.count);
  }
  store.rankedKeywords = std::move(keywords);
  return counts;
}

}  // namespace tallyweave
