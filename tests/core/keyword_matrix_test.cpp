/*
 * Tests the building of the keyword co-occurrence matrix, its tab-separated text and the memory
 * checks on both, mostly starting from a store that RankedText has parsed, counted and ranked. The
 * cell at row i and column j counts the sets that hold both the i-th and the j-th head, so the
 * diagonal counts each head's own sets. Builds report progress through a callback given 1 to N,
 * and every refusal, whether of a bad size or of memory, must come before the first report and
 * leave any budget, kept table or kept buffer as it found it. The last test compares builds of
 * random texts with a plain model that splits, trims and counts set by set.
 */
#include "core/keyword_matrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/available_memory.h"
#include "core/keyword_store.h"
#include "core/memory_budget.h"
#include "core/ranking.h"
#include "core/text_buffer.h"
#include "tests/core/core_test_util.h"

namespace tallyweave {
namespace {

using Strings = std::vector<std::u16string>;
using Rows = std::vector<std::vector<std::int32_t>>;

// The store after a whole run up to the ranking, as the main window does it.
struct RankedText {
  // Holds the parsed sets, the unique keywords and the ranking that ranked() and every build read.
  KeywordStore store;
  std::vector<std::int32_t> counts;

  // Runs parsing, counting and ranking in that order; ranked() dereferences store.rankedKeywords,
  // which this object only reads once rankKeywords has run here.
  explicit RankedText(std::u16string_view text) {
    parseKeywordSets(store, text);
    countOccurrences(store);
    counts = rankKeywords(store);
  }
  const Strings& ranked() const { return *store.rankedKeywords; }
};

// Reads the table both through row() spans and through at() for every cell, so each test that
// compares cells also checks that the two accessors agree.
Rows cellsOf(const KeywordMatrix& matrix) {
  Rows rows;
  for (std::int32_t row = 0; row < matrix.size(); ++row) {
    rows.emplace_back(matrix.row(row).begin(), matrix.row(row).end());
    for (std::int32_t column = 0; column < matrix.size(); ++column) {
      EXPECT_EQ(matrix.at(row, column), rows.back()[static_cast<std::size_t>(column)]);
    }
  }
  return rows;
}

// Passes a callback that appends each progress value k to reports, so a test can check that the
// reports are exactly 1, 2, ..., n.
KeywordMatrix build(std::int32_t n, const RankedText& run, std::vector<std::int32_t>* reports) {
  return buildKeywordMatrix(n, run.ranked(), run.store.keywordSets,
                            [reports](std::int32_t k) { reports->push_back(k); });
}

TEST(BuildKeywordMatrix, CountsTheSetsThatHoldBothKeywords) {
  struct Case {
    const char* name;
    std::u16string text;
    std::int32_t n;
    Strings ranked;  // The heads that the ranking gives, for reference.
    Rows cells;
  };
  // For "x,x,y\ny,z\ny" the sets are {x, y}, {y, z} and {y}: y lies in three, x in one and they
  // share one, giving {{3, 1}, {1, 1}}; the doubled x counts once.
  const std::vector<Case> cases = {
      {"repeat counts once per set", u"x,x,y\ny,z\ny", 2, {u"y", u"x"}, {{3, 1}, {1, 1}}},
      {"one cell", u"a,b\na", 1, {u"a"}, {{2}}},
      {"white space line is the empty keyword", u"   ", 1, {u""}, {{1}}},
      {"empty keyword from doubled and trailing commas",
       u"a,,b\nb,\nc",
       3,
       {u"b", u"", u"c"},
       {{2, 2, 0}, {2, 2, 0}, {0, 0, 1}}},
      {"letter case separates keywords",
       u"Data,x\ndata,x\nData",
       3,
       {u"Data", u"x", u"data"},
       {{2, 1, 0}, {1, 2, 1}, {0, 1, 1}}},
      {"CR LF line ends are trimmed off the last keyword",
       u"a, b\r\nb\r\nb, a",
       2,
       {u"b", u"a"},
       {{3, 2}, {2, 2}}},
      {"every unique keyword",
       u"p,q\nq,r\nr,p\np",
       3,
       {u"p", u"r", u"q"},
       {{3, 1, 1}, {1, 2, 1}, {1, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RankedText run(c.text);
    // Guards the slice of the first n ranked keywords on the next line.
    ASSERT_GE(run.ranked().size(), c.ranked.size());
    EXPECT_EQ(Strings(run.ranked().begin(), run.ranked().begin() + c.n), c.ranked);
    std::vector<std::int32_t> reports;
    const KeywordMatrix matrix = build(c.n, run, &reports);
    EXPECT_EQ(matrix.size(), c.n);
    EXPECT_EQ(cellsOf(matrix), c.cells);
    // Every successful build reports each row once and in order, 1 to n.
    std::vector<std::int32_t> expectedReports(static_cast<std::size_t>(c.n));
    std::iota(expectedReports.begin(), expectedReports.end(), 1);
    EXPECT_EQ(reports, expectedReports);
  }
}

TEST(BuildKeywordMatrix, KeywordListedTwiceGetsTheSameCounts) {
  // The ranking never lists a keyword twice, but a caller might; every
  // listing then counts like the keyword itself.
  const RankedText run(u"a,b\na");
  const Strings heads = {u"a", u"b", u"a"};
  const KeywordMatrix matrix =
      buildKeywordMatrix(3, heads, run.store.keywordSets, [](std::int32_t) {});
  // In "a,b\na" a lies in two sets and b in one, sharing one, so wherever the two listings of a
  // meet the cell reads 2.
  EXPECT_EQ(cellsOf(matrix), (Rows{{2, 1, 2}, {1, 1, 1}, {2, 1, 2}}));
}

TEST(BuildKeywordMatrix, RefusesABadSizeBeforeTheFirstReport) {
  const RankedText run(u"a,b\nc");
  const std::vector<std::pair<std::int32_t, const char*>> sizes = {
      {4, "above the ranked keywords"},
      {std::numeric_limits<std::int32_t>::max(), "largest size"},
      {0, "zero"},
      {-1, "negative"},
  };
  // Sizes above the three ranked keywords throw out_of_range and sizes below one throw
  // invalid_argument; in each case reports stays empty, so the size is checked before any row is
  // counted.
  for (const auto& [n, name] : sizes) {
    SCOPED_TRACE(name);
    std::vector<std::int32_t> reports;
    if (n > 0) {
      EXPECT_THROW(build(n, run, &reports), std::out_of_range);
    } else {
      EXPECT_THROW(build(n, run, &reports), std::invalid_argument);
    }
    EXPECT_TRUE(reports.empty());
  }
}

TEST(BuildKeywordMatrix, RefusesATableThatCannotFitBeforeTheFirstReport) {
  // A million ranked keywords make a table of four terabytes of counts,
  // which no machine that runs these tests has free.
  Strings ranked;
  ranked.reserve(1'000'000);
  // The ranked list is passed apart from the run's two-keyword sets, so only its length matters
  // here: 10^12 cells of 4 bytes each.
  for (int i = 0; i < 1'000'000; ++i) {
    ranked.push_back(testing::u16(std::to_string(i)));
  }
  const RankedText run(u"0,1");
  std::vector<std::int32_t> reports;
  try {
    buildKeywordMatrix(1'000'000, ranked, run.store.keywordSets,
                       [&reports](std::int32_t k) { reports.push_back(k); });
    FAIL() << "the build did not refuse the table";
  } catch (const std::length_error& error) {
    EXPECT_STREQ(error.what(),
                 "The keyword matrix of 1000000 x 1000000 is too large for the available "
                 "memory. Please choose a smaller size.");
  }
  EXPECT_TRUE(reports.empty());
}

TEST(BuildKeywordMatrix, ChecksTheMemoryNeededAgainstWhatIsAvailable) {
  const RankedText run(u"alpha,beta\nbeta,gamma\ngamma");
  const std::int32_t n = 3;
  // Without the sets this figure covers the table and its text only; the build taking a byte count
  // refuses one byte short of it and accepts it exactly.
  const std::uint64_t needed = keywordMatrixMemoryNeeded(n, run.ranked());

  std::vector<std::int32_t> reports;
  EXPECT_THROW(buildKeywordMatrix(
                   n, run.ranked(), run.store.keywordSets,
                   [&reports](std::int32_t k) { reports.push_back(k); }, needed - 1),
               std::length_error);
  EXPECT_TRUE(reports.empty());
  const KeywordMatrix matrix = buildKeywordMatrix(
      n, run.ranked(), run.store.keywordSets, [&reports](std::int32_t k) { reports.push_back(k); },
      needed);
  EXPECT_EQ(reports, (std::vector<std::int32_t>{1, 2, 3}));
  // beta and gamma each lie in two sets and alpha in one, so whichever heads the ranking has 2 on
  // the diagonal.
  EXPECT_EQ(matrix.at(0, 0), 2);
}

// A build whose failure is expected: the stage it was refused at, with no
// progress report made and the budget back where it started.
void expectRefusedBuild(std::int32_t n, const RankedText& run, std::uint64_t available,
                        MemoryStage stage) {
  MemoryBudget budget(available);
  std::vector<std::int32_t> reports;
  try {
    buildKeywordMatrix(
        n, run.ranked(), run.store.keywordSets,
        [&reports](std::int32_t k) { reports.push_back(k); }, budget);
    ADD_FAILURE() << "the build was not refused";
  } catch (const MemoryRefused& refusal) {
    EXPECT_EQ(refusal.stage(), stage);
    // The message is compared with memoryRefusalMessage for the same stage and size, so the two
    // cannot drift apart.
    EXPECT_EQ(refusal.what(), memoryRefusalMessage(stage, n));
  }
  EXPECT_TRUE(reports.empty());
  // A refused build must leave nothing charged to the budget.
  EXPECT_EQ(budget.left(), available);
}

TEST(BuildKeywordMatrix, ChecksTheTableAndTheSetIndexBeforeAllocating) {
  const RankedText run(u"alpha,beta\nbeta,gamma\ngamma\nalpha,beta,gamma,delta");
  for (std::int32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(::testing::Message() << "N = " << n);
    // The overload given the store's sets adds the set index to the table and text, so it is never
    // below the figure without them.
    const std::uint64_t needed = keywordMatrixMemoryNeeded(n, run.ranked(), run.store.keywordSets);
    EXPECT_GE(needed, keywordMatrixMemoryNeeded(n, run.ranked()));
    // One byte under the need is refused at the MatrixBuild stage, before the table is allocated.
    expectRefusedBuild(n, run, needed - 1, MemoryStage::MatrixBuild);

    MemoryBudget budget(needed);
    std::vector<std::int32_t> reports;
    const KeywordMatrix matrix = buildKeywordMatrix(
        n, run.ranked(), run.store.keywordSets,
        [&reports](std::int32_t k) { reports.push_back(k); }, budget);
    // After the build only the table's n * n * 4 bytes stay charged, 64 bytes for N = 4, and the
    // rest of needed returns to the budget.
    EXPECT_EQ(reports.size(), static_cast<std::size_t>(n));
    // The table stays for its text, so the run holds it.
    EXPECT_EQ(budget.left(), needed - static_cast<std::uint64_t>(n) * n * sizeof(std::int32_t));
  }
}

TEST(BuildKeywordMatrix, RefusesTheIndexOfManySetsForASmallMatrix) {
  // Blank lines by the thousand give one keyword, the empty one, held by
  // every set: a table of one cell whose index grows with the sets. A check
  // of the table and its text alone would let it through.
  const std::size_t lines = 20'000;
  // 19,999 newlines make 20,000 blank lines, each a set holding only the empty keyword, so the
  // single cell is 20,000.
  const RankedText run(std::u16string(lines - 1, u'\n'));
  ASSERT_EQ(run.ranked(), Strings{u""});
  const std::uint64_t tableAndText = keywordMatrixMemoryNeeded(1, run.ranked());
  // The table is a single 4-byte cell, yet needed must lie at least 240,000 bytes (3 * 20,000 * 4)
  // above tableAndText.
  const std::uint64_t needed = keywordMatrixMemoryNeeded(1, run.ranked(), run.store.keywordSets);
  // Every set is listed, holds the keyword and is one of its holders.
  EXPECT_GE(needed, tableAndText + 3 * lines * sizeof(std::uint32_t));
  // Even a hundred times the table and text is refused, which only the index share explains; one
  // byte under needed is refused the same way.
  expectRefusedBuild(1, run, 100 * tableAndText, MemoryStage::MatrixBuild);
  expectRefusedBuild(1, run, needed - 1, MemoryStage::MatrixBuild);

  MemoryBudget budget(needed);
  std::vector<std::int32_t> reports;
  const KeywordMatrix matrix = buildKeywordMatrix(
      1, run.ranked(), run.store.keywordSets, [&reports](std::int32_t k) { reports.push_back(k); },
      budget);
  EXPECT_EQ(reports, std::vector<std::int32_t>{1});
  EXPECT_EQ(matrix.at(0, 0), static_cast<std::int32_t>(lines));
}

TEST(BuildKeywordMatrix, RefusesATextOfManyDigitsBeforeTheFirstRow) {
  // Twenty long keywords that share 150 sets: every cell is 150, three digits
  // where the least text counts one, and the keywords make the text larger
  // than the index, so the first check passes and the text's does not.
  Strings keywords;
  std::u16string line;
  for (int i = 0; i < 20; ++i) {
    // Each keyword is its number from 100 to 119 followed by 200 'k's, 203 code units, and all 150
    // lines hold all twenty, so every cell is 150.
    keywords.push_back(testing::u16(std::to_string(100 + i)) + std::u16string(200, u'k'));
    line += (i > 0 ? u"," : u"") + keywords.back();
  }
  std::u16string text;
  for (int set = 0; set < 150; ++set) {
    text += line + u"\n";
  }
  text.pop_back();
  const RankedText run(text);
  const std::int32_t n = 20;
  std::vector<std::int32_t> reports;
  const std::u16string shown = formatKeywordMatrix(n, run.ranked(), build(n, run, &reports));
  ASSERT_NE(shown.find(u"\t150\t150\t"), std::u16string::npos);
  // The table is 20 * 20 * 4 = 1,600 bytes; the text is allowed three times its UTF-16 bytes, the
  // same figure the format refusal tests use.
  const std::uint64_t table = n * n * sizeof(std::int32_t);
  const std::uint64_t enough = table + 3 * shown.size() * sizeof(char16_t);
  // The check of table and index must fit under enough, so a refusal at enough - 1 can only come
  // from the text stage.
  ASSERT_LT(keywordMatrixMemoryNeeded(n, run.ranked(), run.store.keywordSets), enough);

  expectRefusedBuild(n, run, enough - 1, MemoryStage::MatrixText);

  // With exactly enough the build keeps its 1,600 bytes charged and leaves 3 * shown.size() * 2
  // bytes, just what formatting into the buffer then asks of the same budget.
  MemoryBudget budget(enough);
  reports.clear();
  const KeywordMatrix matrix = buildKeywordMatrix(
      n, run.ranked(), run.store.keywordSets, [&reports](std::int32_t k) { reports.push_back(k); },
      budget);
  EXPECT_EQ(reports.size(), static_cast<std::size_t>(n));
  // The text checked before the rows fits beside the table the run holds.
  TextBuffer buffer;
  formatKeywordMatrix(n, run.ranked(), matrix, buffer, &budget);
  EXPECT_EQ(buffer.view(), shown);
}

TEST(FormatKeywordMatrix, WritesTheSameTextIntoAKeptBuffer) {
  const std::vector<std::pair<std::u16string, std::int32_t>> cases = {
      {u"x,x,y\ny,z\ny", 2},
      {u"   ", 1},
      {u"a\tb,c\na\tb", 2},
      {std::u16string(5000, u'w') + u",v\nv", 2},
  };
  // Earlier contents of none, 20,000 and three units check that both the buffer and the string are
  // replaced in full, whether the new text is longer or shorter.
  const std::vector<std::u16string> earlier = {u"", std::u16string(20000, u'o'), u"old"};
  for (const auto& [text, n] : cases) {
    SCOPED_TRACE(::testing::Message() << "text of " << text.size() << " units, N = " << n);
    const RankedText run(text);
    std::vector<std::int32_t> reports;
    const KeywordMatrix matrix = build(n, run, &reports);
    const std::u16string expected = formatKeywordMatrix(n, run.ranked(), matrix);
    for (const std::u16string& before : earlier) {
      SCOPED_TRACE(::testing::Message() << "buffer held " << before.size() << " units");
      TextBuffer buffer(before);
      formatKeywordMatrix(n, run.ranked(), matrix, buffer);
      EXPECT_EQ(buffer.view(), expected);
      std::u16string string = before;
      formatKeywordMatrix(n, run.ranked(), matrix, string);
      EXPECT_EQ(string, expected);
    }
  }
}

TEST(FormatKeywordMatrix, LeavesAKeptBufferAloneWhenRefused) {
  const RankedText run(u"ab,c");
  std::vector<std::int32_t> reports;
  const KeywordMatrix matrix = build(2, run, &reports);
  // The text is 25 code units, as traced in the refusal test below, asked for at three times its
  // two bytes per unit: 150 bytes.
  const std::uint64_t needed = 3 * 2 * (8 + 8 + 9);
  MemoryBudget budget(needed - 1);
  TextBuffer buffer(u"kept");
  std::u16string string = u"kept";
  // Both overloads throw MemoryRefused at 149 bytes, and neither the kept text nor the budget may
  // change.
  EXPECT_THROW(formatKeywordMatrix(2, run.ranked(), matrix, buffer, &budget), MemoryRefused);
  EXPECT_THROW(formatKeywordMatrix(2, run.ranked(), matrix, string, &budget), MemoryRefused);
  EXPECT_EQ(buffer.view(), u"kept");
  EXPECT_EQ(string, u"kept");
  EXPECT_EQ(budget.left(), needed - 1);
}

TEST(KeywordMatrix, CopiesAreIndependentTables) {
  const RankedText run(u"a,b\nb");
  std::vector<std::int32_t> reports;
  KeywordMatrix original = build(2, run, &reports);
  const KeywordMatrix copy = original;
  EXPECT_EQ(cellsOf(copy), cellsOf(original));
  // Rebuilding the original at size 1 must not reach the copy, which keeps the 2 x 2 table of
  // "a,b\nb": b in two sets, a in one, one shared.
  original = build(1, run, &reports);
  EXPECT_EQ(cellsOf(copy), (Rows{{2, 1}, {1, 1}}));
  KeywordMatrix assigned;
  assigned = copy;
  EXPECT_EQ(cellsOf(assigned), cellsOf(copy));
}

TEST(BuildKeywordMatrix, BuildsIntoAKeptTable) {
  // One table through builds of other sizes and texts: each equals a build
  // into a fresh table, and a table with room keeps its memory.
  const RankedText first(u"a,b,c,d\nb,c\nc,d,e\ne");
  const RankedText second(u"p,q\nq,r\nr,p\np");
  struct Step {
    const RankedText* run;
    std::int32_t n;
  };
  const std::vector<Step> steps = {{&first, 3},  {&first, 5}, {&second, 2},
                                   {&second, 3}, {&first, 1}, {&first, 4}};
  KeywordMatrix kept;
  // memory holds row 0's storage after each step; a step no larger than the largest so far must
  // reuse it. With sizes 3, 5, 2, 3, 1 and 4 only the first two may allocate.
  const std::int32_t* memory = nullptr;
  std::int32_t largest = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "N = " << step.n);
    std::vector<std::int32_t> reports;
    buildKeywordMatrix(
        step.n, step.run->ranked(), step.run->store.keywordSets,
        [&reports](std::int32_t k) { reports.push_back(k); }, kept);
    std::vector<std::int32_t> freshReports;
    EXPECT_EQ(cellsOf(kept), cellsOf(build(step.n, *step.run, &freshReports)));
    EXPECT_EQ(reports, freshReports);
    if (step.n <= largest) {
      EXPECT_EQ(kept.row(0).data(), memory);
    } else {
      largest = step.n;
    }
    memory = kept.row(0).data();
  }
  // Moving leaves the source empty, and the moved-from table can then be built into again, here
  // with a null callback.
  KeywordMatrix moved = std::move(kept);
  EXPECT_EQ(kept.size(), 0);
  EXPECT_EQ(moved.size(), 4);
  buildKeywordMatrix(2, second.ranked(), second.store.keywordSets, nullptr, kept);
  // In "p,q\nq,r\nr,p\np" p lies in three sets and r in two, sharing one, and they are the first
  // two heads.
  EXPECT_EQ(cellsOf(kept), (Rows{{3, 1}, {1, 2}}));
}

TEST(BuildKeywordMatrix, AKeptTableSurvivesARefusalAndEmptiesWhenAReportThrows) {
  const RankedText run(u"a,b\nb,c\nc");
  KeywordMatrix kept;
  buildKeywordMatrix(2, run.ranked(), run.store.keywordSets, nullptr, kept);
  const Rows before = cellsOf(kept);
  // Refusals at zero bytes and at one byte under a 3 x 3 build's need leave the kept 2 x 2 table
  // unchanged.
  for (const std::uint64_t available :
       {std::uint64_t{0}, keywordMatrixMemoryNeeded(3, run.ranked(), run.store.keywordSets) - 1}) {
    SCOPED_TRACE(::testing::Message() << available << " bytes available");
    MemoryBudget budget(available);
    EXPECT_THROW(buildKeywordMatrix(3, run.ranked(), run.store.keywordSets, nullptr, kept, &budget),
                 MemoryRefused);
    EXPECT_EQ(cellsOf(kept), before);
  }
  // A callback that throws at the second report escapes the build, and the kept table is left
  // empty rather than half counted, so even row(0) throws.
  struct Interrupted {};
  EXPECT_THROW(buildKeywordMatrix(
                   3, run.ranked(), run.store.keywordSets,
                   [](std::int32_t k) {
                     if (k == 2) {
                       throw Interrupted();
                     }
                   },
                   kept),
               Interrupted);
  EXPECT_EQ(kept.size(), 0);
  EXPECT_THROW(static_cast<void>(kept.row(0)), std::out_of_range);
}

TEST(AvailableMemoryBytes, LeavesRoomForASmallMatrix) {
  // Reading the figure wrongly as zero would refuse every build.
  const Strings ranked = {u"a", u"b"};
  EXPECT_GE(availableMemoryBytes(), keywordMatrixMemoryNeeded(2, ranked));
  // The figure must also exceed 1 MiB, which a misread zero or tiny value would not.
  EXPECT_GT(availableMemoryBytes(), std::uint64_t{1} << 20);
}

TEST(KeywordMatrixMemoryNeeded, SaturatesInsteadOfOverflowing) {
  // The text of the largest table takes more than 2^64 bytes; wrapping
  // around would let it pass as small.
  const Strings ranked = {u"a"};
  // Only saturation is checked: the size far exceeds the single ranked keyword, and the result is
  // the largest uint64 rather than an exception.
  EXPECT_EQ(keywordMatrixMemoryNeeded(std::numeric_limits<std::int32_t>::max(), ranked),
            std::numeric_limits<std::uint64_t>::max());
}

TEST(KeywordMatrix, RefusesCellsOutsideTheTable) {
  const RankedText run(u"a,b");
  std::vector<std::int32_t> reports;
  const KeywordMatrix matrix = build(2, run, &reports);
  // Rows and columns run from 0 to size - 1; 2 and -1 both fall outside the 2 x 2 table.
  EXPECT_THROW(static_cast<void>(matrix.at(2, 0)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(matrix.at(0, -1)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(matrix.row(2)), std::out_of_range);
}

TEST(MatrixProgressPercent, RoundsHalvesToEven) {
  // Exact halves go to the even neighbour: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38, 5/8
  // is 62.5 and gives 62.
  const std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> fullTables = {
      {1, {100}},
      {2, {50, 100}},
      {3, {33, 67, 100}},
      {6, {17, 33, 50, 67, 83, 100}},
      {7, {14, 29, 43, 57, 71, 86, 100}},
      {8, {12, 25, 38, 50, 62, 75, 88, 100}},
  };
  for (const auto& [n, percents] : fullTables) {
    SCOPED_TRACE(::testing::Message() << "N = " << n);
    for (std::int32_t k = 1; k <= n; ++k) {
      EXPECT_EQ(matrixProgressPercent(k, n), percents[static_cast<std::size_t>(k - 1)]);
    }
  }
  struct Single {
    std::int32_t k;
    std::int32_t n;
    std::int32_t percent;
  };
  const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
  // 3/40 is 7.5 and gives 8, 5/200 is 2.5 and gives 2; the rows at the int32 maximum check results
  // where 100 * k no longer fits in int32.
  const std::vector<Single> singles = {
      {3, 40, 8},
      {5, 40, 12},
      {23, 40, 58},
      {1, 200, 0},
      {3, 200, 2},
      {5, 200, 2},
      {largest, largest, 100},
      {1, largest, 0},
      {largest / 2 + 1, largest, 50},
  };
  for (const Single& s : singles) {
    SCOPED_TRACE(::testing::Message() << "k = " << s.k << ", N = " << s.n);
    EXPECT_EQ(matrixProgressPercent(s.k, s.n), s.percent);
  }
}

TEST(MatrixProgressPercent, IsTheNearestWholeNumberForEverySmallSize) {
  for (std::int64_t n = 1; n <= 400; ++n) {
    for (std::int64_t k = 1; k <= n; ++k) {
      const std::int64_t percent =
          matrixProgressPercent(static_cast<std::int32_t>(k), static_cast<std::int32_t>(n));
      // Twice the distance from the exact value 100k/N, in units of 1/N.
      const std::int64_t distance = 2 * std::abs(100 * k - percent * n);
      // distance < n means the percent lies within half a point of 100k/N; distance == n is an
      // exact half, allowed only for an even percent. For k = 1, N = 8: 2 * |100 - 12 * 8| = 8 =
      // N, and 12 is even.
      ASSERT_TRUE(distance < n || (distance == n && percent % 2 == 0))
          << "k = " << k << ", N = " << n << " gave " << percent;
    }
  }
}

TEST(FormatKeywordMatrix, LaysTheTableOutWithTabsAndCrLf) {
  struct Case {
    const char* name;
    std::u16string text;
    std::int32_t n;
    std::u16string output;
  };
  // The header starts with a tab for the corner, then each head and a tab; each body row is its
  // head, a tab and each count followed by a tab, with CRLF ending every row. Keywords are written
  // as they are, tabs included.
  const std::vector<Case> cases = {
      {"example", u"x,x,y\ny,z\ny", 2, u"\ty\tx\t\r\ny\t3\t1\t\r\nx\t1\t1\t\r\n"},
      {"one cell", u"solo", 1, u"\tsolo\t\r\nsolo\t1\t\r\n"},
      {"empty keyword of a blank line", u"   ", 1, u"\t\t\r\n\t1\t\r\n"},
      {"tab inside a keyword", u"a\tb,c\na\tb", 2, u"\ta\tb\tc\t\r\na\tb\t2\t1\t\r\nc\t1\t1\t\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RankedText run(c.text);
    std::vector<std::int32_t> reports;
    const KeywordMatrix matrix = build(c.n, run, &reports);
    EXPECT_EQ(formatKeywordMatrix(c.n, run.ranked(), matrix), c.output);
  }
}

TEST(FormatKeywordMatrix, WritesLargeCountsAsPlainDigits) {
  std::u16string text;
  // 12,345 lines of "k\n" and a last "k" make 12,346 sets holding k, written as plain digits with
  // no separators.
  for (int i = 0; i < 12345; ++i) {
    text += u"k\n";
  }
  text += u"k";
  const RankedText run(text);
  std::vector<std::int32_t> reports;
  const KeywordMatrix matrix = build(1, run, &reports);
  EXPECT_EQ(formatKeywordMatrix(1, run.ranked(), matrix), u"\tk\t\r\nk\t12346\t\r\n");
}

TEST(FormatKeywordMatrix, RefusesATextThatCannotFit) {
  const RankedText run(u"ab,c");
  ASSERT_EQ(run.ranked(), (Strings{u"c", u"ab"}));
  std::vector<std::int32_t> reports;
  const KeywordMatrix matrix = build(2, run, &reports);
  // "\tc\tab\t\r\n", "c\t1\t1\t\r\n" and "ab\t1\t1\t\r\n".
  const std::uint64_t units = 8 + 8 + 9;
  // Three times the text's 25 code units at two bytes each gives 150 bytes; 149 is refused, and at
  // 150 the 25-unit text comes back.
  const std::uint64_t needed = 3 * 2 * units;
  EXPECT_THROW(formatKeywordMatrix(2, run.ranked(), matrix, needed - 1), std::length_error);
  EXPECT_EQ(formatKeywordMatrix(2, run.ranked(), matrix, needed).size(), units);
}

TEST(FormatKeywordMatrix, RefusesASizeThatDiffersFromTheTable) {
  const RankedText run(u"a,b,c");
  std::vector<std::int32_t> reports;
  const KeywordMatrix matrix = build(2, run, &reports);
  // 3 is within the three ranked keywords but not the 2 x 2 table, giving invalid_argument; 4 is
  // beyond the ranked list, giving out_of_range.
  EXPECT_THROW(formatKeywordMatrix(3, run.ranked(), matrix), std::invalid_argument);
  EXPECT_THROW(formatKeywordMatrix(4, run.ranked(), matrix), std::out_of_range);
}

// The plain model: every set split and trimmed on its own, and for every
// pair of heads a walk over every set.
std::u16string modelMatrixText(const std::u16string& text, const Strings& heads) {
  // A std::set per line collapses a keyword repeated within one set, so each set adds at most one
  // to any cell.
  std::vector<std::set<std::u16string>> sets;
  for (const std::u16string& line : testing::modelSplit(text, u'\n')) {
    std::set<std::u16string> keywords;
    // CR is in kUnicodeWhiteSpace, so trimming removes the CR of a CRLF line end from the last
    // piece of each line.
    for (const std::u16string& piece : testing::modelSplit(line, u',')) {
      keywords.insert(testing::modelTrim(piece));
    }
    sets.push_back(keywords);
  }
  std::u16string output = u"\t";
  for (const std::u16string& head : heads) {
    output += head;
    output += u'\t';
  }
  output += u"\r\n";
  for (const std::u16string& row : heads) {
    output += row;
    output += u'\t';
    for (const std::u16string& column : heads) {
      // Walks every set for every pair of heads with no index, so the model shares no counting
      // code with the build.
      int count = 0;
      for (const auto& set : sets) {
        count += set.count(row) != 0 && set.count(column) != 0 ? 1 : 0;
      }
      output += testing::u16(std::to_string(count));
      output += u'\t';
    }
    output += u"\r\n";
  }
  return output;
}

TEST(BuildKeywordMatrix, AgreesWithAPlainCountOnRandomInputs) {
  // A fixed seed makes every run draw the same texts, and the trace prints it with the round to
  // reproduce a failure.
  const std::uint32_t seed = 20240611;
  std::mt19937 random(seed);
  // The pieces mix letter case, white space inside and around keywords, and f followed by U+200B,
  // which is not in kUnicodeWhiteSpace and so stays part of its keyword.
  const Strings pieces = {u"",   u" ",    u"a",      u"a",       u"b",   u" b",
                          u"A",  u"c d",  u"\tc d ", u"\u00A0e", u"e\r", u"f\u200B",
                          u"gg", u"a\tb", u"\u3000", u"h",       u"i j", u"b  "};
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const auto randomText = [&] {
    std::u16string text;
    // Each text has 1 to 8 lines, joined by CRLF one time in three, each of 1 to 6 comma-joined
    // pieces.
    const std::size_t lines = 1 + pick(8);
    for (std::size_t line = 0; line < lines; ++line) {
      if (line > 0) {
        text += pick(3) == 0 ? u"\r\n" : u"\n";
      }
      const std::size_t keywords = 1 + pick(6);
      for (std::size_t keyword = 0; keyword < keywords; ++keyword) {
        if (keyword > 0) {
          text += u',';
        }
        text += pieces[pick(pieces.size())];
      }
    }
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", round " << round);
    std::u16string text = randomText();
    RankedText run(text);
    // n is drawn from 1 to the number of ranked keywords.
    const auto n = static_cast<std::int32_t>(1 + pick(run.ranked().size()));
    // In every third round the text is parsed again after the ranking, as a
    // run that stops before ranking leaves it: the build then takes the old
    // ranking over the new sets, some of whose keywords it does not hold.
    if (round % 3 == 2) {
      text = randomText();
      parseKeywordSets(run.store, text);
    }
    std::vector<std::int32_t> reports;
    const KeywordMatrix matrix = build(n, run, &reports);
    // The model gets the heads the build used and the text last parsed, which after a reparse
    // differs from the text that was ranked.
    const Strings heads(run.ranked().begin(), run.ranked().begin() + n);
    ASSERT_EQ(formatKeywordMatrix(n, run.ranked(), matrix), modelMatrixText(text, heads))
        << "text of " << text.size() << " code units, N = " << n;
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(n));
  }
}

}  // namespace
}  // namespace tallyweave
