#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A direct model of the keyword engine, written for the fuzz target to check
// the engine against. It is slow on purpose: it splits with plain loops, keeps
// every keyword as a string of its own, looks keywords up in an ordered map and
// never touches the engine's own white space test or trim.
namespace tallyweave::fuzz {

// The 25 code points with the Unicode White_Space property, in ascending order.
inline constexpr std::array<char16_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

inline bool modelIsWhiteSpace(char16_t unit) {
  return std::binary_search(kWhiteSpace.begin(), kWhiteSpace.end(), unit);
}

// The pieces between separators: k separators make k + 1 pieces, empty ones
// included.
inline std::vector<std::u16string_view> modelSplit(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == separator) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

inline std::u16string_view modelTrim(std::u16string_view piece) {
  std::size_t first = 0;
  std::size_t last = piece.size();
  while (first < last && modelIsWhiteSpace(piece[first])) {
    ++first;
  }
  while (last > first && modelIsWhiteSpace(piece[last - 1])) {
    --last;
  }
  return piece.substr(first, last - first);
}

// What parsing and counting must give for one text. The sets and keywords are
// views into that text, which must outlive the tables.
struct ModelTables {
  std::vector<std::u16string_view> sets;
  std::vector<std::u16string_view> allKeywords;
  std::vector<std::u16string> uniqueKeywords;
  std::vector<std::int32_t> counts;
  // For every set, the positions in uniqueKeywords of the keywords it holds,
  // each once.
  std::vector<std::set<std::size_t>> setMembers;
};

inline ModelTables modelParseAndCount(std::u16string_view text) {
  ModelTables tables;
  std::map<std::u16string, std::size_t, std::less<>> positions;
  for (const std::u16string_view set : modelSplit(text, u'\n')) {
    tables.sets.push_back(set);
    std::set<std::size_t>& members = tables.setMembers.emplace_back();
    for (const std::u16string_view piece : modelSplit(set, u',')) {
      const std::u16string_view keyword = modelTrim(piece);
      auto it = positions.find(keyword);
      if (it == positions.end()) {
        it = positions.emplace(std::u16string(keyword), tables.uniqueKeywords.size()).first;
        tables.uniqueKeywords.emplace_back(keyword);
        tables.counts.push_back(0);
      }
      ++tables.counts[it->second];
      members.insert(it->second);
      tables.allKeywords.push_back(keyword);
    }
  }
  return tables;
}

// Which of the sort's ways a run took, so that the seed writer can show that
// its inputs reach each of them.
struct SortPaths {
  bool smallExchanges = false;  // a range of two or three
  bool insertion = false;       // a range of 4 to 16
  bool partition = false;
  bool heap = false;
  bool heapWithTies = false;  // a heap sort of a range that holds equal entries
};

// The introspective sort that fixes the order of equal counts, step for step:
// median-of-three partitions with a depth budget, the upper part first in a
// nested sort and the lower part in the loop, heap sort once the budget is
// spent, and small ranges finished by compare-and-exchange or insertion. It
// sorts into ascending order by `less`; entries travel whole. It is generic so
// that the seed writer can run it against an adversary that decides the
// values only as they are compared.
template <typename Entry, typename Less>
class ModelIntroSort {
 public:
  ModelIntroSort(std::span<Entry> entries, Less less, SortPaths* paths = nullptr)
      : entries_(entries), less_(less), paths_(paths) {}

  void run() {
    const std::size_t n = entries_.size();
    if (n < 2) {
      return;
    }
    // 2 x (floor(log2 n) + 1), and floor(log2 n) + 1 is the bit width of n.
    const int budget = 2 * static_cast<int>(std::bit_width(n));
    sortRange(0, n, budget);
  }

 private:
  Entry& at(std::size_t position) { return entries_[position]; }

  void compareExchange(std::size_t i, std::size_t j) {
    if (less_(at(j), at(i))) {
      std::swap(at(i), at(j));
    }
  }

