#include "core/keyword_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/keyword_matrix.h"
#include "core/keyword_store.h"
#include "core/memory_budget.h"
#include "core/ranking.h"
#include "core/text_hash.h"
#include "tests/core/core_test_util.h"
#include "tests/support/colliding_keywords.h"

namespace tallyweave {
namespace {

using testing::toStrings;
using Strings = std::vector<std::u16string>;

// A keyword of a letter and a number, made by appending (GCC 12 warns falsely
// of overlapping copies in "k" + std::to_string(n)).
std::u16string numbered(char letter, std::uint64_t number) {
  std::string keyword(1, letter);
  keyword += std::to_string(number);
  return testing::u16(keyword);
}

constexpr KeywordHashKey kTestKey{0x0706050403020100ULL, 0x0F0E0D0C0B0A0908ULL};

// Fixes the key, and a replacement hash where one is given, for one test,
// and puts the engine's own back afterwards.
class HashSetting {
 public:
  explicit HashSetting(KeywordHashFunction replacement = nullptr) {
    setKeywordHashKey(kTestKey);
    setKeywordHashFunctionForTesting(replacement);
  }
  ~HashSetting() { setKeywordHashFunctionForTesting(nullptr); }
};

// The published SipHash-2-4 outputs of the reference implementation for the
// key 00 01 .. 0f and the messages 00 01 .. (L-1), L = 0 to 63.
constexpr std::array<std::uint64_t, 64> kSipHash24Vectors = {
    0x726FDB47DD0E0E31ULL, 0x74F839C593DC67FDULL, 0x0D6C8009D9A94F5AULL, 0x85676696D7FB7E2DULL,
    0xCF2794E0277187B7ULL, 0x18765564CD99A68DULL, 0xCBC9466E58FEE3CEULL, 0xAB0200F58B01D137ULL,
    0x93F5F5799A932462ULL, 0x9E0082DF0BA9E4B0ULL, 0x7A5DBBC594DDB9F3ULL, 0xF4B32F46226BADA7ULL,
    0x751E8FBC860EE5FBULL, 0x14EA5627C0843D90ULL, 0xF723CA908E7AF2EEULL, 0xA129CA6149BE45E5ULL,
    0x3F2ACC7F57C29BDBULL, 0x699AE9F52CBE4794ULL, 0x4BC1B3F0968DD39CULL, 0xBB6DC91DA77961BDULL,
    0xBED65CF21AA2EE98ULL, 0xD0F2CBB02E3B67C7ULL, 0x93536795E3A33E88ULL, 0xA80C038CCD5CCEC8ULL,
    0xB8AD50C6F649AF94ULL, 0xBCE192DE8A85B8EAULL, 0x17D835B85BBB15F3ULL, 0x2F2E6163076BCFADULL,
    0xDE4DAAACA71DC9A5ULL, 0xA6A2506687956571ULL, 0xAD87A3535C49EF28ULL, 0x32D892FAD841C342ULL,
    0x7127512F72F27CCEULL, 0xA7F32346F95978E3ULL, 0x12E0B01ABB051238ULL, 0x15E034D40FA197AEULL,
    0x314DFFBE0815A3B4ULL, 0x027990F029623981ULL, 0xCADCD4E59EF40C4DULL, 0x9ABFD8766A33735CULL,
    0x0E3EA96B5304A7D0ULL, 0xAD0C42D6FC585992ULL, 0x187306C89BC215A9ULL, 0xD4A60ABCF3792B95ULL,
    0xF935451DE4F21DF2ULL, 0xA9538F0419755787ULL, 0xDB9ACDDFF56CA510ULL, 0xD06C98CD5C0975EBULL,
    0xE612A3CB9ECBA951ULL, 0xC766E62CFCADAF96ULL, 0xEE64435A9752FE72ULL, 0xA192D576B245165AULL,
    0x0A8787BF8ECB74B2ULL, 0x81B3E73D20B49B6FULL, 0x7FA8220BA3B2ECEAULL, 0x245731C13CA42499ULL,
    0xB78DBFAF3A8D83BDULL, 0xEA1AD565322A1A0BULL, 0x60E61C23A3795013ULL, 0x6606D7E446282B93ULL,
    0x6CA4ECB15C5F91E1ULL, 0x9F626DA15C9625F3ULL, 0xE51B38608EF25F57ULL, 0x958A324CEB064572ULL,
};

TEST(SipHash, MatchesThePublishedVectors) {
  std::array<unsigned char, 64> message{};
  for (std::size_t i = 0; i < message.size(); ++i) {
    message[i] = static_cast<unsigned char>(i);
  }
  for (std::size_t length = 0; length < kSipHash24Vectors.size(); ++length) {
    SCOPED_TRACE(::testing::Message() << "length " << length);
    EXPECT_EQ(sipHash(message.data(), length, kTestKey, 2, 4), kSipHash24Vectors[length]);
  }
}

TEST(SipHash, OneThreeDependsOnEveryByteAndTheKey) {
  // SipHash-1-3 shares the code checked above with other round counts; what
  // is left to show is that it uses them and loses no byte or key bit.
  const std::array<unsigned char, 16> message{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const std::uint64_t base = sipHash13(message.data(), message.size(), kTestKey);
  EXPECT_NE(base, sipHash(message.data(), message.size(), kTestKey, 2, 4));
  for (std::size_t byte = 0; byte < message.size(); ++byte) {
    std::array<unsigned char, 16> changed = message;
    changed[byte] ^= 0x80;
    EXPECT_NE(sipHash13(changed.data(), changed.size(), kTestKey), base) << "byte " << byte;
  }
  EXPECT_NE(sipHash13(message.data(), message.size(), {kTestKey.k0, kTestKey.k1 ^ 1}), base);
}

TEST(CraftedKeywords, CollideUnderTheOldHashButNotInTheTable) {
  const HashSetting setting;
  constexpr std::size_t kCount = 10'000;
  const Strings crafted = testing::collidingKeywords(kCount);
  std::set<std::uint32_t> oldHashes;
  std::set<std::uint64_t> fastHashes;
  std::set<std::uint64_t> keyedHashes;
  std::u16string text;
  for (const std::u16string& keyword : crafted) {
    oldHashes.insert(testing::unkeyedKeywordHash(keyword));
    fastHashes.insert(fastKeywordHash(keyword, kTestKey));
    keyedHashes.insert(sipHash13(keyword.data(), keyword.size() * 2, kTestKey));
    text += keyword;
    text += u',';
  }
  text.pop_back();
  ASSERT_EQ(oldHashes.size(), 1u) << "the crafted keywords no longer collide";
  EXPECT_EQ(fastHashes.size(), kCount);
  EXPECT_EQ(keyedHashes.size(), kCount);

  KeywordStore store;
  EXPECT_EQ(parseKeywordSets(store, text).uniqueKeywords, static_cast<std::int32_t>(kCount));
  EXPECT_EQ(toStrings(store.uniqueKeywords), crafted);
  // Counted, not timed: the old hash put all of them in one probe sequence,
  // about kCount * kCount / 2 probes.
  const KeywordTable* table = store.keywordSets.keywordTable();
  ASSERT_NE(table, nullptr);
  EXPECT_LE(table->probes(), 4 * kCount);
  EXPECT_EQ(table->hashMode(), KeywordHashMode::Fast);
}

TEST(KeywordTable, MovesToTheKeyedHashWhenAProbeSequenceGrowsLong) {
  // With the test key known, keywords can be picked whose fast hashes share
  // their top bits, so that they all start probing at one slot of a fresh
  // table; the table must then switch hashes and still give the right ids.
  const HashSetting setting;
  Strings keywords;
  for (std::uint64_t number = 0; keywords.size() < KeywordTable::kProbeLimit + 40; ++number) {
    const std::u16string keyword = numbered('k', number);
    if ((fastKeywordHash(keyword, kTestKey) >> 54) == 0x2A5) {
      keywords.push_back(keyword);
    }
  }
  std::u16string text;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    text += keywords[i] + u"," + keywords[i / 2] + u"\n";
  }
  text.pop_back();
  KeywordStore store;
  parseKeywordSets(store, text);
  const KeywordTable* table = store.keywordSets.keywordTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->hashMode(), KeywordHashMode::Keyed);
  EXPECT_EQ(toStrings(store.uniqueKeywords), keywords);
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    ASSERT_EQ(store.allKeywords.ids()[2 * i], i);
    ASSERT_EQ(store.allKeywords.ids()[2 * i + 1], i / 2);
    ASSERT_EQ(store.keywordSets.findUniqueKeyword(keywords[i]), i);
  }
  EXPECT_FALSE(store.keywordSets.findUniqueKeyword(u"absent").has_value());
}

