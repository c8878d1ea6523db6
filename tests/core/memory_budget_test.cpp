/*
 * Tests the run budget and the memory refusals. MemoryBudget::forRun takes the machine's available
 * memory, subtracts a safety margin, and adds memory the run may reuse. hold, release and require
 * keep the books against that figure, and the budget also records the highest demand it has seen.
 * Each refused request throws MemoryRefused, which carries its stage and a stage-specific message.
 * The fixture injects the figure through setAvailableMemoryForTesting and clears it after each
 * test.
 */
#include "core/memory_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/available_memory.h"

namespace tallyweave {
namespace {

// One mebibyte, 1 << 20 bytes; the floor of the margin is 32 of these.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// In the case table this stands for the figure used when no figure is known.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Puts the machine's own figure back, whatever a test injected.
class MemoryBudgetTest : public ::testing::Test {
 protected:
  // Without this reset, an injected figure would carry into the next test, which would then read a
  // fixed number instead of the machine's figure.
  void TearDown() override { setAvailableMemoryForTesting(std::nullopt); }
};

TEST_F(MemoryBudgetTest, ARunGetsTheMachinesFigureLessTheMarginPlusWhatItMayReuse) {
  struct Case {
    const char* name;
    std::uint64_t figure;
    std::uint64_t reusable;
    std::uint64_t expected;
  };
  // Each expected value is the figure less min(figure, figure / 16 + 32 MiB). For example, 64 MiB
  // loses 4 + 32 = 36 MiB and leaves 28, and 512 MiB loses 32 + 32 = 64 and leaves 448. With an
  // injected figure, the reusable amount is not added.
  const Case cases[] = {
      {"nothing available", 0, 0, 0},
      {"less than the floor: nothing", 20 * kMiB, 0, 0},
      {"exactly the floor: nothing", 32 * kMiB, 0, 0},
      {"a small figure: the floor and a sixteenth go", 64 * kMiB, 0, 28 * kMiB},
      {"a group of 512 MiB", 512 * kMiB, 0, 448 * kMiB},
      {"a large machine: a sixteenth and the floor go", 16384 * kMiB, 0, 15328 * kMiB},
      {"an injected figure stands for reusable memory too", 512 * kMiB, 100, 448 * kMiB},
      {"the maximum (no figure known) less the margin", kMax, 0, kMax - (kMax / 16 + 32 * kMiB)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setAvailableMemoryForTesting(c.figure);
    EXPECT_EQ(MemoryBudget::forRun(c.reusable).left(), c.expected);
  }
}

// The machine's own figure changes from moment to moment, so the reusable
// memory is seen in the difference of two budgets made one after the other.
TEST_F(MemoryBudgetTest, ReusableMemoryComesOnTopOfTheMachinesFigure) {
  // Neither budget is injected here, so both are built from the live figure, one call apart.
  const std::uint64_t plain = MemoryBudget::forRun().left();
  const std::uint64_t withReuse = MemoryBudget::forRun(std::uint64_t{1} << 50).left();
  // Only half the added 2^50 is demanded, which leaves room for the live figure to drop between
  // the two calls.
  EXPECT_GT(withReuse, plain + (std::uint64_t{1} << 49));
  // The addition saturates at the largest value instead of wrapping past it.
  EXPECT_EQ(MemoryBudget::forRun(kMax).left(), kMax);
}

TEST_F(MemoryBudgetTest, TheMarginIsTheFloorAndASixteenthButNeverMoreThanTheFigure) {
  EXPECT_EQ(MemoryBudget::safetyMargin(0), 0U);
  EXPECT_EQ(MemoryBudget::safetyMargin(10), 10U);
  EXPECT_EQ(MemoryBudget::safetyMargin(32 * kMiB + 1), 32 * kMiB + 1);
  // 1024 MiB / 16 = 64 MiB, plus the 32 MiB floor, gives 96 MiB.
  EXPECT_EQ(MemoryBudget::safetyMargin(1024 * kMiB), 96 * kMiB);
}

TEST_F(MemoryBudgetTest, RefusesOnlyWhatDoesNotFitWhatTheRunHoldsAside) {
  MemoryBudget budget(1000);
  // A request may use exactly what is left, but not one byte more.
  EXPECT_NO_THROW(budget.require(1000, MemoryStage::Parse));
  EXPECT_THROW(budget.require(1001, MemoryStage::Parse), MemoryRefused);

  budget.hold(600);
  EXPECT_EQ(budget.left(), 400U);
  EXPECT_EQ(budget.held(), 600U);
  EXPECT_NO_THROW(budget.require(400, MemoryStage::Count));
  EXPECT_THROW(budget.require(401, MemoryStage::Count), MemoryRefused);

  // 600 held less 500 released leaves 100 held, so 900 is left.
  budget.release(500);
  EXPECT_EQ(budget.left(), 900U);
  // Releasing more than is held, or holding past the figure, leaves the
  // books sane instead of wrapping around.
  budget.release(5000);
  EXPECT_EQ(budget.left(), 1000U);
  // Two holds of the largest value saturate instead of wrapping, which leaves nothing.
  budget.hold(kMax);
  budget.hold(kMax);
  EXPECT_EQ(budget.left(), 0U);
  EXPECT_THROW(budget.require(1, MemoryStage::Rank), MemoryRefused);
  // A request of zero always fits, even when nothing is left.
  EXPECT_NO_THROW(budget.require(0, MemoryStage::Rank));
}

TEST_F(MemoryBudgetTest, RemembersTheHighestDemand) {
  MemoryBudget budget(1000);
  budget.hold(100);
  // Demand is what is held plus what is requested: 100 + 300 = 400.
  budget.require(300, MemoryStage::Parse);
  budget.hold(200);
  budget.release(250);
  // By now 100 + 200 - 250 = 50 is held, so this demand is 50 + 5000.
  EXPECT_THROW(budget.require(5000, MemoryStage::Count), MemoryRefused);
  // The refused request counts: it is what the run would have needed.
  EXPECT_EQ(budget.highestDemand(), 5050U);
  budget.require(10, MemoryStage::Rank);
  // A smaller later demand, 50 + 10 = 60, does not lower the highest one recorded.
  EXPECT_EQ(budget.highestDemand(), 5050U);
}

TEST_F(MemoryBudgetTest, ARefusalNamesItsStageAndWhatIsTooLarge) {
  struct Case {
    MemoryStage stage;
    std::int32_t n;
    const char* expected;
  };
  const Case cases[] = {
      {MemoryStage::ReadKeywordList, 0,
       "The keyword list is too large to be read into the available memory. Please close other "
       "programs or split the list into smaller parts."},
      {MemoryStage::Parse, 0,
       "The keyword list is too large to be split into keywords in the available memory. Please "
       "close other programs or split the list into smaller parts."},
      {MemoryStage::Count, 0,
       "The keywords are too many to be counted in the available memory. Please close other "
       "programs or split the list into smaller parts."},
      {MemoryStage::Rank, 0,
       "The keywords are too many to be ranked in the available memory. Please close other "
       "programs or split the list into smaller parts."},
      {MemoryStage::TopKeywordList, 0,
       "The top keyword list is too large for the available memory. Please close other programs "
       "or split the list into smaller parts."},
      {MemoryStage::MatrixBuild, 7000,
       "The keyword matrix of 7000 x 7000 is too large for the available memory. Please choose a "
       "smaller size."},
      {MemoryStage::MatrixText, 12,
       "The keyword matrix of 12 x 12 is too large for the available memory. Please choose a "
       "smaller size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(memoryRefusalMessage(c.stage, c.n), c.expected);
    try {
      // A budget of zero refuses one byte, so every stage's refusal can be caught. The matrix
      // stages put n into their message as "n x n".
      MemoryBudget(0).require(1, c.stage, c.n);
      ADD_FAILURE() << "not refused";
    } catch (const MemoryRefused& refused) {
      EXPECT_EQ(refused.stage(), c.stage);
      EXPECT_EQ(std::string(refused.what()), c.expected);
    }
  }
}

// Every "too large" failure of the engine is a std::length_error, and a
// refusal is caught as one.
TEST_F(MemoryBudgetTest, ARefusalIsALengthError) {
  EXPECT_THROW(MemoryBudget(0).require(1, MemoryStage::MatrixBuild, 3), std::length_error);
}

}  // namespace
}  // namespace tallyweave
