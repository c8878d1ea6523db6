/*
 * Tests parseKeywordSets, which splits a UTF-16 text into keyword sets at line feeds and each set
 * into pieces at commas. Each piece is trimmed of Unicode white space and recorded in order, first
 * occurrences go to the unique list, and each occurrence has an id into that list. Table cases fix
 * the edge cases. Random texts are checked against a model built on standard containers. Other
 * tests cover table growth, hash collisions, a second parse into the same store, copies that
 * outlive their input, range concepts, and the isWhiteSpace and trimKeyword helpers.
 */
#include "core/keyword_store.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <ranges>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/text_hash.h"
#include "tests/core/core_test_util.h"

namespace tallyweave {
namespace {

using testing::toStrings;
using Strings = std::vector<std::u16string>;

// The expected lists as owned strings. The sets are untrimmed, all keywords are in text order, and
// unique keywords are in first-seen order.
struct ParseCase {
  const char* name;
  std::u16string text;
  Strings sets;
  Strings all;
  Strings unique;
};

TEST(ParseKeywordSets, SplitsTrimsAndCollectsDistinctKeywords) {
  // Only LF splits sets. A final line feed gives an empty last set and an empty keyword. An empty
  // text still gives one empty set and one empty keyword.
  const std::vector<ParseCase> cases = {
      {"two lines", u"a,b\nb,c", {u"a,b", u"b,c"}, {u"a", u"b", u"b", u"c"}, {u"a", u"b", u"c"}},
      {"CR LF line ends keep CR in sets only",
       u"a, b\r\nb,c\r\n",
       {u"a, b\r", u"b,c\r", u""},
       {u"a", u"b", u"b", u"c", u""},
       {u"a", u"b", u"c", u""}},
      {"final line feed", u"x\n", {u"x", u""}, {u"x", u""}, {u"x", u""}},
      {"white space only", u" \t ", {u" \t "}, {u""}, {u""}},
      {"commas only", u",,", {u",,"}, {u"", u"", u""}, {u""}},
      {"inner empty piece", u"a,,b", {u"a,,b"}, {u"a", u"", u"b"}, {u"a", u"", u"b"}},
      {"trailing comma", u"a,b,", {u"a,b,"}, {u"a", u"b", u""}, {u"a", u"b", u""}},
      {"empty middle set", u"x\n\ny", {u"x", u"", u"y"}, {u"x", u"", u"y"}, {u"x", u"", u"y"}},
      {"repeat within a set", u"a,a,b", {u"a,a,b"}, {u"a", u"a", u"b"}, {u"a", u"b"}},
      {"lone CR does not split", u"a\rb", {u"a\rb"}, {u"a\rb"}, {u"a\rb"}},
      {"inner blanks stay", u" big  data ", {u" big  data "}, {u"big  data"}, {u"big  data"}},
      {"letter case matters",
       u"Data,data,DATA",
       {u"Data,data,DATA"},
       {u"Data", u"data", u"DATA"},
       {u"Data", u"data", u"DATA"}},
      {"other line breaks stay inside a set",
       u"a\u0085b\u2028c\u2029d",
       {u"a\u0085b\u2028c\u2029d"},
       {u"a\u0085b\u2028c\u2029d"},
       {u"a\u0085b\u2028c\u2029d"}},
      {"Unicode white space is trimmed",
       u"\u00A0a\u3000,\u2028b\u205F",
       {u"\u00A0a\u3000,\u2028b\u205F"},
       {u"a", u"b"},
       {u"a", u"b"}},
      {"format characters are not white space",
       u"\u200Ba,a\uFEFF,\u180Ea,a",
       {u"\u200Ba,a\uFEFF,\u180Ea,a"},
       {u"\u200Ba", u"a\uFEFF", u"\u180Ea", u"a"},
       {u"\u200Ba", u"a\uFEFF", u"\u180Ea", u"a"}},
      {"precomposed and combining forms differ",
       u"\u00E9,e\u0301",
       {u"\u00E9,e\u0301"},
       {u"\u00E9", u"e\u0301"},
       {u"\u00E9", u"e\u0301"}},
      {"inner tab and quotes stay",
       u"\"a\tb\" , c",
       {u"\"a\tb\" , c"},
       {u"\"a\tb\"", u"c"},
       {u"\"a\tb\"", u"c"}},
      {"empty text", u"", {u""}, {u""}, {u""}},
      {"surrogate pair",
       u"\U0001F600,x,\U0001F600",
       {u"\U0001F600,x,\U0001F600"},
       {u"\U0001F600", u"x", u"\U0001F600"},
       {u"\U0001F600", u"x"}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeywordStore store;
    const ParseCounts counts = parseKeywordSets(store, c.text);
    EXPECT_EQ(toStrings(store.keywordSets), c.sets);
    EXPECT_EQ(toStrings(store.allKeywords), c.all);
    EXPECT_EQ(toStrings(store.uniqueKeywords), c.unique);
    EXPECT_EQ(counts.keywordSets, static_cast<std::int32_t>(c.sets.size()));
    EXPECT_EQ(counts.uniqueKeywords, static_cast<std::int32_t>(c.unique.size()));
    // Parsing never fills keywordCounts.
    EXPECT_TRUE(store.keywordCounts.empty());
  }
}

TEST(ParseKeywordSets, KeywordIdsPointIntoTheUniqueList) {
  KeywordStore store;
  parseKeywordSets(store, u"a,b\nb,c,a\n");
  const std::vector<std::uint32_t> ids(store.allKeywords.ids().begin(),
                                       store.allKeywords.ids().end());
  // a, b and c get ids 0 to 2, and the empty keyword after the final line feed gets id 3.
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, 1, 2, 0, 3}));
}

