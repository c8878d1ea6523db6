#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallyweave {

// Where the commas and line feeds lie among 32 consecutive code units: bit i
// of each mask stands for unit i. Parsing walks a large text block by block
// and visits only the separators, instead of testing every unit on its own.
struct SeparatorMasks {
  std::uint32_t commas = 0;
  std::uint32_t lineFeeds = 0;
};

inline constexpr int kSeparatorBlock = 32;

inline SeparatorMasks findSeparators(const char16_t* units) noexcept {
  SeparatorMasks masks;
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi16(u',');
  const __m128i lineFeed = _mm_set1_epi16(u'\n');
  for (int half = 0; half < 2; ++half) {
    const auto* block = reinterpret_cast<const __m128i*>(units + 16 * half);
    const __m128i low = _mm_loadu_si128(block);
    const __m128i high = _mm_loadu_si128(block + 1);
    // Equal lanes become 0xFFFF, which packs to one 0xFF byte each.
    const auto commaBits = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmpeq_epi16(low, comma), _mm_cmpeq_epi16(high, comma))));
    const auto lineFeedBits = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmpeq_epi16(low, lineFeed), _mm_cmpeq_epi16(high, lineFeed))));
    masks.commas |= commaBits << (16 * half);
    masks.lineFeeds |= lineFeedBits << (16 * half);
  }
#else
  for (int i = 0; i < kSeparatorBlock; ++i) {
    masks.commas |= static_cast<std::uint32_t>(units[i] == u',') << i;
    masks.lineFeeds |= static_cast<std::uint32_t>(units[i] == u'\n') << i;
  }
#endif
  return masks;
}

}  // namespace tallyweave
