#include "core/keyword_store.h"

namespace tallyweave {

bool isWhiteSpace(char16_t) noexcept { return false; }
std::u16string_view trimKeyword(std::u16string_view piece) noexcept { return piece; }
ParseCounts parseKeywordSets(KeywordStore&, std::u16string_view) { return {}; }

}  // namespace tallyweave
