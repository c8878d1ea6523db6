#include "core/ranking.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/keyword_store.h"
#include "tests/core/core_test_util.h"

namespace tallyweave {
namespace {

using testing::u16;
using Ranking = std::vector<std::pair<std::u16string, std::int32_t>>;

// Parses a text in which the given keywords first appear in the given order
// and then occur as often as their counts say, and ranks it.
Ranking rank(const std::vector<std::pair<std::string, std::int32_t>>& keywords) {
  std::u16string text;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    if (i > 0) {
      text += u',';
    }
    text += u16(keywords[i].first);
  }
  for (const auto& [keyword, count] : keywords) {
    for (std::int32_t extra = 1; extra < count; ++extra) {
      text += u'\n';
      text += u16(keyword);
    }
  }
  KeywordStore store;
  parseKeywordSets(store, text);
  countOccurrences(store);
  const std::vector<std::int32_t> counts = rankKeywords(store);
  Ranking ranking;
  EXPECT_TRUE(store.rankedKeywords.has_value());
  EXPECT_EQ(store.rankedKeywords->size(), counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    ranking.emplace_back((*store.rankedKeywords)[i], counts[i]);
  }
  return ranking;
}

// The name of keyword number i: k01, k02, ..., k10, ...
std::string keywordName(std::size_t number) {
  std::string name = number < 10 ? "k0" : "k";
  name += std::to_string(number);
  return name;
}

// Keywords k01, k02, ... with the given counts.
std::vector<std::pair<std::string, std::int32_t>> numbered(
    const std::vector<std::int32_t>& counts) {
  std::vector<std::pair<std::string, std::int32_t>> keywords;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    keywords.emplace_back(keywordName(i + 1), counts[i]);
  }
  return keywords;
}

Ranking expectedNumbered(const std::vector<int>& order, const std::vector<std::int32_t>& counts) {
  Ranking ranking;
  for (const int number : order) {
    ranking.emplace_back(u16(keywordName(static_cast<std::size_t>(number))),
                         counts[static_cast<std::size_t>(number - 1)]);
  }
  return ranking;
}

// A plain model of the ranking, written from its step list rather than from
// the code: the counts are sorted ascending by an introspective sort that
// carries the keyword numbers along, and the result is reversed. It works on
// whole positions of one array and says whether a range was heap sorted.
class RankingModel {
 public:
  // Returns the numbers (from 1) of the keywords with the given counts, in
  // rank order.
  std::vector<int> rank(const std::vector<std::int32_t>& counts) {
    entries_.clear();
    for (std::size_t i = 0; i < counts.size(); ++i) {
      entries_.push_back({counts[i], static_cast<int>(i) + 1});
    }
    const std::size_t n = entries_.size();
    if (n >= 2) {
      int highestBit = 0;
      while ((n >> (highestBit + 1)) != 0) {
        ++highestBit;
      }
      sortRange(0, n, 2 * (highestBit + 1));
    }
    std::vector<int> numbers;
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
      numbers.push_back(entry->number);
    }
    return numbers;
  }

  bool heapSorted() const { return heapSorted_; }

 private:
  struct Entry {
    std::int32_t count;
    int number;
  };

  void exchange(std::size_t i, std::size_t j) { std::swap(entries_[i], entries_[j]); }
  void compareAndExchange(std::size_t i, std::size_t j) {
    if (entries_[i].count > entries_[j].count) {
      exchange(i, j);
    }
  }

  // The range of m positions from `first`, with budget b.
  void sortRange(std::size_t first, std::size_t m, int b) {
    while (m > 1) {
      if (m <= 16) {
        if (m == 2) {
          compareAndExchange(first, first + 1);
        } else if (m == 3) {
          compareAndExchange(first, first + 1);
          compareAndExchange(first, first + 2);
          compareAndExchange(first + 1, first + 2);
        } else {
          insertionSort(first, m);
        }
        return;
      }
      if (b == 0) {
        heapSort(first, m);
        return;
      }
      --b;
      const std::size_t p = partition(first, m);
      sortRange(first + p + 1, m - p - 1, b);
      m = p;
    }
  }

  std::size_t partition(std::size_t first, std::size_t m) {
    const std::size_t hi = m - 1;
    const std::size_t mid = hi / 2;
    compareAndExchange(first, first + mid);
    compareAndExchange(first, first + hi);
    compareAndExchange(first + mid, first + hi);
    const std::int32_t pivot = entries_[first + mid].count;
    exchange(first + mid, first + hi - 1);
    std::size_t left = 0;
    std::size_t right = hi - 1;
    while (true) {
      ++left;
      while (entries_[first + left].count < pivot) {
        ++left;
      }
      --right;
      while (pivot < entries_[first + right].count) {
        --right;
      }
      if (left >= right) {
        break;
      }
      exchange(first + left, first + right);
    }
    if (left != hi - 1) {
      exchange(first + left, first + hi - 1);
    }
    return left;
  }

  void insertionSort(std::size_t first, std::size_t m) {
    for (std::size_t i = 1; i < m; ++i) {
      const Entry taken = entries_[first + i];
      std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) - 1;
      while (j >= 0 && taken.count < entries_[first + static_cast<std::size_t>(j)].count) {
        entries_[first + static_cast<std::size_t>(j) + 1] =
            entries_[first + static_cast<std::size_t>(j)];
        --j;
      }
      entries_[first + static_cast<std::size_t>(j + 1)] = taken;
    }
  }

  // Nodes 1 to m; node k is position first + k - 1.
  Entry& node(std::size_t first, std::size_t k) { return entries_[first + k - 1]; }

  void heapSort(std::size_t first, std::size_t m) {
    heapSorted_ = true;
    for (std::size_t k = m / 2; k >= 1; --k) {
      siftDown(first, k, m);
    }
    for (std::size_t t = m; t >= 2; --t) {
      std::swap(node(first, 1), node(first, t));
      siftDown(first, 1, t - 1);
    }
  }

  void siftDown(std::size_t first, std::size_t k, std::size_t s) {
    const Entry taken = node(first, k);
    while (k <= s / 2) {
      std::size_t c = 2 * k;
      if (c < s && node(first, c).count < node(first, c + 1).count) {
        c = c + 1;
      }
      if (!(taken.count < node(first, c).count)) {
        break;
      }
      node(first, k) = node(first, c);
      k = c;
    }
    node(first, k) = taken;
  }

  std::vector<Entry> entries_;
  bool heapSorted_ = false;
};

