#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory_budget.h"
#include "core/text_buffer.h"
#include "core/text_list.h"
#include "core/white_space.h"

namespace tallyweave {

// The keyword tables of the last run and the chosen matrix size. One store
// lives as long as the program and is shared by the main window and the size
// dialog.
struct KeywordStore {
  KeywordSetList keywordSets;
  KeywordOccurrenceList allKeywords;
  UniqueKeywordList uniqueKeywords;
  std::vector<std::int32_t> keywordCounts;
  std::optional<std::vector<std::u16string>> rankedKeywords;
  std::int32_t matrixSize = 0;
  // The buffers of the last parse, once takeReusableText has emptied the
  // lists, kept for the next parse to fill again. Nothing reads them.
  std::shared_ptr<const ParsedKeywords> spareBuffers;
};

struct ParseCounts {
  std::int32_t keywordSets = 0;
  std::int32_t uniqueKeywords = 0;
};

// The longest text that parsing accepts. Every count of the tables must fit a
// signed 32-bit integer and every offset an unsigned one; the "Keyword List"
// box holds at most 999,999,999 code units, well below this.
inline constexpr std::size_t kMaxParsedTextLength = 0x7FFFFFFE;

// Splits the text into keyword sets (at line feeds) and keywords (at commas,
// trimmed), and lists the distinct keywords in order of first appearance.
// Empties keywordCounts; leaves rankedKeywords and matrixSize alone. Throws
// std::length_error for a text longer than kMaxParsedTextLength. The text may
// be a view into the store's own lists.
// Every large allocation is checked against `budget` first (a budget of the
// machine's available memory and what the store holds for reuse when it is
// null), and refused with MemoryRefused before it is made; the budget then
// holds what the store keeps. Where the store holds the only reference to
// the buffers of its last parse, this parse fills them again instead of
// allocating fresh memory.
ParseCounts parseKeywordSets(KeywordStore& store, std::u16string_view text,
                             MemoryBudget* budget = nullptr);

// The same for a text that the caller hands over: the store keeps this very
// string rather than a copy of it, which spares a second copy of a large
// paste. Lvalues go to the overload above and are copied. The handed-over
// text is the caller's to account for in the budget.
ParseCounts parseKeywordSets(KeywordStore& store, std::u16string&& text,
                             MemoryBudget* budget = nullptr);

// The same for a text read into a buffer, typically one that
// takeReusableText gave back, so that a repeated run reads and parses its
// text without fresh memory.
ParseCounts parseKeywordSets(KeywordStore& store, TextBuffer&& text,
                             MemoryBudget* budget = nullptr);

// A string literal converts to several of the above; it is parsed as a view.
inline ParseCounts parseKeywordSets(KeywordStore& store, const char16_t* text) {
  return parseKeywordSets(store, std::u16string_view(text));
}

// Empties the store's four lists, as parsing does first, and hands back the
// buffer of the last parsed text for the next text to be read into, when the
// store held the only reference to it (an empty buffer otherwise). The other
// buffers of the last parse stay in the store for the next parse.
TextBuffer takeReusableText(KeywordStore& store);

// The bytes of the buffers that the store holds for the next parse to fill
// again: those of its last parse, where nothing outside the store shares
// them. A run counts them as available memory.
std::uint64_t reusableBytes(const KeywordStore& store) noexcept;

}  // namespace tallyweave
