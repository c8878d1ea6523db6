/*
 * Checks that a newly constructed KeywordStore starts with no matrix size and no ranking.
 */
#include <gtest/gtest.h>

#include "core/keyword_store.h"

TEST(KeywordStore, StartsEmpty) {
  tallyweave::KeywordStore store;
  EXPECT_EQ(store.matrixSize, 0);
  EXPECT_FALSE(store.rankedKeywords.has_value());
}
