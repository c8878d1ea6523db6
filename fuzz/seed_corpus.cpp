// Writes the engine fuzzer's seed corpus (fuzz/corpus/) into the folder given
// as its one argument: a few inputs for each shape of text that the engine must
// get right, and rankings that go through every way of the sort. Run it again
// after a change to the input format in fuzz_input.h, and commit the result:
//   build/fuzz/fuzz/tallyweave_fuzz_seeds fuzz/corpus

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/engine_model.h"
#include "fuzz/fuzz_input.h"

namespace tallyweave::fuzz {
namespace {

struct Seed {
  std::string name;
  std::int32_t matrixSize;
  std::u16string text;
  int hashMode = 0;
};

// The keyword of position `id` in a numbered run of distinct keywords.
char16_t numbered(std::size_t id) { return static_cast<char16_t>(kFirstNumbered + id); }

// A text in which keyword `id` occurs counts[id] times and the keywords first
// appear in the order of their ids. The repeats follow round-robin, seven
// keywords to a line, so that the sets share keywords and the matrix has
// more than a diagonal.
std::u16string textWithCounts(std::span<const std::int32_t> counts) {
  std::vector<std::size_t> occurrences;
  std::vector<std::int32_t> left(counts.begin(), counts.end());
  for (std::size_t id = 0; id < counts.size(); ++id) {
    occurrences.push_back(id);
    --left[id];
  }
  for (bool any = true; any;) {
    any = false;
    for (std::size_t id = 0; id < counts.size(); ++id) {
      if (left[id] > 0) {
        occurrences.push_back(id);
        --left[id];
        any = true;
      }
    }
  }
  std::u16string text;
  for (std::size_t i = 0; i < occurrences.size(); ++i) {
    if (i > 0) {
      text += i % 7 == 0 ? u'\n' : u',';
    }
    text += numbered(occurrences[i]);
  }
  return text;
}

// Counts that drive the sort's partitions into the worst case until the depth
// budget runs out, found with McIlroy's adversary: the values stay undecided
// ("gas") until a comparison needs them, and the adversary then fixes them so
// that each pivot lands near an end of its range. The undecided ones left at
// the end share the highest count.
std::vector<std::int32_t> adversaryCounts(std::size_t n) {
  const std::int32_t gas = static_cast<std::int32_t>(n);
  std::vector<std::int32_t> value(n, gas);
  std::int32_t solid = 0;
  std::size_t candidate = 0;
  const auto compare = [&](std::size_t x, std::size_t y) {
    if (value[x] == gas && value[y] == gas) {
      value[x == candidate ? x : y] = solid++;
    }
    if (value[x] == gas) {
      candidate = x;
    } else if (value[y] == gas) {
      candidate = y;
    }
    return value[x] < value[y];
  };
  std::vector<std::size_t> items(n);
  for (std::size_t i = 0; i < n; ++i) {
    items[i] = i;
  }
  ModelIntroSort<std::size_t, decltype(compare)>(items, compare).run();
  std::vector<std::int32_t> counts;
  for (const std::int32_t v : value) {
    counts.push_back(v + 1);
  }
  return counts;
}

std::vector<std::int32_t> repeated(std::size_t n, std::int32_t count) {
  return std::vector<std::int32_t>(n, count);
}

std::vector<Seed> seeds() {
  std::vector<Seed> all = {
      {"crlf-line-ends", 4, u"a, b\r\nb,c\r\n"},
      {"crlf-blank-lines", 3, u"x\r\n\r\ny ,x\r\n\r\n"},
      {"crlf-lone-cr", 2, u"a\rb,a\r\nb\r,\ra\r"},
      {"empty-keywords-commas", 1, u",,"},
      {"empty-keywords-everywhere", 4, u"a,,b\n,\n,a,\n\nb,"},
      {"white-space-lines", 3, u" \t \n\u3000\u2028\n\u00A0,\u0085\n\v\f"},
      {"white-space-all-25", 2,
       u"\t\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007"
       u"\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000\na,\u3000a\u3000"},
      {"white-space-look-alikes", 6,
       u"a\uFF0Cb,a\u201Ab\n\u200Bk,k\uFEFF,\u180Ek\n\u001Fk\u0086,k\u00A1\n\u2027,\u202A"},
      // Lone surrogates cannot stand in a literal; a pair can.
      {"surrogates", 4,
       std::u16string{0xD800, u',', 0xDC00, 0xD800, u'\n'} + u"\U0001F600,\U0001F600 ," +
           std::u16string{0xDFFF, 0xDBFF}},
      {"letter-case", 3, u"Data,data,DATA\nData,e\u0301,\u00E9"},
      {"matrix-example", 2, u"x, x, y\ny, z\ny"},
      {"degenerate-hash", 5, u"ab,ba,a,b\nc,ab,\u4E00\u4E01\n\u4E01\u4E00,ba", 1},
      {"length-hash", 5, u"ab,ba,a,b\nc,ab,\u4E00\u4E01\n\u4E01\u4E00,ba", 2},
      {"ties-two", 2, textWithCounts(repeated(2, 1))},
      {"ties-three-first-two-high", 3, textWithCounts(std::vector<std::int32_t>{2, 2, 1})},
      {"ties-three-all-equal", 3, textWithCounts(repeated(3, 1))},
      {"ties-insertion-five", 5, textWithCounts(std::vector<std::int32_t>{1, 2, 1, 2, 1})},
      {"ties-insertion-sixteen", 16, textWithCounts(repeated(16, 1))},
      {"ties-partition-seventeen", 16, textWithCounts(repeated(17, 1))},
      {"ties-partition-twenty", 9, textWithCounts(repeated(20, 2))},
      {"ties-partition-mixed", 12,
       textWithCounts(
           std::vector<std::int32_t>{2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1})},
  };
  std::vector<std::int32_t> patterned;
  for (std::size_t i = 0; i < 90; ++i) {
    patterned.push_back(static_cast<std::int32_t>(1 + (i * 7) % 4));
  }
  all.push_back({"ties-partition-ninety", 16, textWithCounts(patterned)});
  return all;
}

// Whether ranking these counts takes the heap sort.
bool reachesHeapSort(std::span<const std::int32_t> counts) {
  SortPaths paths;
  modelRank(counts, &paths);
  return paths.heap;
}

// Adversary counts for n keywords with as many ties as keep the heap sort:
// each count in turn is lowered to the next lower count for as long as the
// heap sort is still reached. Empty when n keywords do not reach it.
std::vector<std::int32_t> heapSortCounts(std::size_t n) {
  std::vector<std::int32_t> counts = adversaryCounts(n);
  if (!reachesHeapSort(counts)) {
    return {};
  }
  for (std::int32_t value = static_cast<std::int32_t>(n) + 1; value > 1; --value) {
    std::vector<std::int32_t> merged = counts;
    for (std::int32_t& count : merged) {
      count -= count >= value ? 1 : 0;
    }
    if (reachesHeapSort(merged)) {
      counts = merged;
    }
  }
  return counts;
}

int writeCorpus(const std::filesystem::path& folder) {
  std::vector<Seed> all = seeds();
  // A few sizes that reach the heap sort, with ties, and one without ties.
  std::size_t heapSeeds = 0;
  std::size_t smallestHeapSize = 0;
  for (std::size_t n = 17; n <= 64 && heapSeeds < 4; ++n) {
    const std::vector<std::int32_t> counts = heapSortCounts(n);
    if (!counts.empty() && (smallestHeapSize == 0 || n >= smallestHeapSize + 4 * heapSeeds)) {
      smallestHeapSize = smallestHeapSize == 0 ? n : smallestHeapSize;
      all.push_back({"ties-heap-sort-" + std::to_string(n), static_cast<std::int32_t>(5 + n % 12),
                     textWithCounts(counts)});
      ++heapSeeds;
    }
  }
  if (heapSeeds == 0) {
    std::fprintf(stderr, "no adversary case reaches the heap sort\n");
    return 1;
  }
  all.push_back({"ties-heap-sort-distinct", 7, textWithCounts(adversaryCounts(smallestHeapSize))});
  std::filesystem::create_directories(folder);
  for (const Seed& seed : all) {
    RunChoices choices;
    choices.matrixSizeWish = seed.matrixSize;
    choices.hashMode = seed.hashMode;
    const std::string bytes = static_cast<char>(encodeChoices(choices)) + encodeText(seed.text);
    const std::span<const std::uint8_t> body(
        reinterpret_cast<const std::uint8_t*>(bytes.data()) + 1, bytes.size() - 1);
    if (decodeText(body) != seed.text) {
      std::fprintf(stderr, "%s does not read back as its text\n", seed.name.c_str());
      return 1;
    }
    std::ofstream(folder / seed.name, std::ios::binary) << bytes;
    const ModelTables tables = modelParseAndCount(seed.text);
    SortPaths paths;
    modelRank(tables.counts, &paths);
    std::printf("%-28s %5zu bytes, %3zu keywords%s%s%s%s%s\n", seed.name.c_str(), bytes.size(),
                tables.uniqueKeywords.size(), paths.smallExchanges ? ", exchanges" : "",
                paths.insertion ? ", insertion" : "", paths.partition ? ", partition" : "",
                paths.heap ? ", heap sort" : "", paths.heapWithTies ? " with ties" : "");
  }
  return 0;
}

}  // namespace
}  // namespace tallyweave::fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  return tallyweave::fuzz::writeCorpus(argv[1]);
}
