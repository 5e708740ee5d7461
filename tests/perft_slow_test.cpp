// Leaf counts of the move tree at the depths that take seconds: millions of
// positions through both the engine's generator and the independent one.
#include <gtest/gtest.h>

#include "perft.h"

namespace {

TEST(PerftDeep, KnownCountsAtFullDepth) {
  perft::CheckKnownCounts(perft::kQuickLeaves + 1, UINT64_MAX);
}

}  // namespace