  void sortRange(std::size_t base, std::size_t m, int budget) {
    while (m > 1) {
      if (m <= 16) {
        finishSmall(base, m);
        return;
      }
      if (budget == 0) {
        heapSort(base, m);
        return;
      }
      --budget;
      const std::size_t p = partition(base, m);
      sortRange(base + p + 1, m - p - 1, budget);
      m = p;
    }
  }

  void finishSmall(std::size_t base, std::size_t m) {
    if (m <= 3) {
      if (paths_ != nullptr) {
        paths_->smallExchanges = true;
      }
      compareExchange(base, base + 1);
      if (m == 3) {
        compareExchange(base, base + 2);
        compareExchange(base + 1, base + 2);
      }
      return;
    }
    if (paths_ != nullptr) {
      paths_->insertion = true;
    }
    for (std::size_t i = 1; i < m; ++i) {
      Entry taken = at(base + i);
      std::size_t j = i;
      while (j > 0 && less_(taken, at(base + j - 1))) {
        at(base + j) = at(base + j - 1);
        --j;
      }
      at(base + j) = taken;
    }
  }

  std::size_t partition(std::size_t base, std::size_t m) {
    if (paths_ != nullptr) {
      paths_->partition = true;
    }
    const std::size_t hi = m - 1;
    const std::size_t mid = hi / 2;
    compareExchange(base, base + mid);
    compareExchange(base, base + hi);
    compareExchange(base + mid, base + hi);
    const Entry pivot = at(base + mid);
    std::swap(at(base + mid), at(base + hi - 1));
    std::size_t left = 0;
    std::size_t right = hi - 1;
    for (;;) {
      ++left;
      while (less_(at(base + left), pivot)) {
        ++left;
      }
      --right;
      while (less_(pivot, at(base + right))) {
        --right;
      }
      if (left >= right) {
        break;
      }
      std::swap(at(base + left), at(base + right));
    }
    if (left != hi - 1) {
      std::swap(at(base + left), at(base + hi - 1));
    }
    return left;
  }

  // Nodes are numbered from 1; node k is position base + k - 1.
  Entry& node(std::size_t base, std::size_t k) { return at(base + k - 1); }

  void siftDown(std::size_t base, std::size_t k, std::size_t size) {
    Entry taken = node(base, k);
    while (k <= size / 2) {
      std::size_t child = 2 * k;
      if (child < size && less_(node(base, child), node(base, child + 1))) {
        ++child;
      }
      if (!less_(taken, node(base, child))) {
        break;
      }
      node(base, k) = node(base, child);
      k = child;
    }
    node(base, k) = taken;
  }

  void heapSort(std::size_t base, std::size_t m) {
    if (paths_ != nullptr) {
      paths_->heap = true;
      for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = i + 1; j < m; ++j) {
          if (!less_(at(base + i), at(base + j)) && !less_(at(base + j), at(base + i))) {
            paths_->heapWithTies = true;
          }
        }
      }
    }
    for (std::size_t k = m / 2; k >= 1; --k) {
      siftDown(base, k, m);
    }
    for (std::size_t t = m; t >= 2; --t) {
      std::swap(node(base, 1), node(base, t));
      siftDown(base, 1, t - 1);
    }
  }

  std::span<Entry> entries_;
  Less less_;
  SortPaths* paths_;
};

// The ranking of counts given in order of first appearance: the positions of
// the keywords, most frequent first, in the order that the sort and the
// reversal after it leave them.
inline std::vector<std::size_t> modelRank(std::span<const std::int32_t> counts,
                                          SortPaths* paths = nullptr) {
  using Entry = std::pair<std::int32_t, std::size_t>;
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    entries.emplace_back(counts[i], i);
  }
  const auto less = [](const Entry& a, const Entry& b) { return a.first < b.first; };
  ModelIntroSort<Entry, decltype(less)>(entries, less, paths).run();
  std::vector<std::size_t> order;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    order.push_back(it->second);
  }
  return order;
}

}  // namespace tallyweave::fuzz
