// Parsing into a store that already holds a parse: views into the store's
// own text, buffers filled again, and the memory budget.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/available_memory.h"
#include "core/keyword_store.h"
#include "core/memory_budget.h"
#include "tests/core/core_test_util.h"

namespace tallyweave {
namespace {

using testing::toStrings;

// Holds the three lists of one parse as owned strings, so a result can still be compared after the
// store that made it has parsed again. The defaulted == compares sets, all keywords and unique
// keywords, each in order.
struct Lists {
  std::vector<std::u16string> sets;
  std::vector<std::u16string> all;
  std::vector<std::u16string> unique;
  bool operator==(const Lists&) const = default;
};

// Copies the lists into strings at once, because the store's views read memory that its next parse
// may overwrite.
Lists listsOf(const KeywordStore& store) {
  return {toStrings(store.keywordSets), toStrings(store.allKeywords),
          toStrings(store.uniqueKeywords)};
}

// Gives the reference result: a fresh store parses its own copy of the text, so the result shares
// no memory with the store under test.
Lists parsedCopy(std::u16string_view text) {
  KeywordStore store;
  parseKeywordSets(store, std::u16string(text));
  return listsOf(store);
}

// The text to parse here is a view into the store's own text, which that same parse replaces. The
// lists must still match those of a parse of a separate copy.
TEST(ParseOwnText, GivesWhatACopyGives) {
  const std::u16string text = u"alpha, beta\ngamma,alpha\n delta ,x,y,z";
  using Pick = std::u16string_view (*)(const KeywordStore&);
  const std::vector<std::pair<const char*, Pick>> cases = {
      {"a set", [](const KeywordStore& s) { return s.keywordSets[0]; }},
      {"the last set", [](const KeywordStore& s) { return s.keywordSets[2]; }},
      {"the whole text",
       [](const KeywordStore& s) {
         // The sets lie in one buffer, in order, so the whole text runs from the first set's start
         // to the last set's end. Here the last set is " delta ,x,y,z", and it ends where the text
         // ends.
         const std::u16string_view last = s.keywordSets[s.keywordSets.size() - 1];
         return std::u16string_view(
             s.keywordSets[0].data(),
             static_cast<std::size_t>(last.data() + last.size() - s.keywordSets[0].data()));
       }},
      {"a unique keyword", [](const KeywordStore& s) { return s.uniqueKeywords[3]; }},
      {"a keyword", [](const KeywordStore& s) { return s.allKeywords[1]; }},
  };
  // Unique keywords come in first-seen order, so index 3 is "delta". The second keyword of all is
  // "beta".
  for (const auto& [name, pick] : cases) {
    SCOPED_TRACE(name);
    // Each pick is tried twice: once on a store that was handed the string and once on a store
    // that copied the text. The view then points into a different buffer in each case.
    for (const bool handedOver : {false, true}) {
      KeywordStore store;
      if (handedOver) {
        parseKeywordSets(store, std::u16string(text));
      } else {
        parseKeywordSets(store, text);
      }
      const std::u16string_view view = pick(store);
      // The expected lists are worked out before the reparse, while the view still reads the old
      // text.
      const Lists expected = parsedCopy(view);
      parseKeywordSets(store, view);
      EXPECT_EQ(listsOf(store), expected);
    }
  }
}

TEST(ParseReuse, FillsTheStoresBuffersAgainWhereItHoldsTheOnlyReference) {
  std::u16string text;
  for (int i = 0; i < 3000; ++i) {
    // Each line is "keyword N, other" with N = i % 500, so most keywords repeat and the unique
    // list stays small next to the text.
    text += u"keyword " + testing::u16(std::to_string(i % 500)) + u", other\n";
  }
  KeywordStore store;
  parseKeywordSets(store, text);
  // Both addresses are kept, so the test can show that the second parse writes into the same text
  // buffer and the same unique-keyword memory.
  const char16_t* const buffer = store.keywordSets[0].data();
  const char16_t* const arena = store.uniqueKeywords[0].data();
  // The store holds the only reference to its parse, so at least its whole text buffer counts as
  // reusable.
  EXPECT_GE(reusableBytes(store), text.size() * sizeof(char16_t));

  // The suffix view points into the local string, not the store's text, so the store can write
  // over its own buffers.
  parseKeywordSets(store, std::u16string_view(text).substr(100));
  EXPECT_EQ(store.keywordSets[0].data(), buffer);
  EXPECT_EQ(store.uniqueKeywords[0].data(), arena);
  EXPECT_EQ(listsOf(store), parsedCopy(std::u16string_view(text).substr(100)));

  // A copy of a list keeps its parse: nothing is reused, and the copy keeps
  // its text.
  const KeywordSetList copy = store.keywordSets;
  const std::vector<std::u16string> copied = toStrings(copy);
  // A copy of a list shares the parse, so the store no longer holds the only reference and reports
  // nothing it can reuse.
  EXPECT_EQ(reusableBytes(store), 0u);
  parseKeywordSets(store, u"a,b");
  EXPECT_EQ(toStrings(copy), copied);
  EXPECT_EQ(toStrings(store.allKeywords), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST(ParseReuse, TakesTheTextBufferBackAndParsesItAgain) {
  const std::u16string first = u"a, b\nc,a\n";
  const std::u16string second = u"x\r\ny, x";
  KeywordStore store;
  parseKeywordSets(store, first);
  // Taking the text back empties all three lists. reusableBytes stays above zero, so the store
  // still keeps other buffers it can reuse.
  TextBuffer buffer = takeReusableText(store);
  EXPECT_TRUE(store.keywordSets.empty());
  EXPECT_TRUE(store.allKeywords.empty());
  EXPECT_TRUE(store.uniqueKeywords.empty());
  // first is 9 units and second is 7, so the buffer taken back has room for second.
  ASSERT_GE(buffer.capacity(), second.size());
  const char16_t* const memory = buffer.data();
  EXPECT_GT(reusableBytes(store), 0u);

  buffer.assign(second);
  const ParseCounts counts = parseKeywordSets(store, std::move(buffer));
  // The sets are "x\r" and "y, x". CR is trimmed, so the keywords are x, y, x, which gives 2
  // unique keywords.
  EXPECT_EQ(counts.keywordSets, 2);
  EXPECT_EQ(counts.uniqueKeywords, 2);
  EXPECT_EQ(store.keywordSets[0].data(), memory);
  EXPECT_EQ(listsOf(store), parsedCopy(second));

  // A store whose parse is shared elsewhere gives no buffer back.
  const KeywordStore copy = store;
  // The copy shares the parse, so the store gives back an empty buffer of capacity 0.
  EXPECT_EQ(takeReusableText(store).capacity(), 0u);
  EXPECT_EQ(listsOf(copy), parsedCopy(second));
}

TEST(ParseReuse, ASmallTextAfterALargeOneClearsOnlyTheSlotsItCanFill) {
  // The table keeps its size for a repeated run of the same text; a small
  // text after a large one must not clear (and pay for) the large one's
  // slots every time.
  std::u16string large;
  // 200,000 distinct numbers and, after the trailing comma, one empty keyword: 200,001 unique
  // keywords.
  for (int i = 0; i < 200'000; ++i) {
    large += testing::u16(std::to_string(i)) + u",";
  }
  KeywordStore store;
  parseKeywordSets(store, std::move(large));
  // The table needs at least 2^19 = 524,288 slots for 200,001 keywords.
  ASSERT_GE(store.keywordSets.keywordTable()->slotCount(), std::size_t{1} << 19);

  const std::size_t slotsOfALargeRun = store.keywordSets.keywordTable()->slotCount();
  for (const std::u16string_view small : {u"a,b", u"a, b, c\nd"}) {
    SCOPED_TRACE(::testing::Message() << "text of " << small.size() << " units");
    // Each small text is parsed through the buffer the store gave back.
    TextBuffer buffer = takeReusableText(store);
    buffer.assign(small);
    parseKeywordSets(store, std::move(buffer));
    EXPECT_LE(store.keywordSets.keywordTable()->slotCount(), std::size_t{1024});
    EXPECT_EQ(listsOf(store), parsedCopy(small));
  }

  // The large text again still gets every keyword right.
  std::u16string again;
  for (int i = 0; i < 200'000; ++i) {
    again += testing::u16(std::to_string(i)) + u",";
  }
  TextBuffer buffer = takeReusableText(store);
  buffer.assign(again);
  const ParseCounts counts = parseKeywordSets(store, std::move(buffer));
  EXPECT_EQ(counts.uniqueKeywords, 200'001);
  // The large text again brings the table back to the slot count of the first large run.
  EXPECT_EQ(store.keywordSets.keywordTable()->slotCount(), slotsOfALargeRun);
}

TEST(ParseBudget, RefusesBeforeAllocatingWhatDoesNotFit) {
  std::u16string text;
  for (int i = 0; i < 20000; ++i) {
    // 20,000 lines "i,k" plus the empty set after the last line feed make 20,001 sets.
    text += testing::u16(std::to_string(i)) + u",k\n";
  }
  // Each UTF-16 unit takes two bytes.
  const std::uint64_t textBytes = text.size() * sizeof(char16_t);
  struct Case {
    const char* name;
    std::uint64_t available;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"not even the text", textBytes / 2, false},
      {"the text but not the tables", textBytes + 1024, false},
      {"everything", 20 * textBytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeywordStore store;
    // An old parse is put in first, so after a refusal the test can show that the store is left
    // with empty lists.
    parseKeywordSets(store, u"old,list");
    MemoryBudget budget(c.available);
    if (c.fits) {
      parseKeywordSets(store, text, &budget);
      EXPECT_EQ(store.keywordSets.size(), 20001u);
      // What the store keeps is held in the budget.
      EXPECT_LE(budget.left(), c.available - textBytes);
    } else {
      try {
        parseKeywordSets(store, text, &budget);
        ADD_FAILURE() << "parsing was not refused";
      } catch (const MemoryRefused& refused) {
        EXPECT_EQ(refused.stage(), MemoryStage::Parse);
      }
      EXPECT_TRUE(store.keywordSets.empty());
    }
  }
  // Without a budget of its own, parsing checks the machine's figure.
  setAvailableMemoryForTesting(textBytes / 4);
  // A quarter of the text's bytes does not even hold the text.
  KeywordStore store;
  EXPECT_THROW(parseKeywordSets(store, text), MemoryRefused);
  // The override is cleared, so later tests see the machine's real figure.
  setAvailableMemoryForTesting(std::nullopt);
}

}  // namespace
}  // namespace tallyweave