TEST(CountOccurrences, CountsEveryOccurrenceInUniqueOrder) {
  const std::vector<std::pair<std::u16string, std::vector<std::int32_t>>> cases = {
      {u"a,a,b", {2, 1}},      {u"a,b\nb", {1, 2}}, {u"Data,data,DATA,data", {1, 2, 1}},
      {u"a,,b,\n", {1, 3, 1}}, {u"x", {1}},         {u" \t ", {1}},
  };
  for (const auto& [text, counts] : cases) {
    SCOPED_TRACE(::testing::Message() << "text of " << text.size() << " units");
    KeywordStore store;
    parseKeywordSets(store, text);
    countOccurrences(store);
    EXPECT_EQ(store.keywordCounts, counts);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::size_t{0}),
              store.allKeywords.size());
  }
}

TEST(CountOccurrences, RefusesListsOfDifferentParses) {
  // Keywords of one parse counted against the unique list of another: with
  // fewer unique keywords the ids would run past the counts, with as many
  // they would count the wrong keywords.
  for (const std::u16string other : {u"x", u"x,y,z", u"z,y"}) {
    SCOPED_TRACE(::testing::Message() << "other text of " << other.size() << " units");
    KeywordStore store;
    parseKeywordSets(store, u"a,b\nb");
    KeywordStore otherStore;
    parseKeywordSets(otherStore, other);
    store.uniqueKeywords = otherStore.uniqueKeywords;
    EXPECT_THROW(countOccurrences(store), std::logic_error);
    EXPECT_TRUE(store.keywordCounts.empty());
    store.uniqueKeywords.clear();
    EXPECT_THROW(countOccurrences(store), std::logic_error);
  }
}

