#pragma once

#include <cstdint>
#include <vector>

#include "core/keyword_store.h"

namespace tallyweave {

// Fills keywordCounts with the number of occurrences of every unique keyword,
// in the order of uniqueKeywords. A keyword twice in one set counts twice.
// Both check their allocations against `budget` as parsing does.
void countOccurrences(KeywordStore& store, MemoryBudget* budget = nullptr);

// Ranks the unique keywords by their counts, most frequent first, and replaces
// rankedKeywords with a new copy of them in that order. Keywords with equal
// counts come out in the order that the program's introspective sort leaves
// them, reversed; that order is part of the output. Returns the counts aligned
// with rankedKeywords.
std::vector<std::int32_t> rankKeywords(KeywordStore& store, MemoryBudget* budget = nullptr);

}  // namespace tallyweave