TEST(ParseKeywordSets, ManyDistinctKeywordsSurviveTableGrowth) {
  // Enough distinct keywords to make the lookup table grow several times.
  std::u16string text;
  for (int i = 0; i < 20000; ++i) {
    text += u'k';
    // Line i holds "k(i % 5000)" and "i", so the k keywords repeat after 5000 lines while the
    // numbers never repeat.
    text += testing::u16(std::to_string(i % 5000));
    text += u',';
    text += testing::u16(std::to_string(i));
    text += u'\n';
  }
  KeywordStore store;
  const ParseCounts counts = parseKeywordSets(store, text);
  EXPECT_EQ(counts.keywordSets, 20001);
  // 5000 k keywords, 20,000 numbers and the empty keyword after the final line feed.
  EXPECT_EQ(counts.uniqueKeywords, 5000 + 20000 + 1);
  EXPECT_EQ(std::u16string(store.uniqueKeywords[0]), u"k0");
  EXPECT_EQ(std::u16string(store.uniqueKeywords[1]), u"0");
  EXPECT_EQ(std::u16string(store.allKeywords[2 * 5001]), u"k1");
  EXPECT_EQ(std::u16string(store.uniqueKeywords[25000]), u"");
}

TEST(ParseKeywordSets, KeepsKeywordsApartWhoseHashesCollide) {
  // Among 400,000 distinct keywords some share the 32 bits of the hash that
  // the table keeps in each slot; each must still be a keyword of its own.
  constexpr int kKeywords = 400'000;
  const KeywordHashKey key{0x0706050403020100ULL, 0x0F0E0D0C0B0A0908ULL};
  // The parse uses the same key as the counting below, so the collisions counted are the ones the
  // table meets.
  setKeywordHashKey(key);
  std::u16string text;
  std::unordered_map<std::uint32_t, int> hashes;
  int collisions = 0;
  for (int i = 0; i < kKeywords; ++i) {
    const std::u16string keyword = testing::u16(std::to_string(i));
    // A keyword counts as a collision when its top 32 hash bits were already seen.
    collisions +=
        hashes[static_cast<std::uint32_t>(fastKeywordHash(keyword, key) >> 32)]++ > 0 ? 1 : 0;
    text += keyword;
    // Seven keywords go on each line.
    text += i % 7 == 6 ? u'\n' : u',';
  }
  ASSERT_GT(collisions, 0) << "the keywords no longer exercise hash collisions";
  // Keyword 399999 ends with a comma (399999 % 7 = 5), so "0" becomes the last keyword. It repeats
  // keyword 0, so it gets id 0 and no empty keyword is added.
  text += u"0";
  KeywordStore store;
  EXPECT_EQ(parseKeywordSets(store, text).uniqueKeywords, kKeywords);
  // The keywords are distinct and in order, so unique keyword i and occurrence i are both the
  // number i.
  for (int i = 0; i < kKeywords; ++i) {
    ASSERT_EQ(store.uniqueKeywords[static_cast<std::size_t>(i)], testing::u16(std::to_string(i)));
    ASSERT_EQ(store.allKeywords.ids()[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(i));
  }
  EXPECT_EQ(store.allKeywords.ids().back(), 0u);
}

// A plain model of parsing: split, trim and collect with standard containers.
struct ModelParse {
  Strings sets;
  Strings all;
  Strings unique;
};

// Splits with the test helpers, trims each piece, and uses a map to keep the first occurrence of
// each piece.
ModelParse modelParse(const std::u16string& text) {
  ModelParse model;
  std::map<std::u16string, bool> seen;
  model.sets = testing::modelSplit(text, u'\n');
  for (const std::u16string& set : model.sets) {
    for (const std::u16string& untrimmed : testing::modelSplit(set, u',')) {
      const std::u16string piece = testing::modelTrim(untrimmed);
      model.all.push_back(piece);
      // operator[] inserts false for a piece not seen before, so this branch runs once for each
      // distinct piece.
      if (!seen[piece]) {
        seen[piece] = true;
        model.unique.push_back(piece);
      }
    }
  }
  return model;
}

TEST(ParseKeywordSets, AgreesWithAPlainModelOnRandomTexts) {
  // Long enough texts that separators fall at every place of the blocks in
  // which parsing looks for them, and on the blocks' edges.
  const std::uint32_t seed = 1101;
  std::mt19937 random(seed);
  // Commas and line feeds appear several times among the units, so they are drawn more often. CR,
  // tab, U+00A0 and U+3000 are white space, and U+200B is not.
  const std::u16string units = u",,,\n\n\r  \t\u00A0\u3000\u200Babcab\u00E9\u4E00";
  for (int round = 0; round < 200; ++round) {
    // The fixed seed makes a failing round repeatable.
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", round " << round);
    // Lengths run from 0 to 300, the empty text included.
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 300)(random);
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += units[std::uniform_int_distribution<std::size_t>(0, units.size() - 1)(random)];
    }
    KeywordStore store;
    const ParseCounts counts = parseKeywordSets(store, text);
    const ModelParse model = modelParse(text);
    ASSERT_EQ(toStrings(store.keywordSets), model.sets);
    ASSERT_EQ(toStrings(store.allKeywords), model.all);
    ASSERT_EQ(toStrings(store.uniqueKeywords), model.unique);
    ASSERT_EQ(counts.keywordSets, static_cast<std::int32_t>(model.sets.size()));
    ASSERT_EQ(counts.uniqueKeywords, static_cast<std::int32_t>(model.unique.size()));
  }
}

