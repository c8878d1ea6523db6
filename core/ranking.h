#pragma once

#include <cstdint>
#include <vector>

#include "core/keyword_store.h"

namespace tallyweave {

// Fills keywordCounts with the number of occurrences of every unique keyword,
// in the order of uniqueKeywords. A keyword twice in one set counts twice.
// Both check their allocations against `budget` as parsing does, refuse with
// MemoryRefused before allocating, and leave the store as it was when they
// refuse; the budget then holds what stays in the store.
void countOccurrences(KeywordStore& store, MemoryBudget* budget = nullptr);

// Ranks the unique keywords by their counts, most frequent first, and replaces
// rankedKeywords with a new copy of them in that order. Keywords with equal
// counts come out in the order that the program's introspective sort leaves
// them, reversed; that order is part of the output. Returns the counts aligned
// with rankedKeywords.
std::vector<std::int32_t> rankKeywords(KeywordStore& store, MemoryBudget* budget = nullptr);

// The same, with the ranked counts written into `rankedCounts`, whose memory
// a caller that keeps the array between runs has ready for the next one.
void rankKeywords(KeywordStore& store, std::vector<std::int32_t>& rankedCounts,
                  MemoryBudget* budget = nullptr);

// What counting and ranking the store's keywords allocate, in bytes: what
// each requires of the budget before it allocates anything. Ranking counts
// the ranked arrays with the heap blocks of every copy, and the array that
// carries the keywords through the sort.
std::uint64_t countingMemoryNeeded(const KeywordStore& store);
std::uint64_t rankingMemoryNeeded(const KeywordStore& store);

}  // namespace tallyweave
