// The moves that validation accepts, tried over every from/to pair, are
// exactly the legal moves of the position: a reference table of positions,
// and small positions built around castling, en passant, pins and double check.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "game.h"
#include "helpers.h"
#include "position_check.h"
#include "reference.h"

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

// Castling over every kind of attacked square on the king's way, for both
// colours and both wings: the generator lists a castling exactly when
// validation accepts it as typed, and a refusal names its reason. Passing
// over an attacked square or castling out of check breaks the king's rule
// ("ambiguous move"); landing on an attacked square is "moving into check";
// an attacked b1 or b8 stops nothing.
TEST(LegalMoves, CastlingAcrossAttackedSquares) {
  struct Case {
    const char* what;
    const char* fen;
    const char* shortReason;  // "" when castling short is allowed
    const char* longReason;
  } cases[] = {
      {"rook on d2 attacks d1", "r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", "", "ambiguous move"},
      {"rook on f2 attacks f1", "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "ambiguous move", ""},
      {"bishop on a4 attacks d1", "r3k2r/8/8/8/b7/8/8/R3K2R w KQkq - 0 1", "", "ambiguous move"},
      {"knight on g3 attacks f1", "r3k2r/8/8/8/8/6n1/8/R3K2R w KQkq - 0 1", "ambiguous move", ""},
      {"pawn on c2 attacks d1", "r3k2r/8/8/8/8/8/2p5/R3K2R w KQkq - 0 1", "", "ambiguous move"},
      {"pawn on e2 attacks d1 and f1", "r3k2r/8/8/8/8/8/4p3/R3K2R w KQkq - 0 1", "ambiguous move",
       "ambiguous move"},
      {"king on g2 attacks f1", "8/8/8/8/8/8/6k1/R3K2R w KQ - 0 1", "ambiguous move", ""},
      {"rook on b2 attacks only b1", "r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", "", ""},
      {"White in check from a rook", "r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", "ambiguous move",
       "ambiguous move"},
      {"White in check from a knight", "r3k2r/8/8/8/8/3n4/8/R3K2R w KQkq - 0 1", "ambiguous move",
       "ambiguous move"},
      {"rook on g2 attacks g1", "r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1", "moving into check", ""},
      {"rook on c2 attacks c1", "r3k2r/8/8/8/8/8/2r5/R3K2R w KQkq - 0 1", "", "moving into check"},
      {"rook on d7 attacks d8", "r3k2r/3R4/8/8/8/8/8/4K3 b kq - 0 1", "", "ambiguous move"},
      {"rook on f2 attacks f8", "r3k2r/8/8/8/8/8/5R2/4K3 b kq - 0 1", "ambiguous move", ""},
      {"rook on d2 attacks d8", "r3k2r/8/8/8/8/8/3R4/R3K2R b KQkq - 0 1", "", "ambiguous move"},
      {"bishop on h6 attacks f8", "r3k2r/8/7B/8/8/8/8/4K3 b kq - 0 1", "ambiguous move", ""},
      {"knight on c6 attacks d8", "r3k2r/8/2N5/8/8/8/8/4K3 b kq - 0 1", "", "ambiguous move"},
      {"pawn on e7 attacks d8 and f8", "r3k2r/4P3/8/8/8/8/8/4K3 b kq - 0 1", "ambiguous move",
       "ambiguous move"},
      {"king on c7 attacks d8", "r3k2r/2K5/8/8/8/8/8/8 b kq - 0 1", "", "ambiguous move"},
      {"rook on b2 attacks only b8", "r3k2r/8/8/8/8/8/1R6/4K3 b kq - 0 1", "", ""},
      {"Black in check from a bishop", "r3k2r/8/8/1B6/8/8/8/4K3 b kq - 0 1", "ambiguous move",
       "ambiguous move"},
      {"rook on g2 attacks g8", "r3k2r/8/8/8/8/8/6R1/4K3 b kq - 0 1", "moving into check", ""},
      {"rook on c2 attacks c8", "r3k2r/8/8/8/8/8/2R5/4K3 b kq - 0 1", "", "moving into check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
    Game game = FromFen(c.fen);
    ASSERT_TRUE(Consistent(game));
    std::vector<std::string> listed = GeneratedMoves(game);
    std::vector<std::string> model = reference::LegalTexts(reference::FromFen(c.fen));
    bool white = game.sideToMove == 0;
    struct Castling {
      std::string text;
      std::string reason;
    } castlings[] = {{white ? "e1g1" : "e8g8", c.shortReason},
                     {white ? "e1c1" : "e8c8", c.longReason}};
    for (const Castling& k : castlings) {
      SCOPED_TRACE(k.text);
      bool allowed = k.reason.empty();
      std::string message = allowed ? "" : "# Illegal move (" + k.reason + "): " + k.text + "\n";
      bool byIsPossible = k.reason == "ambiguous move";
      testing::internal::CaptureStdout();
      int possible = IsPossible(k.text.c_str(), &game, 1);
      fflush(stdout);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), byIsPossible ? message : "");
      EXPECT_EQ(possible, byIsPossible ? 0 : 1);
      // The generators ask IsLegal alone; it must refuse for the same reason.
      testing::internal::CaptureStdout();
      int legal = IsLegal(k.text.c_str(), &game, 1);
      fflush(stdout);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), message);
      EXPECT_EQ(legal, allowed ? 1 : 0);
      EXPECT_EQ(std::count(listed.begin(), listed.end(), k.text), allowed ? 1 : 0);
      EXPECT_EQ(std::count(model.begin(), model.end(), k.text), allowed ? 1 : 0);
    }
  }
}

}  // namespace
