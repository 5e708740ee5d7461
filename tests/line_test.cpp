// The line of play the search expects: as long as its depth, playable from
// the root, worth the score the search gave it, and the same whether the
// leaves are walked or listed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "helpers.h"
#include "line.h"
#include "search.h"

namespace {

using namespace velmo_test;

const char* kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r2qk2r/ppp2ppp/2n1bn2/2bpp3/4P3/2PP1N2/PP1NBPPP/R1BQK2R b KQkq - 0 7",
    "r3k2r/ppp2ppp/8/3N4/8/8/PPP2PPP/4K2R w Kkq - 0 1",  // a knight fork
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",             // mate in one: Ra8
    "8/4P1k1/8/8/8/8/8/4K3 w - - 0 1",                   // a promotion
};

struct Searched {
  int score;
  std::string move;
  std::vector<std::string> line;
};

// A requested search, whose nodes above the leaves are walked.
Searched Search(const Game& game, int depth, int captureDepth = 0) {
  static SearchResult result;
  EXPECT_GT(BestMove2(DepthSearch(game, depth, captureDepth), &result), 0);
  const SearchSummary& s = result.summary;
  return {s.score, result.move, Texts(s.line, s.lineLength)};
}

// The same search on a record of its own whose nodes above the leaves list their moves.
Searched SearchListed(const Game& game, int depth, int captureDepth = 0) {
  char text[6] = {0};
  auto search = std::make_unique<SearchState>();
  OpenSearch(search.get(), {captureDepth, 0}, NoLimitPlan(), {}, 0);
  EXPECT_GT(ChooseMove(search.get(), &game, text, depth), 0);
  const SearchSummary& s = search->summary;
  return {s.score, text, Texts(s.line, s.lineLength)};
}

// Without the capture search a leaf is scored where it stands, so the line
// must lead to a leaf whose evaluation, seen from the root, is the score;
// it ends early only on a mate or a stalemate.
TEST(Line, LeadsToTheLeafThatGivesTheScore) {
  for (const char* fen : kPositions) {
    for (int depth = 1; depth <= 4; depth++) {
      SCOPED_TRACE(std::string(fen) + " depth " + std::to_string(depth));
      Game game = FromFen(fen);
      Searched s = Search(game, depth);
      ASSERT_FALSE(s.line.empty());
      EXPECT_EQ(s.line[0], s.move);
      for (const std::string& move : s.line) {
        ASSERT_TRUE(IsPossible(move.c_str(), &game, 0) && IsLegal(move.c_str(), &game, 0))
            << move;
        MakeMoveStr(move.c_str(), &game);
      }
      int sign = s.line.size() % 2 == 1 ? -1 : 1;
      EXPECT_EQ(s.score, sign * Evaluate(&game));
      if ((int)s.line.size() < depth) {
        EXPECT_EQ(std::abs(s.score), MATE_SCORE);
      }
    }
  }
}

// The walk above the leaves does not tell which leaf was best; the line's
// last move, found again afterwards, must be the one the listed search keeps.
TEST(Line, TheSameWhetherLeavesAreWalkedOrListed) {
  for (const char* fen : kPositions) {
    for (int depth = 2; depth <= 4; depth++) {
      SCOPED_TRACE(std::string(fen) + " depth " + std::to_string(depth));
      Game game = FromFen(fen);
      Searched walked = Search(game, depth);
      Searched listed = SearchListed(game, depth);
      EXPECT_EQ(walked.line, listed.line);
      EXPECT_EQ(walked.score, listed.score);
    }
  }
}

// With the capture search the leaves are searched further, and the line
// still has one playable move per ply of the depth.
TEST(Line, FullLengthWithTheCaptureSearch) {
  Game game = FromFen(kPositions[2]);
  for (int depth = 1; depth <= 3; depth++) {
    Searched s = Search(game, depth, -4);
    ASSERT_EQ((int)s.line.size(), depth);
    Game walk = game;
    for (const std::string& move : s.line) {
      ASSERT_TRUE(IsLegal(move.c_str(), &walk, 0)) << move;
      MakeMoveStr(move.c_str(), &walk);
    }
  }
}

TEST(LineText, MovesSeparatedByBlanksWithinTheBuffer) {
  Move line[3] = {{{4, 1}, {4, 3}, 0}, {{4, 6}, {4, 4}, 0}, {{4, 6}, {4, 7}, QUEEN}};
  char text[64];
  LineToText(line, 3, text, sizeof text);
  EXPECT_STREQ(text, "e2e4 e7e5 e7e8q");
  char small[12];  // room for two moves, not a third
  LineToText(line, 3, small, sizeof small);
  EXPECT_STREQ(small, "e2e4 e7e5");  // never a cut move
  LineToText(line, 0, text, sizeof text);
  EXPECT_STREQ(text, "");
}

}  // namespace
