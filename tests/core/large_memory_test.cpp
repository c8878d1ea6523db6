#include "core/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/text_buffer.h"

namespace tallyweave {
namespace {

// What the observer has been told, summed, and how often.
std::int64_t observedBytes = 0;
int observedCalls = 0;
void observe(std::ptrdiff_t bytes) {
  observedBytes += bytes;
  ++observedCalls;
}

class LargeMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    observedBytes = 0;
    observedCalls = 0;
    setLargeMappingObserver(&observe);
  }
  void TearDown() override { setLargeMappingObserver(nullptr); }
};

TEST(LargeMemoryFootprint, RoundsOnlyMappedRequestsToWholeHugePages) {
  struct Case {
    std::uint64_t bytes;
    std::uint64_t footprint;
  };
  const std::uint64_t step = kLargePageBytes;
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{step - 1, step - 1}, Case{step, step},
                       Case{step + 1, 2 * step}, Case{5 * step - 7, 5 * step},
                       Case{3 * step + 4097, 4 * step}, Case{UINT64_MAX, UINT64_MAX}}) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(largeMemoryFootprint(c.bytes), c.footprint);
  }
}

TEST_F(LargeMemory, MapsLargeRequestsAlignedWritableAndTellsTheObserver) {
  for (const std::size_t bytes :
       {kLargePageBytes, kLargePageBytes + 1, 3 * kLargePageBytes + 4096}) {
    SCOPED_TRACE(bytes);
    observedBytes = 0;
    observedCalls = 0;
    auto* block = static_cast<unsigned char*>(allocateLarge(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePageBytes, 0u);
    EXPECT_EQ(observedBytes, static_cast<std::int64_t>(largeMemoryFootprint(bytes)));
    // Every byte, the last one of the request included, can be written and
    // read back, and fresh memory reads as zero.
    EXPECT_EQ(block[bytes - 1], 0);
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    deallocateLarge(block, bytes);
    EXPECT_EQ(observedBytes, 0);
    EXPECT_EQ(observedCalls, 2);
  }
}

TEST_F(LargeMemory, LeavesSmallRequestsToTheHeap) {
  void* block = allocateLarge(kLargePageBytes - 1);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kLargePageBytes - 1);
  deallocateLarge(block, kLargePageBytes - 1);
  deallocateLarge(nullptr, 3 * kLargePageBytes);
  EXPECT_EQ(observedCalls, 0);
}

TEST_F(LargeMemory, AVectorKeepsItsElementsAsItGrowsPastTheMappingSize) {
  {
    LargeVector<std::uint32_t> list;
    const std::size_t count = 3 * kLargePageBytes / sizeof(std::uint32_t);
    for (std::uint32_t i = 0; i < count; ++i) {
      list.push_back(i * 7);
    }
    EXPECT_GT(observedBytes, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
      ASSERT_EQ(list[i], i * 7);
    }
  }
  EXPECT_EQ(observedBytes, 0);
}

TEST_F(LargeMemory, ATextBufferCountsAndGivesBackItsMapping) {
  const std::size_t units = kLargePageBytes;  // two bytes each: past one huge page
  {
    TextBuffer text;
    text.resizeForOverwrite(units);
    EXPECT_EQ(text.heldBytes(), largeMemoryFootprint(units * sizeof(char16_t)));
    EXPECT_EQ(observedBytes, static_cast<std::int64_t>(text.heldBytes()));
    text.data()[units - 1] = u'x';
    TextBuffer moved(std::move(text));
    EXPECT_EQ(moved.view().back(), u'x');
    EXPECT_EQ(text.heldBytes(), 0u);  // NOLINT(bugprone-use-after-move): moved-from is empty
    moved.release();
    EXPECT_EQ(observedBytes, 0);
    moved.assign(std::u16string(units + 1, u'y'));
    EXPECT_EQ(moved.view().back(), u'y');
  }
  EXPECT_EQ(observedBytes, 0);
}

// GCC names AddressSanitizer with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(UNDER_ADDRESS_SANITIZER)
// The rounding gives a mapped buffer room past its end; a write there is
// still caught, as past the end of a heap block.
TEST(LargeMemoryDeathTest, AWritePastTheEndOfAMappedRequestIsCaught) {
  EXPECT_DEATH(
      {
        auto* block = static_cast<volatile char*>(allocateLarge(kLargePageBytes + 1));
        block[kLargePageBytes + 1] = 1;
      },
      "");
}
#endif

}  // namespace
}  // namespace tallyweave
