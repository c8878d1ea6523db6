#include "core/ranking.h"

#include <gtest/gtest.h>

#include <numeric>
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

TEST(RankKeywords, RefusesToRankWithoutCounts) {
  KeywordStore store;
  parseKeywordSets(store, u"a,b");
  EXPECT_THROW(rankKeywords(store), std::logic_error);
  EXPECT_FALSE(store.rankedKeywords.has_value());
}

}  // namespace
}  // namespace tallyweave
