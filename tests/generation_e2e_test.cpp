// The console commands that show the move lists and the evaluation, through
// the real binary, in force mode so that the engine never moves itself.
#include <gtest/gtest.h>

#include <string>

#include "game.h"
#include "helpers.h"
#include "reference.h"

namespace {

using velmo_test::kBanner;
using velmo_test::kNoBook;
using velmo_test::Lines;
using velmo_test::RunEngine;

const char* kStartList =
    "Possible moves (20): b1c3 b1a3 g1h3 g1f3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 "
    "e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 \n";
const char* kAfterE4List =
    "Possible moves (20): b8c6 b8a6 g8h6 g8f6 a7a6 a7a5 b7b6 b7b5 c7c6 c7c5 d7d6 d7d5 "
    "e7e6 e7e5 f7f6 f7f5 g7g6 g7g5 h7h6 h7h5 \n";

TEST(GenerationCommands, StartPositionAndAfterE4) {
  auto run = RunEngine("force\nlist\nslist\neval\ne2e4\nlist\nslist\neval\nquit\n");
  reference::Position afterE4 = reference::After(reference::Start(), "e2e4");
  std::string expected = std::string(kBanner) + kNoBook + kStartList + "Possible moves (0): \n" +
                         "0\n" + "# Move accepted\n" + reference::Diagram(afterE4) + kAfterE4List +
                         "Possible moves (0): \n" + "-2\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.status, 0);
}

TEST(GenerationCommands, SetUpPositions) {
  struct Row {
    const char* what;
    const char* fen;
    const char* list;
    const char* slist;
    const char* eval;
  };
  const Row rows[] = {
      // Promotions show by their squares only; only the capture is in slist.
      {"promotion with and without capture", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
       "Possible moves (7): b7b8 b7a8 e1f1 e1f2 e1e2 e1d1 e1d2 \n", "Possible moves (1): b7a8 \n",
       "-40\n"},
      {"checkmate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
       "Possible moves (0): \n", "Possible moves (0): \n", "-10000\n"},
      {"stalemate", "k7/8/1Q6/8/8/8/8/2K5 b - - 0 1", "Possible moves (0): \n",
       "Possible moves (0): \n", "0\n"},
      // In check every evasion is in slist: capture the checker, block, or step aside.
      {"check", "4k3/8/8/4r2R/R7/8/8/4K3 w - - 0 1",
       "Possible moves (6): h5e5 a4e4 e1f1 e1f2 e1d1 e1d2 \n",
       "Possible moves (6): h5e5 a4e4 e1f1 e1f2 e1d1 e1d2 \n", "48\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto run = RunEngine(std::string("force\nsetboard ") + row.fen + "\nlist\nslist\neval\nquit\n");
    EXPECT_EQ(run.out, std::string(kBanner) + kNoBook + row.list + row.slist + row.eval);
    EXPECT_EQ(run.status, 0);
  }
}

}  // namespace