std::uint64_t sameForEveryKeyword(std::u16string_view, const KeywordHashKey&) { return 42; }

TEST(KeywordTable, GivesTheRightIdsWithADegenerateHash) {
  const HashSetting setting(&sameForEveryKeyword);
  const std::vector<std::pair<std::u16string, Strings>> cases = {
      {u"a,b\nb,c, a\n", {u"a", u"b", u"c", u""}},
      {u"x", {u"x"}},
      {u",,", {u""}},
      {u"Data,data,DATA,data", {u"Data", u"data", u"DATA"}},
  };
  for (const auto& [text, unique] : cases) {
    KeywordStore store;
    parseKeywordSets(store, text);
    EXPECT_EQ(toStrings(store.uniqueKeywords), unique);
    EXPECT_EQ(store.keywordSets.keywordTable()->hashMode(), KeywordHashMode::Testing);
    for (std::size_t i = 0; i < store.allKeywords.size(); ++i) {
      EXPECT_EQ(store.uniqueKeywords[store.allKeywords.ids()[i]], store.allKeywords[i]);
    }
  }
  // Enough keywords to make the table grow, and a matrix looked up through it.
  std::u16string text;
  for (int i = 0; i < 1500; ++i) {
    text += numbered('w', static_cast<std::uint64_t>(i % 700)) + u"," +
            numbered('w', static_cast<std::uint64_t>(i % 3)) + u"\n";
  }
  KeywordStore store;
  EXPECT_EQ(parseKeywordSets(store, text).uniqueKeywords, 701);
  for (int i = 0; i < 700; ++i) {
    ASSERT_EQ(store.keywordSets.findUniqueKeyword(numbered('w', static_cast<std::uint64_t>(i))),
              static_cast<std::uint32_t>(i));
  }
}

}  // namespace
}  // namespace tallyweave
