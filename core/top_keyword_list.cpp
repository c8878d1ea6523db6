#include "core/top_keyword_list.h"

#include <stdexcept>
#include <string_view>

#include "core/decimal_digits.h"

namespace tallyweave {

std::u16string formatTopKeywordList(std::span<const std::u16string> rankedKeywords,
                                    std::span<const std::int32_t> rankedCounts,
                                    MemoryBudget* /*budget*/) {
  constexpr std::u16string_view kHeader = u"Keyword\tOcurrences\r\n";
  if (rankedKeywords.size() != rankedCounts.size()) {
    throw std::invalid_argument("Every ranked keyword needs exactly one count.");
  }
  const std::size_t lines = rankedKeywords.size();

  // The list can run to hundreds of megabytes, so its exact length is worked
  // out first and the text allocated once.
  std::size_t length = kHeader.size();
  for (std::size_t i = 0; i < lines; ++i) {
    length += rankedKeywords[i].size() + 1 + decimalDigits(rankedCounts[i]) + 2;
  }
  std::u16string text;
  text.reserve(length);
  text.append(kHeader);
  for (std::size_t i = 0; i < lines; ++i) {
    text.append(rankedKeywords[i]);
    text.push_back(u'\t');
    appendDecimal(text, rankedCounts[i]);
    text.append(u"\r\n");
  }
  return text;
}

}  // namespace tallyweave
