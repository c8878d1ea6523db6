#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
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

namespace separator_scan_detail {

// Calls visit(position, isLineFeed) for every separator of the units from
// `from` on, in order, 32 units a step, and returns where it stopped: the
// last, shorter block is left to the caller.
template <typename Visit>
inline std::size_t visitBlocks(std::u16string_view text, std::size_t from, Visit& visit) {
  for (; from + kSeparatorBlock <= text.size(); from += kSeparatorBlock) {
    const SeparatorMasks masks = findSeparators(text.data() + from);
    for (std::uint32_t separators = masks.commas | masks.lineFeeds; separators != 0;
         separators &= separators - 1) {
      const auto bit = static_cast<unsigned>(std::countr_zero(separators));
      visit(from + bit, ((masks.lineFeeds >> bit) & 1) != 0);
    }
  }
  return from;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same, 64 units a step with AVX2.
template <typename Visit>
__attribute__((target("avx2"))) inline std::size_t visitWideBlocks(std::u16string_view text,
                                                                   Visit& visit) {
  const __m256i comma = _mm256_set1_epi16(u',');
  const __m256i lineFeed = _mm256_set1_epi16(u'\n');
  // Packing two compares gives their halves interleaved by 128-bit lane;
  // this order of 64-bit quarters puts the 32 units back in text order.
  constexpr int kInOrder = 0xD8;
  std::size_t from = 0;
  for (; from + 64 <= text.size(); from += 64) {
    std::uint64_t commas = 0;
    std::uint64_t lineFeeds = 0;
    for (int half = 0; half < 2; ++half) {
      const auto* units = reinterpret_cast<const __m256i*>(text.data() + from + 32 * half);
      const __m256i low = _mm256_loadu_si256(units);
      const __m256i high = _mm256_loadu_si256(units + 1);
      const __m256i commaBytes = _mm256_permute4x64_epi64(
          _mm256_packs_epi16(_mm256_cmpeq_epi16(low, comma), _mm256_cmpeq_epi16(high, comma)),
          kInOrder);
      const __m256i lineFeedBytes = _mm256_permute4x64_epi64(
          _mm256_packs_epi16(_mm256_cmpeq_epi16(low, lineFeed), _mm256_cmpeq_epi16(high, lineFeed)),
          kInOrder);
      commas |=
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(commaBytes)))
          << (32 * half);
      lineFeeds |= static_cast<std::uint64_t>(
                       static_cast<std::uint32_t>(_mm256_movemask_epi8(lineFeedBytes)))
                   << (32 * half);
    }
    for (std::uint64_t separators = commas | lineFeeds; separators != 0;
         separators &= separators - 1) {
      const auto bit = static_cast<unsigned>(std::countr_zero(separators));
      visit(from + bit, ((lineFeeds >> bit) & 1) != 0);
    }
  }
  return visitBlocks(text, from, visit);
}
#endif

}  // namespace separator_scan_detail

// Calls visit(position, isLineFeed) for every comma and line feed of the
// text, in order, in one pass: blocks of units are compared at once and only
// the separators are visited. Uses AVX2 where the processor has it.
template <typename Visit>
inline void forEachSeparator(std::u16string_view text, Visit&& visit) {
  std::size_t from;
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) {
    from = separator_scan_detail::visitWideBlocks(text, visit);
  } else {
    from = separator_scan_detail::visitBlocks(text, 0, visit);
  }
#else
  from = separator_scan_detail::visitBlocks(text, 0, visit);
#endif
  for (; from < text.size(); ++from) {
    if (text[from] == u',' || text[from] == u'\n') {
      visit(from, text[from] == u'\n');
    }
  }
}

// The numbers of line feeds and commas in a text.
struct SeparatorCounts {
  std::size_t lineFeeds = 0;
  std::size_t commas = 0;
};

namespace separator_scan_detail {

inline SeparatorCounts countFrom(std::u16string_view text, std::size_t from,
                                 SeparatorCounts counts) noexcept {
  for (; from + kSeparatorBlock <= text.size(); from += kSeparatorBlock) {
    const SeparatorMasks masks = findSeparators(text.data() + from);
    counts.lineFeeds += static_cast<std::size_t>(std::popcount(masks.lineFeeds));
    counts.commas += static_cast<std::size_t>(std::popcount(masks.commas));
  }
  for (const char16_t unit : text.substr(std::min(from, text.size()))) {
    counts.lineFeeds += unit == u'\n' ? 1 : 0;
    counts.commas += unit == u',' ? 1 : 0;
  }
  return counts;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen units a compare; the matches are summed in 16-bit lanes (a match
// is -1) and widened before they could overflow.
__attribute__((target("avx2"))) inline SeparatorCounts countWide(
    std::u16string_view text) noexcept {
  const __m256i comma = _mm256_set1_epi16(u',');
  const __m256i lineFeed = _mm256_set1_epi16(u'\n');
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i commas = _mm256_setzero_si256();
  __m256i lineFeeds = _mm256_setzero_si256();
  std::size_t at = 0;
  while (at + 64 <= text.size()) {
    __m256i commaLanes = _mm256_setzero_si256();
    __m256i lineFeedLanes = _mm256_setzero_si256();
    // A round adds at most 4096 / 16 = 256 to a lane, far below 32,768.
    const std::size_t end = std::min(text.size() - text.size() % 64, at + 4096);
    for (; at < end; at += 64) {
      const auto* units = reinterpret_cast<const __m256i*>(text.data() + at);
      for (int i = 0; i < 4; ++i) {
        const __m256i block = _mm256_loadu_si256(units + i);
        commaLanes = _mm256_sub_epi16(commaLanes, _mm256_cmpeq_epi16(block, comma));
        lineFeedLanes = _mm256_sub_epi16(lineFeedLanes, _mm256_cmpeq_epi16(block, lineFeed));
      }
    }
    commas = _mm256_add_epi32(commas, _mm256_madd_epi16(commaLanes, ones));
    lineFeeds = _mm256_add_epi32(lineFeeds, _mm256_madd_epi16(lineFeedLanes, ones));
  }
  alignas(32) std::uint32_t commaSums[8];
  alignas(32) std::uint32_t lineFeedSums[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(commaSums), commas);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lineFeedSums), lineFeeds);
  SeparatorCounts counts;
  for (int i = 0; i < 8; ++i) {
    counts.commas += commaSums[i];
    counts.lineFeeds += lineFeedSums[i];
  }
  return countFrom(text, at, counts);
}
#endif

}  // namespace separator_scan_detail

// Counts the line feeds and commas in one pass, with AVX2 where the
// processor has it.
inline SeparatorCounts countSeparators(std::u16string_view text) noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) {
    return separator_scan_detail::countWide(text);
  }
#endif
  return separator_scan_detail::countFrom(text, 0, {});
}

}  // namespace tallyweave