TEST(RankKeywords, FollowsTheTieOrderOfTheIntrospectiveSort) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::int32_t>> keywords;
    Ranking expected;
  };
  const std::vector<Case> cases = {
      {"one keyword", {{"a", 4}}, {{u"a", 4}}},
      {"two equal", {{"a", 1}, {"b", 1}}, {{u"b", 1}, {u"a", 1}}},
      {"two rising", {{"a", 1}, {"b", 2}}, {{u"b", 2}, {u"a", 1}}},
      {"two falling", {{"a", 2}, {"b", 1}}, {{u"a", 2}, {u"b", 1}}},
      {"three 1 1 1", {{"a", 1}, {"b", 1}, {"c", 1}}, {{u"c", 1}, {u"b", 1}, {u"a", 1}}},
      {"three 1 1 2", {{"a", 1}, {"b", 1}, {"c", 2}}, {{u"c", 2}, {u"b", 1}, {u"a", 1}}},
      {"three 1 2 1", {{"a", 1}, {"b", 2}, {"c", 1}}, {{u"b", 2}, {u"c", 1}, {u"a", 1}}},
      {"three 1 2 2", {{"a", 1}, {"b", 2}, {"c", 2}}, {{u"c", 2}, {u"b", 2}, {u"a", 1}}},
      {"three 2 1 1", {{"a", 2}, {"b", 1}, {"c", 1}}, {{u"a", 2}, {u"c", 1}, {u"b", 1}}},
      {"three 2 1 2", {{"a", 2}, {"b", 1}, {"c", 2}}, {{u"c", 2}, {u"a", 2}, {u"b", 1}}},
      {"three 2 2 1", {{"a", 2}, {"b", 2}, {"c", 1}}, {{u"a", 2}, {u"b", 2}, {u"c", 1}}},
      {"five",
       {{"a", 1}, {"b", 2}, {"c", 1}, {"d", 2}, {"e", 1}},
       {{u"d", 2}, {u"b", 2}, {u"e", 1}, {u"c", 1}, {u"a", 1}}},
      {"all different",
       {{"a", 3}, {"b", 5}, {"c", 1}, {"d", 4}, {"e", 2}},
       {{u"b", 5}, {u"d", 4}, {u"a", 3}, {u"e", 2}, {u"c", 1}}},
      {"sixteen equal", numbered(std::vector<std::int32_t>(16, 1)),
       expectedNumbered({16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
                        std::vector<std::int32_t>(16, 1))},
      {"seventeen equal", numbered(std::vector<std::int32_t>(17, 1)),
       expectedNumbered({17, 8, 2, 3, 4, 5, 6, 7, 9, 16, 10, 11, 12, 13, 14, 15, 1},
                        std::vector<std::int32_t>(17, 1))},
      {"twenty equal", numbered(std::vector<std::int32_t>(20, 1)),
       expectedNumbered({20, 19, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 1},
                        std::vector<std::int32_t>(20, 1))},
      {"seventeen mixed", numbered({2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1}),
       expectedNumbered({1, 7, 13, 4, 10, 16, 2, 3, 5, 6, 17, 8, 11, 12, 14, 15, 9},
                        {2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rank(c.keywords), c.expected);
  }
}

// The golden tables above never reach heap sort: a range is heap sorted only
// once it has used up its depth budget, which takes at least 41 keywords. In
// these 41 (built to defeat the median of three), a range of 17 with the
// counts 13 (twelve times), 14 (twice), 15 and 16 is heap sorted, so the
// order of the keywords with count 13 and of the two with 14 is the heap
// sort's; it depends on which child a sift goes down to and where it stops
// among equal counts. The expected order was worked out with the model.
TEST(RankKeywords, FollowsTheTieOrderOfTheHeapSort) {
  const std::vector<std::int32_t> counts = {1,  14, 2,  12, 4,  13, 5,  13, 5,  13, 7,  13, 7, 13,
                                            8,  15, 9,  13, 10, 13, 3,  2,  3,  4,  6,  6,  7, 9,
                                            11, 10, 11, 12, 13, 13, 13, 14, 13, 13, 16, 13, 1};
  const std::vector<int> expected = {39, 16, 2,  36, 38, 37, 18, 35, 34, 33, 14, 12, 8,  10,
                                     40, 20, 6,  32, 4,  29, 31, 30, 19, 28, 17, 15, 11, 27,
                                     13, 25, 26, 7,  9,  5,  24, 21, 23, 22, 3,  41, 1};
  RankingModel model;
  EXPECT_EQ(model.rank(counts), expected);
  EXPECT_TRUE(model.heapSorted());
  EXPECT_EQ(rank(numbered(counts)), expectedNumbered(expected, counts));
}

// Larger inputs, whose tie order no short table can pin down, must still come
// out descending with every keyword once and its own count. The organ pipe
// uses up the depth budget of some ranges, so heap sort finishes them, which
// the golden tables above are too small to reach.
TEST(RankKeywords, LargeInputsComeOutDescendingWithEveryKeywordOnce) {
  const std::vector<std::pair<const char*, std::vector<std::int32_t>>> patterns = [] {
    std::vector<std::pair<const char*, std::vector<std::int32_t>>> result;
    std::vector<std::int32_t> organPipe;
    for (int i = 0; i < 600; ++i) {
      organPipe.push_back(i < 300 ? i + 1 : 600 - i);
    }
    result.emplace_back("organ pipe", organPipe);
    std::vector<std::int32_t> sawtooth;
    for (int i = 0; i < 700; ++i) {
      sawtooth.push_back(i % 17 + 1);
    }
    result.emplace_back("sawtooth", sawtooth);
    std::vector<std::int32_t> descending;
    for (int i = 0; i < 500; ++i) {
      descending.push_back(500 - i);
    }
    result.emplace_back("descending", descending);
    return result;
  }();
  for (const auto& [name, counts] : patterns) {
    SCOPED_TRACE(name);
    const Ranking ranking = rank(numbered(counts));
    RankingModel model;
    EXPECT_EQ(ranking, expectedNumbered(model.rank(counts), counts));
    ASSERT_EQ(ranking.size(), counts.size());
    std::vector<bool> seen(counts.size(), false);
    for (std::size_t i = 0; i < ranking.size(); ++i) {
      if (i > 0) {
        EXPECT_GE(ranking[i - 1].second, ranking[i].second);
      }
      const std::size_t number =
          std::stoul(std::string(ranking[i].first.begin() + 1, ranking[i].first.end())) - 1;
      ASSERT_LT(number, counts.size());
      EXPECT_FALSE(seen[number]);
      seen[number] = true;
      EXPECT_EQ(ranking[i].second, counts[number]);
    }
  }
}

TEST(RankKeywords, MatchesTheModelOnRandomCounts) {
  // Few distinct counts make many ties; sizes up to a few hundred reach every
  // branch of the sort.
  constexpr unsigned kSeed = 20240611;
  std::mt19937 random(kSeed);
  for (int round = 0; round < 200; ++round) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 400)(random);
    const std::int32_t highest = std::uniform_int_distribution<std::int32_t>(1, 12)(random);
    std::uniform_int_distribution<std::int32_t> count(1, highest);
    std::vector<std::int32_t> counts(n);
    for (std::int32_t& c : counts) {
      c = count(random);
    }
    SCOPED_TRACE(::testing::Message()
                 << "seed " << kSeed << ", round " << round << ", " << n << " keywords");
    RankingModel model;
    ASSERT_EQ(rank(numbered(counts)), expectedNumbered(model.rank(counts), counts));
  }
}

