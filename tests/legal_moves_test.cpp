// The moves that validation accepts, tried over every from/to pair, are
// exactly the legal moves of the position: a reference table of positions,
// and small positions built around castling, en passant, pins and double check.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "game.h"
#include "helpers.h"
#include "position_check.h"

using namespace velmo_test;

namespace {

// Every move text of the position that IsPossible and then IsLegal accept;
// a pawn reaching its last rank is tried with the letter q. Each accepted
// move is also played on a copy, which must stay consistent.
std::set<std::string> AcceptedMoves(const Game& game, std::string* problems) {
  std::set<std::string> accepted;
  PieceCode pawn = game.sideToMove == 0 ? PAWN : -PAWN;
  int lastRank = game.sideToMove == 0 ? 7 : 0;
  for (int from = 0; from < 64; from++) {
    for (int to = 0; to < 64; to++) {
      int ff = from / 8, fr = from % 8, tf = to / 8, tr = to % 8;
      std::string text = SquareName(ff, fr) + SquareName(tf, tr);
      bool promotes = game.board[ff][fr] == pawn && tr == lastRank;
      if (promotes) {
        // Without its letter such a move is never accepted.
        if (IsPossible(text.c_str(), &game, 0) && IsLegal(text.c_str(), &game, 0))
          *problems += text + " accepted without a letter; ";
        text += "q";
      }
      if (!IsPossible(text.c_str(), &game, 0) || !IsLegal(text.c_str(), &game, 0)) continue;
      accepted.insert(text);
      Game copy = game;
      MakeMoveStr(text.c_str(), &copy);
      ::testing::AssertionResult ok = Consistent(copy);
      if (!ok) *problems += text + ": " + ok.message() + "; ";
      if (InCheck(game.sideToMove, &copy)) *problems += text + " leaves the king attacked; ";
    }
  }
  return accepted;
}

std::set<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> out;
  std::string word;
  while (in >> word) out.insert(word);
  return out;
}

std::string Join(const std::set<std::string>& moves) {
  std::string s;
  for (const std::string& m : moves) s += m + " ";
  return s;
}

// The moves of one set missing from the other, both ways, for messages.
std::string Difference(const std::set<std::string>& got, const std::set<std::string>& want) {
  std::string s;
  for (const std::string& m : got)
    if (!want.count(m)) s += "+" + m + " ";
  for (const std::string& m : want)
    if (!got.count(m)) s += "-" + m + " ";
  return s;
}

TEST(LegalMoves, ValidationAcceptsExactlyTheReferenceMoves) {
  std::ifstream in(VELMO_TEST_DATA "/legal-moves.tsv");
  ASSERT_TRUE(in) << "cannot read legal-moves.tsv";
  std::string line;
  int positions = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    std::string fen = line.substr(0, tab);
    std::set<std::string> want = Words(line.substr(tab + 1));
    Game game = FromFen(fen);
    ASSERT_TRUE(Consistent(game)) << fen;
    std::string problems;
    std::set<std::string> got = AcceptedMoves(game, &problems);
    EXPECT_EQ(got, want) << fen << "\n" << Difference(got, want);
    EXPECT_EQ(problems, "") << fen;
    positions++;
  }
  EXPECT_EQ(positions, 498);
}

TEST(LegalMoves, SmallPositionsWithTheHardRules) {
  struct Case {
    const char* name;
    const char* fen;
    const char* from;  // only the moves of the piece on this square ("" for all)
    const char* moves;
  } cases[] = {
      {"castling out of check is refused", "r3k2r/8/8/8/1b6/8/8/R3K2R w KQkq - 0 1", "e1",
       "e1d1 e1e2 e1f1 e1f2"},
      {"castling through an attacked square is refused", "r3k2r/8/8/8/2b5/8/8/R3K2R w KQkq - 0 1",
       "e1", "e1c1 e1d1 e1d2 e1f2"},
      {"castling into check is refused", "r3k2r/8/8/2b5/8/8/8/R3K2R w KQkq - 0 1", "e1",
       "e1c1 e1d1 e1d2 e1e2 e1f1"},
      {"an attacked b-file square does not stop the long castling",
       "r3k2r/8/8/8/8/8/1R6/R3K2R b KQkq - 0 1", "e8", "e8c8 e8d7 e8d8 e8e7 e8f7 e8f8 e8g8"},
      {"both castlings with nothing in the way", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1",
       "e1c1 e1d1 e1d2 e1e2 e1f1 e1f2 e1g1"},
      {"en passant that uncovers the king's rank is refused", "8/8/8/KPp4r/8/8/8/7k w - c6 0 1", "",
       "a5a4 a5a6 a5b6 b5b6"},
      {"en passant that the rank allows", "8/8/8/KPp5/8/8/8/7k w - c6 0 1", "",
       "a5a4 a5a6 a5b6 b5b6 b5c6"},
      {"black en passant beside the king", "7K/8/8/8/k2Pp2R/8/8/8 b - d3 0 1", "",
       "a4a3 a4a5 a4b3 a4b4 a4b5 e4e3"},
      {"pinned pieces move only along the pin", "4k3/4r3/8/8/1b6/8/3NR3/4K3 w - - 0 1", "",
       "e1d1 e1f1 e1f2 e2e3 e2e4 e2e5 e2e6 e2e7"},
      {"double check leaves only king moves", "4k3/8/8/8/8/2Q2n2/8/r3K3 w - - 0 1", "",
       "e1e2 e1f2"},
      {"a single check can be blocked or the checker taken", "4k3/8/8/8/8/1N6/8/r3K3 w - - 0 1", "",
       "b3a1 b3c1 e1d2 e1e2 e1f2"},
      {"kings never stand side by side", "8/8/8/8/3k4/8/3K4/8 w - - 0 1", "",
       "d2c1 d2c2 d2d1 d2e1 d2e2"},
      {"promotion by capture and by advance", "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7",
       "a7a8q a7b8q"},
  };
  for (const Case& c : cases) {
    Game game = FromFen(c.fen);
    ASSERT_TRUE(Consistent(game)) << c.name;
    std::string problems;
    std::set<std::string> got = AcceptedMoves(game, &problems);
    if (c.from[0]) {
      std::set<std::string> own;
      for (const std::string& m : got)
        if (m.compare(0, 2, c.from) == 0) own.insert(m);
      got = own;
    }
    std::set<std::string> want = Words(c.moves);
    EXPECT_EQ(got, want) << c.name << "\n" << Join(got) << "\n" << Difference(got, want);
    EXPECT_EQ(problems, "") << c.name;
  }
}

}  // namespace