// A parse replaces the three lists and empties keywordCounts, but it leaves matrixSize and
// rankedKeywords as they were.
TEST(ParseKeywordSets, ReplacesTheListsOfTheLastRun) {
  KeywordStore store;
  store.matrixSize = 7;
  store.rankedKeywords = Strings{u"old"};
  parseKeywordSets(store, u"long,list\nof,many,keywords\nhere");
  store.keywordCounts = {1, 2, 3};
  parseKeywordSets(store, u"b,a");
  EXPECT_EQ(toStrings(store.keywordSets), (Strings{u"b,a"}));
  EXPECT_EQ(toStrings(store.allKeywords), (Strings{u"b", u"a"}));
  EXPECT_EQ(toStrings(store.uniqueKeywords), (Strings{u"b", u"a"}));
  EXPECT_TRUE(store.keywordCounts.empty());
  EXPECT_EQ(store.matrixSize, 7);
  EXPECT_EQ(store.rankedKeywords, (Strings{u"old"}));
}

// The copy is taken before the caller's string is overwritten and the store parses again. The
// copy's lists must read the first text all the same.
TEST(ParseKeywordSets, ListsOutliveTheInputAndStayValidInCopies) {
  KeywordStore copy;
  {
    std::u16string text = u"alpha, beta\ngamma";
    KeywordStore store;
    parseKeywordSets(store, text);
    copy = store;
    text.assign(text.size(), u'#');
    parseKeywordSets(store, u"other");
  }
  EXPECT_EQ(toStrings(copy.keywordSets), (Strings{u"alpha, beta", u"gamma"}));
  EXPECT_EQ(toStrings(copy.allKeywords), (Strings{u"alpha", u"beta", u"gamma"}));
}

