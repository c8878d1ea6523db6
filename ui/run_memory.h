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

// Writing `text` into the "Output" box and showing it, while the run still
// holds the text: a UTF-8 buffer for the box to encode into, counted at three
// bytes a code unit; the document's text and its style byte for each of its
// UTF-8 bytes (with a third byte a byte for the slack that the document grows
// with); the document's index of line starts, counted at 8 bytes for every
// CR and LF; and the layout of the line at the top, which the box makes when
// it takes the text or when it first paints it, at up to 11 bytes a byte
// measured. The test of these estimates measures each shape of text against
// the box as it is built; with the box of this version, a matrix text took
// 6.5 bytes a unit (this counts 6.9), keywords of CJK characters 10.5
// (11.3), one-letter lines 8.2 (11.3) and one long line 11 (18).
std::uint64_t outputBoxWriteBytes(std::u16string_view text) noexcept;

// Copying the first n ranked keywords for a matrix build: one string object
// each, and its own block for a keyword too long for the string's inner
// buffer.
std::uint64_t rankedCopyBytes(std::span<const std::u16string> ranked) noexcept;

}  // namespace tallyweave
