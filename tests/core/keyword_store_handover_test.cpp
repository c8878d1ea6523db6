// Parsing a text that the caller hands over: the store keeps the very string
// and the lists come out as for a copied text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/keyword_store.h"
#include "tests/core/core_test_util.h"

namespace tallyweave {
namespace {

using testing::toStrings;

struct HandOverCase {
  const char* name;
  std::u16string text;
  // Room beyond the text, as a string read into a buffer sized for more has.
  std::size_t room = 0;
};

TEST(ParseHandedOverText, GivesTheListsOfACopiedText) {
  const std::vector<HandOverCase> cases = {
      {"sets, pieces and trimming", u"x,x,y\ny, z \n\ny,,\u3000"},
      {"white space only", u" \t "},
      {"separators at every end", u"\n,a,\n"},
      {"long line of one keyword", std::u16string(5000, u'k')},
      {"much unused room", u"a, b\r\nb,c\r\n", 4096},
  };
  for (const HandOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeywordStore copied;
    const ParseCounts copiedCounts = parseKeywordSets(copied, std::u16string_view(c.text));
    std::u16string given;
    given.reserve(c.text.size() + c.room);
    given = c.text;
    KeywordStore handedOver;
    const ParseCounts counts = parseKeywordSets(handedOver, std::move(given));
    EXPECT_EQ(counts.keywordSets, copiedCounts.keywordSets);
    EXPECT_EQ(counts.uniqueKeywords, copiedCounts.uniqueKeywords);
    EXPECT_EQ(toStrings(handedOver.keywordSets), toStrings(copied.keywordSets));
    EXPECT_EQ(toStrings(handedOver.allKeywords), toStrings(copied.allKeywords));
    EXPECT_EQ(toStrings(handedOver.uniqueKeywords), toStrings(copied.uniqueKeywords));
  }
}

TEST(ParseHandedOverText, KeepsTheStringInsteadOfACopy) {
  std::u16string text(100'000, u'w');
  text[50'000] = u'\n';
  const char16_t* const buffer = text.data();
  KeywordStore store;
  parseKeywordSets(store, std::move(text));
  ASSERT_EQ(store.keywordSets.size(), 2u);
  EXPECT_EQ(store.keywordSets[0].data(), buffer);
  EXPECT_EQ(store.keywordSets[1].data(), buffer + 50'001);
}

}  // namespace
}  // namespace tallyweave
