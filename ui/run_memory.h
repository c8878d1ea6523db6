#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tallyweave {

// What the keyword run allocates itself, outside the engine's stages, in
// bytes. Measured with the heap tracked on this version of the text box; each
// is an upper bound of what was measured.

// What the text box allocates on a read or write whatever the text's size,
// for its own bookkeeping: 128 KiB measured.
inline constexpr std::uint64_t kTextBoxSlackBytes = 256 * 1024;

// Reading a "Keyword List" box of `length` UTF-16 code units: the UTF-16 copy
// that the run hands to parsing. The box decodes its UTF-8 document straight
// into that copy, with nothing else of that size alongside.
constexpr std::uint64_t keywordListReadBytes(std::uint64_t length) noexcept {
  return length * sizeof(char16_t) + kTextBoxSlackBytes;
}

// Writing `text` into the "Output" box, while the run still holds the text:
// the UTF-8 buffer that the box encodes into, sized for three bytes a code
// unit; the document's text and its style byte for each of its UTF-8 bytes
// (with a third byte a byte for the slack that the document grows with); the
// document's index of line starts, counted for every CR and LF; and the
// layout of the first line, where the caret goes, at up to 11 bytes a byte
// measured. Measured at 6.5 bytes a unit for a matrix text (this counts 7.9),
// 10.5 for keywords of CJK characters (12.7), 8.2 for one-letter lines (16.7)
// and 11 for a text of one long line (18).
std::uint64_t outputBoxWriteBytes(std::u16string_view text) noexcept;

// Copying the first n ranked keywords for a matrix build: one string object
// each, and its own block for a keyword too long for the string's inner
// buffer.
std::uint64_t rankedCopyBytes(std::span<const std::u16string> ranked) noexcept;

}  // namespace tallyweave
