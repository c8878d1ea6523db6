#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/memory_budget.h"
#include "core/text_buffer.h"

namespace tallyweave {

// The top keyword list: the header line "Keyword\tOcurrences", then one line
// per ranked keyword with the keyword, a tab and its count. Every line ends
// with CR LF; counts are plain digits in every locale. The text is checked
// against `budget` (the machine's figure when it is null) before it is
// allocated, refused with MemoryRefused when it does not fit, and held by the
// budget once made.
std::u16string formatTopKeywordList(std::span<const std::u16string> rankedKeywords,
                                    std::span<const std::int32_t> rankedCounts,
                                    MemoryBudget* budget = nullptr);

// The same text written into `text`, replacing what it held. Memory that the
// buffer or string already has is used again; a TextBuffer grows without
// being filled first. On a refusal `text` is left as it was.
void formatTopKeywordList(std::span<const std::u16string> rankedKeywords,
                          std::span<const std::int32_t> rankedCounts, TextBuffer& text,
                          MemoryBudget* budget = nullptr);
void formatTopKeywordList(std::span<const std::u16string> rankedKeywords,
                          std::span<const std::int32_t> rankedCounts, std::u16string& text,
                          MemoryBudget* budget = nullptr);

// The length of that text in UTF-16 code units.
std::size_t topKeywordListLength(std::span<const std::u16string> rankedKeywords,
                                 std::span<const std::int32_t> rankedCounts);

}  // namespace tallyweave
