#include "ui/run_memory.h"

namespace tallyweave {

std::uint64_t outputBoxWriteBytes(std::u16string_view text) noexcept {
  std::uint64_t utf8 = 0;
  std::uint64_t lineEnds = 0;
  std::uint64_t firstLineUtf8 = 0;
  for (const char16_t unit : text) {
    // A surrogate counts three bytes, its pair six for the four that UTF-8
    // takes: an upper bound is enough here.
    utf8 += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    const bool lineEnd = unit == u'\n' || unit == u'\r';
    if (lineEnds == 0 && !lineEnd) {
      firstLineUtf8 = utf8;
    }
    lineEnds += lineEnd ? 1 : 0;
  }
  return 3 * std::uint64_t{text.size()} + 3 * utf8 + 8 * lineEnds + 12 * firstLineUtf8 +
         kTextBoxSlackBytes;
}

std::uint64_t rankedCopyBytes(std::span<const std::u16string> ranked) noexcept {
  // The inner buffer of libstdc++'s std::u16string holds 7 code units and the
  // terminating zero; a longer keyword takes a heap block of its units and
  // the zero, rounded up by the allocator to 16 bytes with 8 of its own.
  constexpr std::size_t kInnerUnits = 15 / sizeof(char16_t);
  // The array's own block, rounded up as the keywords' blocks are.
  std::uint64_t bytes = ranked.size() * sizeof(std::u16string) + 16;
  for (const std::u16string& keyword : ranked) {
    if (keyword.size() > kInnerUnits) {
      bytes += ((keyword.size() + 1) * sizeof(char16_t) + 8 + 15) / 16 * 16;
    }
  }
  return bytes;
}

}  // namespace tallyweave
