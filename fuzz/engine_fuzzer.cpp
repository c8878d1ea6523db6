// The engine's fuzz target. Every input goes through a whole keyword run
// (parse, count, rank, the top keyword list, a small matrix and its text),
// and every result is compared with the direct model in engine_model.h; a
// difference aborts, and libFuzzer keeps the input that caused it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <numeric>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/available_memory.h"
#include "core/keyword_hash.h"
#include "core/keyword_matrix.h"
#include "core/keyword_store.h"
#include "core/memory_budget.h"
#include "core/ranking.h"
#include "core/top_keyword_list.h"
#include "fuzz/engine_model.h"
#include "fuzz/fuzz_input.h"

namespace tallyweave::fuzz {
namespace {

// Far more than any input of a few kilobytes needs, so that nothing is
// refused, and the same on every machine.
constexpr std::uint64_t kAvailableBytes = std::uint64_t{1} << 30;
// A fixed hash key, installed once in LLVMFuzzerInitialize, so that anything that depends on the
// hash behaves the same on every run and every machine.
constexpr KeywordHashKey kHashKey{0x0706050403020100, 0x0F0E0D0C0B0A0908};

std::string describe(std::u16string_view text) {
  std::string out = "\"";
  for (const char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\') {
      out += static_cast<char>(unit);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out + "\"";
}

// Every mismatch ends here. The message goes to stderr and abort stops the process, which is what
// makes libFuzzer keep the input.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "engine fuzzer: %s\n", what.c_str());
  std::abort();
}

// Compares the sizes first, so the loop below can index both lists up to expected.size() without
// running off either one. The elements of List must convert to std::u16string_view.
template <typename List, typename String>
void expectList(const List& list, const std::vector<String>& expected, const char* name) {
  if (list.size() != expected.size()) {
    fail(std::string(name) + ": " + std::to_string(list.size()) + " entries instead of " +
         std::to_string(expected.size()));
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::u16string_view actual = list[i];
    if (actual != expected[i]) {
      fail(std::string(name) + "[" + std::to_string(i) + "] is " + describe(actual) +
           " instead of " + describe(expected[i]));
    }
  }
}

// to_string yields only ASCII digits and a minus sign, so widening each char to a char16_t gives
// the same number as UTF-16.
std::u16string decimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// Counts only line feeds. Keywords cannot hold one, because parsing splits on it, so the count is
// exactly the number of lines even when a keyword holds a lone carriage return.
std::size_t lineFeeds(std::u16string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n'));
}

// 100 * k / n rounded to the nearest whole number, halves to the even one.
std::int32_t modelPercent(std::int32_t k, std::int32_t n) {
  // Works in 64 bits so that 100 * k cannot overflow. For k = 1 and n = 8, the quotient is 12 and
  // twiceRest is 8, which equals n, and 12 is even, so the result is 12. For k = 3, the quotient
  // is 37, which is odd, so the result rounds up to 38.
  const std::int64_t scaled = std::int64_t{100} * k;
  const std::int64_t quotient = scaled / n;
  const std::int64_t twiceRest = 2 * (scaled - quotient * n);
  const bool up = twiceRest > n || (twiceRest == n && quotient % 2 == 1);
  return static_cast<std::int32_t>(quotient + (up ? 1 : 0));
}

// The order of equal counts that holds for at most 16 distinct keywords,
// told without the sort: equal counts in reverse order of first appearance,
// except for three keywords whose first two share a count higher than the
// third's, which keep their order.
std::vector<std::size_t> smallRankingRule(std::span<const std::int32_t> counts) {
  std::vector<std::size_t> order(counts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The one exception, which the known cases {2, 2, 1} and {2, 1, 1} pin down: the first gives 0,
  // 1, 2 and the second falls through to the sort.
  if (counts.size() == 3 && counts[0] == counts[1] && counts[0] > counts[2]) {
    return order;
  }
  // Higher counts come first, and among equal counts the later index comes first. For {1, 2, 1, 2,
  // 1} this gives 3, 1, 4, 2, 0.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return counts[a] != counts[b] ? counts[a] > counts[b] : a > b;
  });
  return order;
}

// Known rankings, in positions of first appearance, that the model must
// reproduce before it may judge the engine: every pattern of ties among two
// and three keywords, insertion sorts, and partitions of 17 and 20 keywords.
void checkModelRanking() {
  struct Case {
    std::vector<std::int32_t> counts;
    std::vector<std::size_t> ranking;
  };
  std::vector<Case> cases = {
      {{1, 1}, {1, 0}},
      {{1, 2}, {1, 0}},
      {{2, 1}, {0, 1}},
      {{1, 1, 1}, {2, 1, 0}},
      {{1, 1, 2}, {2, 1, 0}},
      {{1, 2, 1}, {1, 2, 0}},
      {{1, 2, 2}, {2, 1, 0}},
      {{2, 1, 1}, {0, 2, 1}},
      {{2, 1, 2}, {2, 0, 1}},
      {{2, 2, 1}, {0, 1, 2}},
      {{1, 2, 1, 2, 1}, {3, 1, 4, 2, 0}},
      {std::vector<std::int32_t>(17, 1),
       {16, 7, 1, 2, 3, 4, 5, 6, 8, 15, 9, 10, 11, 12, 13, 14, 0}},
      {{2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1},
       {0, 6, 12, 3, 9, 15, 1, 2, 4, 5, 16, 7, 10, 11, 13, 14, 8}},
  };
  // Sixteen equal counts still fit the insertion path, so they come out fully reversed, 15 down to
  // 0.
  Case sixteen{std::vector<std::int32_t>(16, 1), {}};
  for (std::size_t i = 16; i-- > 0;) {
    sixteen.ranking.push_back(i);
  }
  cases.push_back(sixteen);
  // Twenty equal counts go through a partition, which gives 19, 18, then 1 to 17, then 0.
  Case twenty{std::vector<std::int32_t>(20, 1), {19, 18}};
  for (std::size_t i = 1; i <= 17; ++i) {
    twenty.ranking.push_back(i);
  }
  twenty.ranking.push_back(0);
  cases.push_back(twenty);

  for (const Case& c : cases) {
    if (modelRank(c.counts) != c.ranking) {
      fail("the model's ranking of " + std::to_string(c.counts.size()) +
           " keywords differs from the known one");
    }
    // Past 16 keywords the partitions break the simple rule, as the 17 equal counts show, so only
    // the model is checked there.
    if (c.counts.size() <= 16) {
      if (smallRankingRule(c.counts) != c.ranking) {
        fail("the rule for small rankings differs from the known one for " +
             std::to_string(c.counts.size()) + " keywords");
      }
    }
  }
}

// Makes every keyword collide, so telling keywords apart rests entirely on the engine's equality
// test.
std::uint64_t sameHashForAll(std::u16string_view, const KeywordHashKey&) { return 0x5A5A5A5A; }

// Makes keywords of equal length collide, such as "ab" and "ba" in the seeds.
std::uint64_t hashOfLength(std::u16string_view keyword, const KeywordHashKey&) {
  return keyword.size();
}

void runOne(const RunChoices& choices, const std::u16string& text) {
  // The model works on the same text, and its views stay valid because text outlives this call.
  const ModelTables model = modelParseAndCount(text);
  const std::size_t n = model.uniqueKeywords.size();

  // A store that an earlier run has filled, as in the program, so that
  // anything left over from that run shows.
  KeywordStore store;
  // The stale text repeats "old" behind a leading U+3000 and ends in CR LF, so leftovers from
  // trimming, duplicates and counts would all show in the checks below.
  parseKeywordSets(store, u"stale,old\n\u3000old,x\r\n");
  countOccurrences(store);
  rankKeywords(store);
  store.matrixSize = 2;

  MemoryBudget budget(kAvailableBytes);
  // Selects the overload to test: an rvalue string handed over, or a view of text.
  const ParseCounts parsed = choices.handOverText
                                 ? parseKeywordSets(store, std::u16string(text), &budget)
                                 : parseKeywordSets(store, std::u16string_view(text), &budget);
  if (parsed.keywordSets != static_cast<std::int32_t>(model.sets.size())) {
    fail("parsing reported " + std::to_string(parsed.keywordSets) + " keyword sets");
  }
  if (parsed.uniqueKeywords != static_cast<std::int32_t>(n)) {
    fail("parsing reported " + std::to_string(parsed.uniqueKeywords) + " unique keywords");
  }
  expectList(store.keywordSets, model.sets, "keywordSets");
  expectList(store.allKeywords, model.allKeywords, "allKeywords");
  expectList(store.uniqueKeywords, model.uniqueKeywords, "uniqueKeywords");
  // Parsing must throw away the counts from the earlier run, not keep or extend them.
  if (!store.keywordCounts.empty()) {
    fail("parsing left keywordCounts filled");
  }
  if (store.matrixSize != 2) {
    fail("parsing changed matrixSize");
  }
  // Checks trimming with the model's own white space test, so that an error in the engine's test
  // cannot hide itself.
  for (std::size_t i = 0; i < n; ++i) {
    const std::u16string_view keyword = store.uniqueKeywords[i];
    if (!(keyword.empty() ||
          (!modelIsWhiteSpace(keyword.front()) && !modelIsWhiteSpace(keyword.back())))) {
      fail("unique keyword " + describe(keyword) + " begins or ends with white space");
    }
  }

  countOccurrences(store, &budget);
  if (store.keywordCounts != model.counts) {
    fail("keywordCounts differ from the model's");
  }
  // Summing in 64 bits, the counts must cover every keyword occurrence exactly once.
  const std::int64_t total =
      std::accumulate(store.keywordCounts.begin(), store.keywordCounts.end(), std::int64_t{0});
  if (total != static_cast<std::int64_t>(store.allKeywords.size())) {
    fail("the counts add up to " + std::to_string(total) + ", not to the number of keywords");
  }

  const std::vector<std::int32_t> rankedCounts = rankKeywords(store, &budget);
  if (!store.rankedKeywords.has_value()) {
    fail("ranking left no ranked keywords");
  }
  const std::vector<std::u16string>& ranked = *store.rankedKeywords;
  if (!(ranked.size() == n && rankedCounts.size() == n)) {
    fail("the ranking has the wrong length");
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (rankedCounts[i - 1] < rankedCounts[i]) {
      fail("ranked counts rise at position " + std::to_string(i));
    }
  }
  // order maps a ranked position to an index in first-appearance order. The engine must match the
  // model's sort even among equal counts.
  const std::vector<std::size_t> order = modelRank(model.counts);
  for (std::size_t i = 0; i < n; ++i) {
    if (!(ranked[i] == model.uniqueKeywords[order[i]] &&
          rankedCounts[i] == model.counts[order[i]])) {
      fail("ranked position " + std::to_string(i) + " holds " + describe(ranked[i]) + " " +
           std::to_string(rankedCounts[i]) + " instead of " +
           describe(model.uniqueKeywords[order[i]]) + " " + std::to_string(model.counts[order[i]]));
    }
  }
  // A second check, made without running the sort, of the order among equal counts.
  if (n <= 16) {
    const std::vector<std::size_t> ruled = smallRankingRule(model.counts);
    for (std::size_t i = 0; i < n; ++i) {
      if (ranked[i] != model.uniqueKeywords[ruled[i]]) {
        fail("equal counts out of order at ranked position " + std::to_string(i));
      }
    }
  }

  const std::u16string topList = formatTopKeywordList(ranked, rankedCounts, &budget);
  std::u16string expectedTopList = u"Keyword\tOcurrences\r\n";
  for (std::size_t i = 0; i < n; ++i) {
    expectedTopList += ranked[i] + u"\t" + decimal(rankedCounts[i]) + u"\r\n";
  }
  // Checking the line count first gives a clearer message than the full comparison below. The
  // header line plus one CR LF line per keyword makes n + 1 line feeds.
  if (lineFeeds(topList) != n + 1) {
    fail("the top keyword list has " + std::to_string(lineFeeds(topList)) + " lines for " +
         std::to_string(n) + " keywords");
  }
  if (topList != expectedTopList) {
    fail("the top keyword list differs from the model's");
  }

  // The wish is 1 to 16, lowered to the number of keywords, so an empty ranking gives a size of 0.
  const std::int32_t size =
      std::min<std::int32_t>(choices.matrixSizeWish, static_cast<std::int32_t>(n));
  std::int32_t reports = 0;
  // Progress must come once per row, numbered 1, 2 and so on up to size, and each report's
  // percentage must round the way modelPercent does.
  const KeywordMatrix matrix = buildKeywordMatrix(
      size, ranked, store.keywordSets,
      [&](std::int32_t k) {
        ++reports;
        if (k != reports) {
          fail("progress report " + std::to_string(k) + " came as report number " +
               std::to_string(reports));
        }
        if (matrixProgressPercent(k, size) != modelPercent(k, size)) {
          fail("progress percentage of " + std::to_string(k) + " of " + std::to_string(size));
        }
      },
      budget);
  if (reports != size) {
    fail("the build reported " + std::to_string(reports) + " rows of " + std::to_string(size));
  }
  if (matrix.size() != size) {
    fail("the matrix has the wrong size");
  }
  // Each set adds 1 to the cell of every pair of ranked keywords that it
  // holds, however often it holds them.
  std::vector<std::int32_t> expectedCells(static_cast<std::size_t>(size) * size, 0);
  // heads holds the positions among the first size ranked keywords that this set contains. The
  // diagonal therefore counts the sets that hold a keyword. For "x, x, y\ny, z\ny" with size 2,
  // cell (y, y) is 3 and cell (y, x) is 1.
  for (const std::set<std::size_t>& members : model.setMembers) {
    std::vector<std::size_t> heads;
    for (std::int32_t i = 0; i < size; ++i) {
      if (members.contains(order[i])) {
        heads.push_back(static_cast<std::size_t>(i));
      }
    }
    for (const std::size_t row : heads) {
      for (const std::size_t column : heads) {
        ++expectedCells[row * size + column];
      }
    }
  }
  for (std::int32_t i = 0; i < size; ++i) {
    for (std::int32_t j = 0; j < size; ++j) {
      const std::int32_t expected = expectedCells[static_cast<std::size_t>(i) * size + j];
      if (matrix.at(i, j) != expected) {
        fail("matrix cell (" + std::to_string(i) + ", " + std::to_string(j) + ") is " +
             std::to_string(matrix.at(i, j)) + " instead of " + std::to_string(expected));
      }
    }
  }

  const std::u16string matrixText = formatKeywordMatrix(size, ranked, matrix, budget);
  // The expected layout: a header of a tab followed by each keyword and a tab, then one row per
  // keyword with its name and every cell followed by a tab, each line ending in CR LF.
  std::u16string expectedMatrixText = u"\t";
  for (std::int32_t j = 0; j < size; ++j) {
    expectedMatrixText += ranked[j] + u"\t";
  }
  expectedMatrixText += u"\r\n";
  for (std::int32_t i = 0; i < size; ++i) {
    expectedMatrixText += ranked[i] + u"\t";
    for (std::int32_t j = 0; j < size; ++j) {
      expectedMatrixText += decimal(expectedCells[static_cast<std::size_t>(i) * size + j]) + u"\t";
    }
    expectedMatrixText += u"\r\n";
  }
  if (lineFeeds(matrixText) != static_cast<std::size_t>(size) + 1) {
    fail("the matrix text has " + std::to_string(lineFeeds(matrixText)) +
         " lines for N = " + std::to_string(size));
  }
  if (matrixText != expectedMatrixText) {
    fail("the matrix text differs from the model's");
  }
}

}  // namespace
}  // namespace tallyweave::fuzz