TEST(RankKeywords, ReplacesTheRankingWithACopy) {
  KeywordStore store;
  parseKeywordSets(store, u"a,b\nb");
  countOccurrences(store);
  rankKeywords(store);
  parseKeywordSets(store, u"c");
  countOccurrences(store);
  EXPECT_EQ(store.rankedKeywords, (std::vector<std::u16string>{u"b", u"a"}));
  EXPECT_EQ(rankKeywords(store), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(store.rankedKeywords, (std::vector<std::u16string>{u"c"}));
  EXPECT_EQ(store.keywordCounts, (std::vector<std::int32_t>{1}));
}

// The store of a whole run up to the counts, for the memory checks.
KeywordStore countedStore(std::u16string_view text) {
  KeywordStore store;
  parseKeywordSets(store, text);
  countOccurrences(store);
  return store;
}

TEST(CountOccurrences, ChecksTheCountsAgainstTheBudgetBeforeAllocating) {
  const std::u16string text = u"alpha,beta\nbeta,gamma,gamma\ndelta";
  const std::uint64_t bytes = 4 * sizeof(std::int32_t);
  KeywordStore store;
  parseKeywordSets(store, text);
  ASSERT_EQ(countingMemoryNeeded(store), bytes);

  MemoryBudget tooSmall(bytes - 1);
  try {
    countOccurrences(store, &tooSmall);
    ADD_FAILURE() << "counts one byte too large were not refused";
  } catch (const MemoryRefused& refusal) {
    EXPECT_EQ(refusal.stage(), MemoryStage::Count);
  }
  EXPECT_TRUE(store.keywordCounts.empty());
  EXPECT_EQ(tooSmall.left(), bytes - 1);

  MemoryBudget enough(bytes);
  countOccurrences(store, &enough);
  EXPECT_EQ(store.keywordCounts, (std::vector<std::int32_t>{1, 2, 2, 1}));
  EXPECT_EQ(enough.left(), 0u);
}

TEST(RankKeywords, ChecksTheRankingAgainstTheBudgetBeforeAllocating) {
  // Long keywords live on the heap and short ones inside their strings; both
  // kinds, with a ranking of another text already in the store.
  const std::u16string longer(40, u'L');
  const std::u16string text = u"a,b\nb," + longer + u"\n" + longer + u"," + longer;
  KeywordStore store = countedStore(u"old,older\nolder");
  const std::vector<std::int32_t> oldCounts = rankKeywords(store);
  parseKeywordSets(store, text);
  countOccurrences(store);
  const std::vector<std::u16string> oldRanking = *store.rankedKeywords;
  const std::uint64_t needed = rankingMemoryNeeded(store);

  MemoryBudget tooSmall(needed - 1);
  try {
    rankKeywords(store, &tooSmall);
    ADD_FAILURE() << "a ranking one byte too large was not refused";
  } catch (const MemoryRefused& refusal) {
    EXPECT_EQ(refusal.stage(), MemoryStage::Rank);
  }
  EXPECT_EQ(*store.rankedKeywords, oldRanking);
  EXPECT_EQ(tooSmall.left(), needed - 1);
  std::vector<std::int32_t> kept = oldCounts;
  EXPECT_THROW(rankKeywords(store, kept, &tooSmall), MemoryRefused);
  EXPECT_EQ(kept, oldCounts);

  MemoryBudget enough(needed);
  EXPECT_EQ(rankKeywords(store, &enough), (std::vector<std::int32_t>{3, 2, 1}));
  EXPECT_EQ(*store.rankedKeywords, (std::vector<std::u16string>{longer, u"b", u"a"}));
  // The sort's array is gone once the ranking returns; the ranked arrays stay.
  EXPECT_EQ(enough.left(), store.uniqueKeywords.size() * (sizeof(std::uint32_t) + 4));
}

TEST(RankingMemoryNeeded, CountsTheHeapOfEveryLongCopy) {
  // Equal numbers of keywords, short enough to live inside their strings or
  // long enough to need a heap block each: the difference is at least the
  // code units of the long copies.
  const std::size_t length = 100;
  std::u16string shortText;
  std::u16string longText;
  for (int i = 0; i < 50; ++i) {
    const std::u16string number = u16(std::to_string(1000 + i));
    shortText += number + u"\n";
    longText += number + std::u16string(length - number.size(), u'x') + u"\n";
  }
  const KeywordStore shortStore = countedStore(shortText);
  const KeywordStore longStore = countedStore(longText);
  ASSERT_EQ(shortStore.uniqueKeywords.size(), longStore.uniqueKeywords.size());
  EXPECT_GE(rankingMemoryNeeded(longStore) - rankingMemoryNeeded(shortStore),
            50 * (length + 1) * sizeof(char16_t));
  EXPECT_GE(rankingMemoryNeeded(shortStore),
            shortStore.uniqueKeywords.size() * (sizeof(std::u16string) + sizeof(std::int32_t)));
}

TEST(RankKeywords, ReusesThePreviousRankingForARepeatedRun) {
  const std::u16string text = u"a keyword long enough for the heap,b\nb,another long keyword here";
  KeywordStore store = countedStore(text);
  rankKeywords(store);
  std::vector<const char16_t*> blocks;
  for (const std::u16string& keyword : *store.rankedKeywords) {
    blocks.push_back(keyword.data());
  }
  const std::vector<std::u16string>::const_pointer array = store.rankedKeywords->data();
  parseKeywordSets(store, text);
  countOccurrences(store);
  rankKeywords(store);
  EXPECT_EQ(store.rankedKeywords->data(), array);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ((*store.rankedKeywords)[i].data(), blocks[i]) << "keyword " << i;
  }
}

