#include "core/top_keyword_list.h"

#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/keyword_store.h"
#include "core/ranking.h"

namespace tallyweave {
namespace {

// A locale that groups thousands with a dot, as many do; counts must not be
// written with it.
class GroupingPunctuation : public std::numpunct<char> {
 protected:
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

class TopKeywordListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::locale::global(std::locale(std::locale::classic(), new GroupingPunctuation));
  }
  void TearDown() override { std::locale::global(previous_); }

 private:
  std::locale previous_;
};

TEST_F(TopKeywordListTest, WritesOneLinePerRankedKeyword) {
  struct Case {
    const char* name;
    std::vector<std::u16string> keywords;
    std::vector<std::int32_t> counts;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {"two keywords",
       {u"solar", u"wind"},
       {3, 1},
       u"Keyword\tOcurrences\r\nsolar\t3\r\nwind\t1\r\n"},
      {"one keyword", {u"x"}, {1}, u"Keyword\tOcurrences\r\nx\t1\r\n"},
      {"empty keyword", {u"", u"y"}, {2, 1}, u"Keyword\tOcurrences\r\n\t2\r\ny\t1\r\n"},
      {"tab and CR inside a keyword",
       {u"a\tb", u"c\rd"},
       {1, 1},
       u"Keyword\tOcurrences\r\na\tb\t1\r\nc\rd\t1\r\n"},
      {"plain digits for large counts",
       {u"k", u"m"},
       {1000000000, 1000},
       u"Keyword\tOcurrences\r\nk\t1000000000\r\nm\t1000\r\n"},
      {"empty ranking", {}, {}, u"Keyword\tOcurrences\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatTopKeywordList(c.keywords, c.counts), c.text);
  }
}

TEST_F(TopKeywordListTest, WhiteSpaceInputListsTheEmptyKeywordOnce) {
  KeywordStore store;
  parseKeywordSets(store, u" \t\u3000");
  countOccurrences(store);
  const std::vector<std::int32_t> counts = rankKeywords(store);
  EXPECT_EQ(formatTopKeywordList(*store.rankedKeywords, counts), u"Keyword\tOcurrences\r\n\t1\r\n");
}

TEST_F(TopKeywordListTest, RefusesCountsThatDoNotMatchTheKeywords) {
  const std::vector<std::u16string> keywords = {u"a", u"b"};
  const std::vector<std::int32_t> counts = {1};
  EXPECT_THROW(formatTopKeywordList(keywords, counts), std::invalid_argument);
}

}  // namespace
}  // namespace tallyweave
