// The two speed tests, run in-process with a one-second minimum: they count
// the positions handled and leave the game alone.
#include <gtest/gtest.h>

#include <cstring>

#include "helpers.h"

using namespace velmo_test;

namespace {

using BenchmarkFunction = int (*)(const Game*, int);

struct BenchCase {
  const char* name;
  BenchmarkFunction run;  // Benchmark (moves as text) or Benchmark2 (move records)
  const char* fen;
  const char* moves;  // played from the FEN so that the game has a history
  bool hasMoves;      // false when the side to move is mated or stalemated
};

class SpeedTest : public testing::TestWithParam<BenchCase> {};

// A speed test counts positions only when there are moves, and leaves the
// position and the history of the live game as they were.
TEST_P(SpeedTest, CountsPositionsAndLeavesTheGameAlone) {
  const BenchCase& c = GetParam();
  Game game = FromFen(c.fen);
  Play(&game, c.moves);
  Move history[HISTORY_SIZE];
  std::memcpy(history, historie, sizeof history);
  const Game before = game;

  int rate = c.run(&game, 1);
  if (c.hasMoves) EXPECT_GT(rate, 0);
  else EXPECT_EQ(0, rate);
  EXPECT_EQ(0, std::memcmp(&before, &game, sizeof game));
  EXPECT_EQ(0, std::memcmp(history + 1, historie + 1, sizeof(Move) * game.ply));
}

const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Quiet and capturing promotions for White; the promotion must travel with
// each move, as text in the first version and as a record in the second.
const char* kPromotions = "1r2k3/P7/8/8/8/8/6p1/4K3 w - - 0 1";

INSTANTIATE_TEST_SUITE_P(
    Benchmarks, SpeedTest,
    testing::Values(BenchCase{"StartByText", Benchmark, kStart, "e2e4 e7e5", true},
                    BenchCase{"StartByRecord", Benchmark2, kStart, "", true},
                    BenchCase{"CheckmatedByText", Benchmark, kStart, "f2f3 e7e5 g2g4 d8h4", false},
                    BenchCase{"StalematedByRecord", Benchmark2, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
                              "", false},
                    BenchCase{"PromotionsByText", Benchmark, kPromotions, "", true},
                    BenchCase{"PromotionsByRecord", Benchmark2, kPromotions, "", true}),
    [](const testing::TestParamInfo<BenchCase>& p) { return std::string(p.param.name); });

}  // namespace
