#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/memory_budget.h"

namespace tallyweave {

// The top keyword list: the header line "Keyword\tOcurrences", then one line
// per ranked keyword with the keyword, a tab and its count. Every line ends
// with CR LF; counts are plain digits in every locale.
std::u16string formatTopKeywordList(std::span<const std::u16string> rankedKeywords,
                                    std::span<const std::int32_t> rankedCounts,
                                    MemoryBudget* budget = nullptr);

}  // namespace tallyweave
