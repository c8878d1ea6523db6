#pragma once

// Placeholder shape of the keyword store; the engine's real lists replace these.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyweave {

struct ParseCounts {
  std::int32_t keywordSets = 0;
  std::int32_t uniqueKeywords = 0;
};

struct KeywordStore {
  std::vector<std::u16string> keywordSets;
  std::vector<std::u16string> allKeywords;
  std::vector<std::u16string> uniqueKeywords;
  std::vector<std::int32_t> keywordCounts;
  std::optional<std::vector<std::u16string>> rankedKeywords;
  std::int32_t matrixSize = 0;
};

bool isWhiteSpace(char16_t unit) noexcept;
std::u16string_view trimKeyword(std::u16string_view piece) noexcept;
ParseCounts parseKeywordSets(KeywordStore& store, std::u16string_view text);

}  // namespace tallyweave