TEST(RankKeywords, ARankingThatReusesMemoryEqualsAFreshOne) {
  // Runs one after another on one store, each ranking compared with that of
  // a fresh store: more and fewer keywords than before, longer and shorter
  // ones at the same positions.
  const std::vector<std::u16string> texts = {
      u"a,b\nb",
      u"a much longer keyword than before,b\nc,c,c\nd\nshort",
      u"x",
      u"y,yy,yyy,yyyy,yyyyy,yyyyyy,yyyyyyy,yyyyyyyy,yyyyyyyyy\nyyyyyyyyy",
      u"a much longer keyword than before and longer still,b,b",
      u"",
  };
  KeywordStore store;
  std::vector<std::int32_t> counts;
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(::testing::Message() << "text of " << text.size() << " units");
    parseKeywordSets(store, text);
    countOccurrences(store);
    rankKeywords(store, counts);
    KeywordStore fresh = countedStore(text);
    EXPECT_EQ(counts, rankKeywords(fresh));
    EXPECT_EQ(store.rankedKeywords, fresh.rankedKeywords);
    EXPECT_EQ(store.keywordCounts, fresh.keywordCounts);
  }
}

TEST(RankKeywords, RefusesToRankWithoutCounts) {
  KeywordStore store;
  parseKeywordSets(store, u"a,b");
  EXPECT_THROW(rankKeywords(store), std::logic_error);
  EXPECT_FALSE(store.rankedKeywords.has_value());
}

}  // namespace
}  // namespace tallyweave
