// Leaf counts of the move tree at small depths: the engine's generator and
// an independent one must both give the known counts.
#include "perft.h"

#include <gtest/gtest.h>

namespace {

using velmo_test::FromFen;

TEST(Perft, KnownCountsAtSmallDepths) {
  perft::CheckKnownCounts(0, perft::kQuickLeaves);
}

// Positions built to stress one rule each. The number of legal moves at the
// root is counted by hand; deeper, the two counters must agree.
TEST(Perft, CountersAgreeOnTrickyRules) {
  struct Row {
    const char* what;
    const char* fen;
    uint64_t rootMoves;
    int depth;
  };
  const Row rows[] = {
      // b5c6 would open the fifth rank to the rook: king a4 a6 b6 and b5b6.
      {"en passant that exposes the king along the rank", "8/8/8/KPp4r/8/8/8/6k1 w - c6 0 2", 4, 4},
      // Eight king moves (d4 taken) and e4d3, which removes the checking pawn.
      {"en passant out of check by the double-stepped pawn", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 9,
       4},
      // f1 and e2 are attacked: no short castling, long castling stays.
      {"castling across an attacked square", "r3k2r/8/8/8/2b5/8/8/R3K2R w KQkq - 0 1", 23, 3},
      // Only b1 is attacked: long castling is still allowed.
      {"long castling with b1 attacked", "4k3/1r6/8/8/8/8/8/R3K2R w KQ - 0 1", 26, 3},
      {"White's rights lost to a capture in the corner", "r3k2r/8/8/8/8/1n6/8/R3K2R b KQkq - 0 1",
       32, 3},
      {"Black's rights lost to a capture in the corner", "r3k2r/8/1N6/8/8/8/8/R3K2R w KQkq - 0 1",
       32, 3},
      // g2g1q, g2f1q and g2h1q, two knights and the king.
      {"promotions with and without capture", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 15, 4},
      {"double check: only the king moves", "4k3/8/8/8/1b6/8/4r3/4K3 w - - 0 1", 3, 3},
      {"stalemate at the root", "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(perft::EngineCount(FromFen(row.fen), 1), row.rootMoves);
    EXPECT_EQ(perft::ReferenceCount(perft::ParseFen(row.fen), 1), row.rootMoves);
    uint64_t engine = perft::EngineCount(FromFen(row.fen), row.depth);
    uint64_t reference = perft::ReferenceCount(perft::ParseFen(row.fen), row.depth);
    EXPECT_EQ(engine, reference) << perft::DivideDifferences(row.fen, row.depth);
  }
}

}  // namespace
