/*
 * Tests how the top keyword list is written. The text is a header line, then one line per ranked
 * keyword: the keyword as it stands, a tab, the count in plain digits, and CR LF. The text can be
 * returned as a new string or written into a kept TextBuffer or string, optionally checked against
 * a MemoryBudget first. The fixture installs a global locale that groups thousands, so any count
 * written through it would gain dots. Keyword and count lists of different sizes are refused.
 */
#include "core/top_keyword_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/keyword_store.h"
#include "core/ranking.h"
#include "core/text_buffer.h"

namespace tallyweave {
namespace {

// A locale that groups thousands with a dot, as many do; counts must not be
// written with it.
class GroupingPunctuation : public std::numpunct<char> {
 protected:
  // With this separator and groups of three, 1000 would be written as 1.000 if the global locale
  // were used.
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

class TopKeywordListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The new locale takes ownership of the facet. std::locale::global returns the previous global
    // locale, which is kept so TearDown can restore it.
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
  // Tabs and CRs inside keywords are written unchanged, so those lines are not split any further.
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
      {"keyword longer than a block of the layout",
       {std::u16string(5000, u'w'), u"v"},
       {2, 1},
       u"Keyword\tOcurrences\r\n" + std::u16string(5000, u'w') + u"\t2\r\nv\t1\r\n"},
  };
  // The overloads that write into a kept buffer must give the same text
  // whatever the buffer held before: nothing, a longer text or a shorter one.
  const std::vector<std::u16string> earlier = {u"", std::u16string(20000, u'o'), u"old"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatTopKeywordList(c.keywords, c.counts), c.text);
    // The predicted length must match the written text. For "one keyword", the 20-unit header plus
    // "x\t1\r\n" gives 25 units.
    EXPECT_EQ(topKeywordListLength(c.keywords, c.counts), c.text.size());
    for (const std::u16string& before : earlier) {
      SCOPED_TRACE(::testing::Message() << "buffer held " << before.size() << " units");
      // The buffer starts with earlier contents, so the writer must replace them rather than
      // append to them.
      TextBuffer buffer(before);
      formatTopKeywordList(c.keywords, c.counts, buffer);
      EXPECT_EQ(buffer.view(), c.text);
      std::u16string string = before;
      formatTopKeywordList(c.keywords, c.counts, string);
      EXPECT_EQ(string, c.text);
    }
  }
}

TEST_F(TopKeywordListTest, ManyLinesGiveTheSameTextInEveryTarget) {
  std::vector<std::u16string> keywords;
  std::vector<std::int32_t> counts;
  // Each line's digits are taken from std::to_string, which never groups thousands.
  std::u16string expected = u"Keyword\tOcurrences\r\n";
  for (std::int32_t i = 0; i < 3000; ++i) {
    keywords.push_back(u"keyword " + std::u16string(static_cast<std::size_t>(i % 37), u'x'));
    counts.push_back(3000 - i);
    expected += keywords.back() + u"\t";
    for (const char digit : std::to_string(3000 - i)) {
      expected += static_cast<char16_t>(digit);
    }
    expected += u"\r\n";
  }
  EXPECT_EQ(formatTopKeywordList(keywords, counts), expected);
  TextBuffer buffer;
  formatTopKeywordList(keywords, counts, buffer);
  EXPECT_EQ(buffer.view(), expected);
}

TEST_F(TopKeywordListTest, ChecksTheTextAgainstTheBudgetBeforeWritingIt) {
  const std::vector<std::u16string> keywords = {u"solar", u"wind"};
  const std::vector<std::int32_t> counts = {31, 1};
  const std::u16string text = u"Keyword\tOcurrences\r\nsolar\t31\r\nwind\t1\r\n";
  // The text is 20 + 10 + 8 = 38 units, so 76 bytes.
  const std::uint64_t bytes = text.size() * sizeof(char16_t);
  for (const int target : {0, 1, 2}) {
    SCOPED_TRACE(::testing::Message() << "target " << target);
    TextBuffer buffer(u"kept");
    std::u16string string = u"kept";
    const auto format = [&](MemoryBudget& budget) {
      if (target == 0) {
        string = formatTopKeywordList(keywords, counts, &budget);
      } else if (target == 1) {
        formatTopKeywordList(keywords, counts, buffer, &budget);
      } else {
        formatTopKeywordList(keywords, counts, string, &budget);
      }
    };
    // One byte short: each of the three targets must throw before changing its text or the budget.
    MemoryBudget tooSmall(bytes - 1);
    try {
      format(tooSmall);
      ADD_FAILURE() << "a text one byte too large was not refused";
    } catch (const MemoryRefused& refusal) {
      EXPECT_EQ(refusal.stage(), MemoryStage::TopKeywordList);
      EXPECT_EQ(refusal.what(), memoryRefusalMessage(MemoryStage::TopKeywordList));
    }
    // After the refusal, both kept texts and the budget's remainder are unchanged.
    EXPECT_EQ(buffer.view(), u"kept");
    EXPECT_EQ(string, u"kept");
    EXPECT_EQ(tooSmall.left(), bytes - 1);

    MemoryBudget enough(bytes);
    format(enough);
    // The refused and the accepted call share one buffer and one string, so the text compared here
    // is the one the accepted call wrote.
    EXPECT_EQ(target == 1 ? std::u16string(buffer.view()) : string, text);
    // The text stays for the window to show, so the run holds it.
    EXPECT_EQ(enough.left(), 0u);
  }
}

// Input of white space only parses to one empty keyword with a count of 1, which is written as a
// line with nothing before its tab.
TEST_F(TopKeywordListTest, WhiteSpaceInputListsTheEmptyKeywordOnce) {
  KeywordStore store;
  parseKeywordSets(store, u" \t\u3000");
  countOccurrences(store);
  const std::vector<std::int32_t> counts = rankKeywords(store);
  EXPECT_EQ(formatTopKeywordList(*store.rankedKeywords, counts), u"Keyword\tOcurrences\r\n\t1\r\n");
}

TEST_F(TopKeywordListTest, RefusesCountsThatDoNotMatchTheKeywords) {
  const std::vector<std::u16string> keywords = {u"a", u"b"};
  // Two keywords but one count; this must throw rather than write a partial list.
  const std::vector<std::int32_t> counts = {1};
  EXPECT_THROW(formatTopKeywordList(keywords, counts), std::invalid_argument);
}

}  // namespace
}  // namespace tallyweave
