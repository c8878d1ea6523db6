/*
 * Formats ranked keywords and their counts as a tab-separated text: a header line, then one line
 * per keyword, each ending in CR LF. Each entry point works out the exact length first and checks
 * its memory footprint against a budget. It then sizes the target once and writes through one
 * template, which serves both a raw-buffer writer and a string appender. Keywords and counts pair
 * up by index.
 */
#include "core/top_keyword_list.h"

#include "core/large_memory.h"

#include <stdexcept>
#include <string_view>

#include "core/decimal_digits.h"
#include "core/text_writer.h"

namespace tallyweave {
namespace {

// Its twenty units, CR LF included, start every list, so with no keywords the length is 20.
constexpr std::u16string_view kHeader = u"Keyword\tOcurrences\r\n";

void requireAlignedCounts(std::span<const std::u16string> rankedKeywords,
                          std::span<const std::int32_t> rankedCounts) {
  // Thrown before any budget check or write, so nothing has been touched yet.
  if (rankedKeywords.size() != rankedCounts.size()) {
    throw std::invalid_argument("Every ranked keyword needs exactly one count.");
  }
}

// The list can run to hundreds of megabytes, so its exact length is worked
// out first: the text is checked against the budget and allocated once, at
// that size.
std::size_t checkedLength(std::span<const std::u16string> rankedKeywords,
                          std::span<const std::int32_t> rankedCounts, MemoryBudget* budget) {
  requireAlignedCounts(rankedKeywords, rankedCounts);
  const std::size_t length = topKeywordListLength(rankedKeywords, rankedCounts);
  // The text may lie in whole huge pages.
  const std::uint64_t bytes = largeMemoryFootprint(std::uint64_t{length} * sizeof(char16_t));
  // A caller's budget both checks and holds the bytes; without one, only the run's figure is
  // checked and nothing is held.
  if (budget != nullptr) {
    budget->require(bytes, MemoryStage::TopKeywordList);
    budget->hold(bytes);
  } else {
    MemoryBudget::forRun().require(bytes, MemoryStage::TopKeywordList);
  }
  return length;
}

template <typename Writer>
void writeTopKeywordList(Writer& out, std::span<const std::u16string> rankedKeywords,
                         std::span<const std::int32_t> rankedCounts) {
  out.put(kHeader);
  for (std::size_t i = 0; i < rankedKeywords.size(); ++i) {
    out.put(rankedKeywords[i]);
    out.put(u'\t');
    out.putDecimal(rankedCounts[i]);
    out.put(u"\r\n");
  }
  // Appends StringAppender's last partial block; for UnitWriter it does nothing.
  out.finish();
}

}  // namespace

std::size_t topKeywordListLength(std::span<const std::u16string> rankedKeywords,
                                 std::span<const std::int32_t> rankedCounts) {
  requireAlignedCounts(rankedKeywords, rankedCounts);
  std::size_t length = kHeader.size();
  for (std::size_t i = 0; i < rankedKeywords.size(); ++i) {
    // Per line: the keyword, one tab, the count's digits and two units for CR LF, the same pieces
    // writeTopKeywordList puts.
    length += rankedKeywords[i].size() + 1 + decimalDigits(rankedCounts[i]) + 2;
  }
  return length;
}

std::u16string formatTopKeywordList(std::span<const std::u16string> rankedKeywords,
                                    std::span<const std::int32_t> rankedCounts,
                                    MemoryBudget* budget) {
  std::u16string text;
  formatTopKeywordList(rankedKeywords, rankedCounts, text, budget);
  return text;
}

void formatTopKeywordList(std::span<const std::u16string> rankedKeywords,
                          std::span<const std::int32_t> rankedCounts, TextBuffer& text,
                          MemoryBudget* budget) {
  // Runs before the target changes, so a refusal leaves `text` as it was.
  const std::size_t length = checkedLength(rankedKeywords, rankedCounts, budget);
  text.resizeForOverwrite(length);
  // UnitWriter does no bounds checks, so the computed length must match exactly what is written.
  UnitWriter out(text.data());
  writeTopKeywordList(out, rankedKeywords, rankedCounts);
}

void formatTopKeywordList(std::span<const std::u16string> rankedKeywords,
                          std::span<const std::int32_t> rankedCounts, std::u16string& text,
                          MemoryBudget* budget) {
  const std::size_t length = checkedLength(rankedKeywords, rankedCounts, budget);
  // Clearing first means a reserve that reallocates copies no old content.
  text.clear();
  text.reserve(length);
  StringAppender out(text);
  writeTopKeywordList(out, rankedKeywords, rankedCounts);
}

}  // namespace tallyweave
