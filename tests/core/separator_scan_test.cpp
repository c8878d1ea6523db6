#include "core/separator_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tallyweave {
namespace {

TEST(SeparatorScan, AgreesWithAPlainScan) {
  // Lengths around every width the scan steps by, and long enough texts for
  // its lane sums to be widened more than once.
  const std::u16string units = u",\n,a\r\u2C0A\u0A2C b";
  std::mt19937 random(104);
  for (const std::size_t length :
       {0u, 1u, 15u, 16u, 31u, 32u, 63u, 64u, 65u, 4095u, 4096u, 4161u, 20'000u, 70'001u}) {
    SCOPED_TRACE(::testing::Message() << "length " << length);
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += units[std::uniform_int_distribution<std::size_t>(0, units.size() - 1)(random)];
    }
    std::size_t lineFeeds = 0;
    std::size_t commas = 0;
    for (const char16_t unit : text) {
      lineFeeds += unit == u'\n' ? 1 : 0;
      commas += unit == u',' ? 1 : 0;
    }
    std::vector<std::pair<std::size_t, bool>> expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u',' || text[i] == u'\n') {
        expected.emplace_back(i, text[i] == u'\n');
      }
    }
    std::vector<std::pair<std::size_t, bool>> visited;
    forEachSeparator(text,
                     [&](std::size_t at, bool lineFeed) { visited.emplace_back(at, lineFeed); });
    EXPECT_EQ(visited, expected);
    const SeparatorCounts counts = countSeparators(text);
    EXPECT_EQ(counts.lineFeeds, lineFeeds);
    EXPECT_EQ(counts.commas, commas);
  }
  // Every unit a separator: the most a lane can gather.
  const std::u16string commasOnly(100'000, u',');
  EXPECT_EQ(countSeparators(commasOnly).commas, commasOnly.size());
  EXPECT_EQ(countSeparators(commasOnly).lineFeeds, 0u);
}

}  // namespace
}  // namespace tallyweave