// Runs once before any input. It fixes the hash key and the memory figure, and it aborts at
// start-up if the model itself has stopped reproducing the known rankings, so that no input is
// ever judged by a wrong model.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tallyweave;
  setKeywordHashKey(fuzz::kHashKey);
  setAvailableMemoryForTesting(fuzz::kAvailableBytes);
  fuzz::checkModelRanking();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallyweave;
  const std::span<const std::uint8_t> bytes(data, size);
  // An empty input takes the default choices and an empty text. Otherwise the first byte holds the
  // choices and the rest holds the text.
  const fuzz::RunChoices choices =
      bytes.empty() ? fuzz::RunChoices{} : fuzz::decodeChoices(bytes.front());
  const std::u16string text = fuzz::decodeText(bytes.empty() ? bytes : bytes.subspan(1));
  switch (choices.hashMode) {
    case 1:
      setKeywordHashFunctionForTesting(&fuzz::sameHashForAll);
      break;
    case 2:
      setKeywordHashFunctionForTesting(&fuzz::hashOfLength);
      break;
    default:
      setKeywordHashFunctionForTesting(nullptr);
      break;
  }
  // An exception is turned into an abort, so that libFuzzer keeps the input that threw it.
  try {
    fuzz::runOne(choices, text);
  } catch (const std::exception& error) {
    fuzz::fail(std::string("the run threw: ") + error.what());
  }
  // Puts the engine's own hash back after every input, so no test hash outlives the input that
  // chose it.
  setKeywordHashFunctionForTesting(nullptr);
  return 0;
}