TEST(KeywordLists, IterateAsRandomAccessRangesOfViews) {
  KeywordStore store;
  parseKeywordSets(store, u"a,b\nc");
  static_assert(std::ranges::random_access_range<const UniqueKeywordList>);
  static_assert(std::ranges::random_access_range<const KeywordSetList>);
  static_assert(std::ranges::random_access_range<const KeywordOccurrenceList>);
  Strings seen;
  for (const std::u16string_view keyword : store.allKeywords) {
    seen.emplace_back(keyword);
  }
  EXPECT_EQ(seen, (Strings{u"a", u"b", u"c"}));
  // The two sets are "a,b" and "c".
  EXPECT_EQ(store.keywordSets.end() - store.keywordSets.begin(), 2);
  EXPECT_EQ(store.uniqueKeywords.begin()[2], u"c");
}

TEST(KeywordStore, StartsEmpty) {
  const KeywordStore store;
  EXPECT_TRUE(store.keywordSets.empty());
  EXPECT_TRUE(store.allKeywords.empty());
  EXPECT_EQ(store.uniqueKeywords.size(), 0u);
  EXPECT_TRUE(store.keywordCounts.empty());
  EXPECT_FALSE(store.rankedKeywords.has_value());
  EXPECT_EQ(store.matrixSize, 0);
}

// The loop uses a uint32_t counter, so it ends after 0xFFFF. A char16_t counter would wrap and
// never stop.
TEST(IsWhiteSpace, HoldsForExactlyTheTwentyFiveCodePoints) {
  const std::u16string_view whiteSpace = testing::kUnicodeWhiteSpace;
  ASSERT_EQ(whiteSpace.size(), 25u);
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const bool expected = whiteSpace.find(static_cast<char16_t>(unit)) != std::u16string_view::npos;
    ASSERT_EQ(isWhiteSpace(static_cast<char16_t>(unit)), expected) << "U+" << std::hex << unit;
  }
}

// Only the two ends are trimmed, and only of white space. Format characters U+200B and U+FEFF and
// the separators U+001C to U+001F stay.
TEST(TrimKeyword, DropsWhiteSpaceAtBothEndsOnly) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"", u""},
      {u" ", u""},
      {u"\t\r\n\v\f \u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000", u""},
      {u" big  data ", u"big  data"},
      {u"\u3000x\u00A0", u"x"},
      {u"\u200Bx", u"\u200Bx"},
      {u"x\uFEFF", u"x\uFEFF"},
      {u"\u001Cx\u001F", u"\u001Cx\u001F"},
      {u"a b", u"a b"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "case " << i);
    EXPECT_EQ(trimKeyword(cases[i].first), cases[i].second);
  }
}

}  // namespace
}  // namespace tallyweave
