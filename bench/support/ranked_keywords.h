#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "bench/support/keyword_data.h"
#include "core/keyword_store.h"
#include "core/ranking.h"

namespace tallyweave::bench {

// A store that has been through parsing, counting and ranking, as the
// matrix build and the two text layouts find it.
struct RankedKeywords {
  KeywordStore store;
  std::vector<std::int32_t> rankedCounts;
};

// The ranked store of the given number of generated sets, made once per
// process and kept.
inline const RankedKeywords& rankedKeywords(std::size_t sets) {
  static std::map<std::size_t, std::unique_ptr<RankedKeywords>> ranked;
  auto& entry = ranked[sets];
  if (!entry) {
    entry = std::make_unique<RankedKeywords>();
    parseKeywordSets(entry->store, keywordText(sets));
    countOccurrences(entry->store);
    entry->rankedCounts = rankKeywords(entry->store);
  }
  return *entry;
}

}  // namespace tallyweave::bench
