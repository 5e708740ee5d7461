// The rules: whether a king is attacked, the pawn rule and free paths, and
// the validation of moves with its refusal messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game.h"
#include "helpers.h"
#include "position_check.h"

using namespace velmo_test;

namespace {

// Tests the move rules from the bottom up: InCheck, PawnCanMove and EmptyPath on their own tables
// of FEN positions, then IsPossible and IsLegal on the shared kValidation table, first with their
// messages captured and then silently. Each table row builds its own Game with FromFen, so rows
// share no state. Within a kValidation row the order matters: the earlier moves are played first,
// and IsLegal is asked only once IsPossible has accepted. MoveOf turns text into the Move that the
// geometry functions take; it sets promotion to 0, so a promotion letter in the text never reaches
// the Move.
Move MoveOf(const char* text) {
  Move move;
  StrToSqr(text, &move.from);
  StrToSqr(text + 2, &move.to);
  move.promotion = 0;
  return move;
}

// ---------------------------------------------------------------- check

TEST(InCheck, FindsEveryKindOfAttacker) {
  struct Case {
    const char* fen;
    // 0 asks about White's king and 1 about Black's, whoever is to move. The FEN with rooks and
    // kings on the e-file, for instance, expects 1 for side 0 because the rook on e8 looks down on
    // e1.
    int side;
    int expected;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 0},
      // along the file, and blocked by a piece of either colour
      {"k3r3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 1},
      {"k3r3/8/8/8/4P3/8/8/4K3 w - - 0 1", 0, 0},
      {"k3r3/8/8/8/4n3/8/8/4K3 w - - 0 1", 0, 0},
      {"k7/8/8/8/8/8/8/r3K3 w - - 0 1", 0, 1},
      {"k7/8/8/8/8/8/8/4K2q w - - 0 1", 0, 1},
      {"k7/8/8/8/8/8/8/Kr6 w - - 0 1", 0, 1},
      // along the diagonal
      {"k7/8/8/8/7q/8/8/4K3 w - - 0 1", 0, 1},
      {"k7/8/8/8/7q/8/5P2/4K3 w - - 0 1", 0, 0},
      {"k7/8/8/8/8/2b5/8/4K3 w - - 0 1", 0, 1},
      {"k7/8/8/8/8/8/4b3/4K3 w - - 0 1", 0, 0},  // a bishop does not attack along a file
      {"k7/8/8/8/8/8/3r4/4K3 w - - 0 1", 0, 0},  // nor a rook along a diagonal
      {"4K3/8/8/8/8/8/8/k3B3 w - - 0 1", 1, 0},
      {"8/8/8/8/K7/8/8/3Q1n1k w - - 0 1", 1, 0},  // blocked by its own knight
      {"8/8/8/8/K7/8/8/Q6k w - - 0 1", 1, 1},
      // pawns take forwards only
      {"k7/8/8/3p4/4K3/8/8/8 w - - 0 1", 0, 1},
      {"k7/8/8/5p2/4K3/8/8/8 w - - 0 1", 0, 1},
      {"k7/8/8/8/4K3/3p4/8/8 w - - 0 1", 0, 0},
      {"k7/8/8/4p3/4K3/8/8/8 w - - 0 1", 0, 0},
      {"8/8/8/4k3/5P2/8/8/K7 b - - 0 1", 1, 1},
      {"8/8/8/4k3/3P4/8/8/K7 b - - 0 1", 1, 1},
      {"8/8/5P2/4k3/8/8/8/K7 b - - 0 1", 1, 0},
      {"8/8/8/4k3/4P3/8/8/K7 b - - 0 1", 1, 0},
      // knights
      {"k7/8/8/8/8/1n6/8/K7 w - - 0 1", 0, 1},
      {"k7/8/8/8/8/8/2n5/K7 w - - 0 1", 0, 1},
      {"k7/8/8/8/8/8/1n6/K7 w - - 0 1", 0, 0},
      {"7k/6N1/8/8/8/8/8/K7 b - - 0 1", 1, 0},
      {"7k/5N2/8/8/8/8/8/K7 b - - 0 1", 1, 1},
      {"8/8/8/8/8/8/7k/K4N2 b - - 0 1", 1, 1},
      // rays end at the edge and never continue on the next file
      {"K7/8/8/8/8/8/8/1r5k w - - 0 1", 0, 0},
      {"k7/8/8/8/8/8/r7/7K w - - 0 1", 0, 0},
      {"k7/8/8/8/8/8/8/b6K w - - 0 1", 0, 0},
      // the kings attack each other
      {"8/8/8/4k3/4K3/8/8/8 w - - 0 1", 0, 1},
      {"8/8/8/4k3/4K3/8/8/8 w - - 0 1", 1, 1},
      {"8/8/8/8/8/8/8/k1K5 w - - 0 1", 1, 0},
      {"8/8/4k3/8/4K3/8/8/8 w - - 0 1", 0, 0},
      {"8/8/4k3/8/4K3/8/8/8 w - - 0 1", 1, 0},
      {"8/8/8/8/8/8/1k6/K7 w - - 0 1", 0, 1},
      // the side to move does not matter
      {"k3r3/8/8/8/8/8/8/4K3 b - - 0 1", 0, 1},
      {"8/8/8/4k3/5P2/8/8/K7 w - - 0 1", 1, 1},
  };
  for (const Case& c : cases) {
    Game game = FromFen(c.fen);
    // ASSERT_TRUE returns from the test body, so a malformed position ends the whole test instead
    // of giving a misleading result for InCheck.
    ASSERT_TRUE(Consistent(game)) << c.fen;
    Game before = game;
    EXPECT_EQ(InCheck(c.side, &game), c.expected) << c.fen << " side " << c.side;
    // InCheck gets a pointer to the game, so the whole struct is compared byte for byte with the
    // copy: asking about check must leave nothing changed.
    EXPECT_EQ(memcmp(&game, &before, sizeof game), 0) << c.fen;
  }
}

// ---------------------------------------------------------------- geometry

TEST(PawnCanMove, FollowsThePawnRuleOfTheSideToMove) {
  struct Case {
    const char* fen;
    int epFile;  // forced en-passant file, or -2 to keep the FEN's
    const char* move;
    // Compared with EXPECT_EQ, so PawnCanMove has to return exactly 1, not just a nonzero value.
    int expected;
  } cases[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", -2, "e2e4", 1},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", -2, "e2e3", 1},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", -2, "e2e4", 0},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", -2, "e2e3", 0},
      {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", -2, "e2e4", 0},
      {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", -2, "e2e3", 1},
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", -2, "e3e5", 0},
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", -2, "e3e2", 0},
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", -2, "e3f3", 0},
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", -2, "e3e4", 1},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", -2, "e2e1", 0},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", -2, "e2f3", 0},  // diagonal onto an empty square
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", -2, "e2g4", 0},
      // en passant: only with the file given, and only onto the sixth rank
      {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", 4, "d5e6", 1},
      {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", -1, "d5e6", 0},
      {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", 2, "d5e6", 0},
      {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", 4, "d4e5", 0},
      // a diagonal step onto any piece
      {"4k3/8/8/4n3/3P4/8/8/4K3 w - - 0 1", -2, "d4e5", 1},
      {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", -2, "d4e5", 1},
      {"4k3/8/8/8/4P3/3n4/8/4K3 w - - 0 1", -2, "e4d3", 0},  // never backwards
      {"4k3/8/8/2n5/4P3/8/8/4K3 w - - 0 1", -2, "e4c5", 0},
      // Black, the mirror image
      {"4k3/3p4/8/8/8/8/8/4K3 b - - 0 1", -2, "d7d5", 1},
      {"4k3/3p4/8/8/8/8/8/4K3 b - - 0 1", -2, "d7d6", 1},
      {"4k3/3p4/3N4/8/8/8/8/4K3 b - - 0 1", -2, "d7d5", 0},
      {"4k3/3p4/8/3N4/8/8/8/4K3 b - - 0 1", -2, "d7d5", 0},
      {"4k3/8/3p4/8/8/8/8/4K3 b - - 0 1", -2, "d6d4", 0},
      {"4k3/8/3p4/8/8/8/8/4K3 b - - 0 1", -2, "d6d7", 0},
      {"4k3/8/8/8/4p3/8/8/4K3 b - - 0 1", 3, "e4d3", 1},
      {"4k3/8/8/8/4p3/8/8/4K3 b - - 0 1", -1, "e4d3", 0},
      {"4k3/8/8/4p3/8/8/8/4K3 b - - 0 1", 3, "e5d4", 0},
      {"4k3/8/8/8/4p3/3P4/8/4K3 b - - 0 1", -2, "e4d3", 1},
      // the direction comes from the side to move, not from the pawn
      {"4k3/3p4/8/8/8/8/8/4K3 w - - 0 1", -2, "d7d6", 0},
      {"4k3/3p4/8/8/8/8/8/4K3 w - - 0 1", -2, "d7d8", 1},
      {"4k3/8/8/8/8/8/4P3/K7 b - - 0 1", -2, "e2e1", 1},
  };
  for (const Case& c : cases) {
    Game game = FromFen(c.fen);
    // Files count from a = 0. The pawn on d5 may step to e6 when 4 is written here, but not with 2
    // (the c-file) or -1, which matches no file. That is why "keep the FEN's" needs a value of its
    // own, -2.
    if (c.epFile != -2) game.epFile = (int8_t)c.epFile;
    Move move = MoveOf(c.move);
    // This is bare pawn geometry. d4e5 onto White's own knight still counts as 1, because refusing
    // to take an own piece is left to a later check with its own message.
    EXPECT_EQ(PawnCanMove(&move, &game), c.expected) << c.fen << " " << c.move;
  }
}

TEST(EmptyPath, LooksOnlyBetweenTheTwoSquares) {
  struct Case {
    const char* fen;
    const char* move;
    // 1 when the squares strictly between the two ends are empty. a1e1 gives 1 although White's
    // king stands on e1, while a1f1 gives 0 because e1 now lies between. Adjacent squares such as
    // a1a2 have nothing between them and give 1.
    int expected;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", "a1h8", 1},
      {"4k2r/8/8/8/8/8/8/B3K3 w - - 0 1", "a1h8", 1},  // the target is not looked at
      {"4k2R/8/8/8/8/8/8/B3K3 w - - 0 1", "a1h8", 1},
      {"4k2r/8/8/8/3p4/8/8/B3K3 w - - 0 1", "a1h8", 0},
      {"4k2r/6p1/8/8/8/8/8/B3K3 w - - 0 1", "a1h8", 0},
      {"4k2r/8/8/8/8/8/1P6/B3K3 w - - 0 1", "a1h8", 0},
      {"4k2b/8/8/8/8/8/8/4K3 b - - 0 1", "h8a1", 1},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", 1},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 1},
      {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 0},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1d1", 1},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1e1", 1},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1f1", 0},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "h1a1", 0},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "h1f1", 1},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a1", 0},  // a null move meets its own piece
      {"4k3/8/8/3Q4/8/8/8/4K3 w - - 0 1", "d5a8", 1},
      {"4k3/1p6/8/3Q4/8/8/8/4K3 w - - 0 1", "d5a8", 0},
      {"4k3/8/8/3Q4/8/8/8/4K3 w - - 0 1", "d5g2", 1},
      {"4k3/8/8/3Q4/8/5p2/8/4K3 w - - 0 1", "d5g2", 0},
  };
  for (const Case& c : cases) {
    Game game = FromFen(c.fen);
    Move move = MoveOf(c.move);
    EXPECT_EQ(EmptyPath(&move, &game), c.expected) << c.fen << " " << c.move;
  }
}

// ---------------------------------------------------------------- validation

// Which check refuses a move, by its reason: the first four are IsPossible's.
bool RefusedByIsPossible(const std::string& reason) {
  // An accepted move has the empty reason, which matches none of these and gives false, as "moving
  // into check" does. IsLegal can also say "ambiguous move", but in kValidation, where IsPossible
  // is asked first, that reason is expected from IsPossible. A further message of IsPossible must
  // be added here, or its rows would be expected to pass that step.
  return reason == "nothing to move" || reason == "not your figure" || reason == "ambiguous move" ||
         reason == "occupied way";
}

const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Both sides have king and rooks at home, nothing between them and all four rights, so castling
// either way is accepted. Many refused castling rows below change one thing in this position, and
// that one thing is the cause of the refusal.
const char* kCastle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* kCastleBlack = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";

struct ValidationCase {
  const char* fen;
  // Separated by spaces, or "" for none. They supply history: after "e2e4 a7a6 e4e5 d7d5" the
  // capture e5d6 is accepted, but with "b1c3 h7h6" added the chance has passed and it is refused.
  const char* moves;  // played from the FEN first
  // Kept as typed text, not as a Move, because the fifth character counts: b7b8q is accepted,
  // while b7b8 and b7b8Q are refused.
  const char* text;
  const char* reason;  // "" when the move is accepted
};

// Where several reasons apply, a row also pins which one is reported, and so the order of the
// checks. a1c1 in the starting position is "occupied way" although c1 holds an own bishop, and
// b7b8 with a knight on b8 is "ambiguous move" before the missing promotion piece is noticed.
const ValidationCase kValidation[] = {
    {kStart, "", "e2e4", ""},
    {kStart, "", "e2e3", ""},
    {kStart, "", "b1c3", ""},
    {kStart, "", "g1h3", ""},
    {kStart, "", "e2e5", "ambiguous move"},
    {kStart, "", "e3e4", "nothing to move"},
    {kStart, "", "e7e5", "not your figure"},
    {kStart, "", "a1a3", "occupied way"},
    {kStart, "", "d1d3", "occupied way"},
    {kStart, "", "f1c4", "occupied way"},
    {kStart, "", "a1c1", "occupied way"},  // blocked, and onto an own piece
    {kStart, "", "g1e2", "can't take own figure"},
    {kStart, "", "e1e2", "can't take own figure"},
    {kStart, "", "b1d2", "can't take own figure"},
    {kStart, "", "b1d1", "ambiguous move"},  // a wrong shape onto an own piece
    {kStart, "", "a1a1", "occupied way"},
    {kStart, "", "e1e1", "can't take own figure"},
    {kStart, "", "b1b1", "ambiguous move"},
    {kStart, "", "e2e4xyz", ""},  // characters after the fourth are not judged here
    // castling
    {kCastle, "", "e1g1", ""},
    {kCastle, "", "e1c1", ""},
    {kCastleBlack, "", "e8g8", ""},
    {kCastleBlack, "", "e8c8", ""},
    {"r3k2r/8/8/8/1b6/8/8/R3K2R w KQkq - 0 1", "", "e1g1", "ambiguous move"},  // out of check
    {"r3k2r/8/8/8/1b6/8/8/R3K2R w KQkq - 0 1", "", "e1c1", "ambiguous move"},
    {"r3k2r/8/8/8/2b5/8/8/R3K2R w KQkq - 0 1", "", "e1g1", "ambiguous move"},  // through check
    {"r3k2r/8/8/8/2b5/8/8/R3K2R w KQkq - 0 1", "", "e1c1", ""},
    {"r3k2r/8/8/2b5/8/8/8/R3K2R w KQkq - 0 1", "", "e1g1", "moving into check"},
    {"r3k2r/1r6/8/8/8/8/8/R3K2R w KQkq - 0 1", "", "e1c1", ""},  // only b1 attacked
    {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "", "e1c1", "ambiguous move"},
    {"r3k2r/8/8/8/8/8/8/R3KN1R w KQkq - 0 1", "", "e1g1", "ambiguous move"},
    {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", "", "e1g1", "ambiguous move"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "", "e1g1", "ambiguous move"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "", "e1c1", "ambiguous move"},
    {"r3k2r/8/8/8/8/8/1R6/R3K2R b KQkq - 0 1", "", "e8c8", ""},
    {"r3k2r/8/8/8/2B5/8/8/R3K2R b KQkq - 0 1", "", "e8g8", "moving into check"},
    {"r3k2r/8/8/1B6/8/8/8/R3K2R b KQkq - 0 1", "", "e8c8", "ambiguous move"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQq - 0 1", "", "e8g8", "ambiguous move"},
    {kStart, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", "e1g1", ""},
    {kStart, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", "e1c1", "ambiguous move"},
    {kStart, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 h1g1 f8c5 g1h1 e8g8", "e1g1", "ambiguous move"},
    {kStart, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1f1 f8c5 f1e1 e8g8", "e1g1", "ambiguous move"},
    // en passant only right after the double step
    {kStart, "e2e4 a7a6 e4e5 d7d5", "e5d6", ""},
    {kStart, "e2e4 a7a6 e4e5 d7d5 b1c3 h7h6", "e5d6", "ambiguous move"},
    {kStart, "e2e4 d7d6 e4e5 d6d5", "e5d6", "ambiguous move"},  // no double step
    // pins, checks and kings
    {"7k/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "", "e2c3", "moving into check"},
    {"7k/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "", "e1d1", ""},
    {"7k/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "", "e1f2", ""},
    {"7k/8/8/8/8/8/4r3/4K3 w - - 0 1", "", "e1d1", ""},
    {"7k/8/8/8/8/8/4r3/4K3 w - - 0 1", "", "e1e2", ""},
    {"7k/8/8/8/8/8/8/4K2r w - - 0 1", "", "e1f1", "moving into check"},
    {"7k/8/8/8/8/8/8/4K2r w - - 0 1", "", "e1e2", ""},
    {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "", "d3d4", "moving into check"},
    {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "", "d3c3", ""},
    {"k3r3/8/8/8/8/8/3P4/4K3 w - - 0 1", "", "d2d3", "moving into check"},
    {"k7/8/8/8/1b6/8/3P4/4K3 w - - 0 1", "", "d2d3", "moving into check"},
    // a king in check with its side not to move (after "white" or "black") is not taken
    {"4k3/8/8/8/8/8/8/4QK2 w - - 0 1", "", "e1e8", "can't take the king"},
    {"4k3/8/8/8/8/8/8/4QK2 w - - 0 1", "", "e1e7", ""},
    {"4K3/8/8/8/8/8/8/4qk2 b - - 0 1", "", "e1e8", "can't take the king"},
    {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", "", "d2e1", "can't take the king"},
    {kStart, "c2c4 a7a6", "c1c3", "ambiguous move"},  // a bishop along a file
    {kStart, "d2d4 a7a6", "c1c3", "ambiguous move"},
    {kStart, "e2e4 a7a6", "d1g4", ""},
    {"7k/8/8/8/8/8/8/4K3 b - - 0 1", "", "h8h5", "ambiguous move"},
    {"7k/8/8/8/8/8/8/4K3 b - - 0 1", "", "h8g6", "ambiguous move"},
    {"7k/8/8/8/8/8/8/4K3 b - - 0 1", "", "h8f8", "ambiguous move"},
    {"7k/8/8/8/8/8/8/4K3 w - - 0 1", "", "e1e3", "ambiguous move"},
    {"7k/8/8/8/8/8/8/4K3 w - - 0 1", "", "e1c3", "ambiguous move"},
    // promotion: the piece must be named with b, n, r or q
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7b8q", ""},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7b8b", ""},
    {"n3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7a8n", ""},
    {"n3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7a8r", ""},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7b8", "no promotion piece"},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7b8k", "no promotion piece"},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7b8Q", "no promotion piece"},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7b8p", "no promotion piece"},
    {"n3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7a8", "no promotion piece"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "", "a2a1", "no promotion piece"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "", "a2a1q", ""},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "", "a2a1k", "no promotion piece"},
    {"1n2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7b8", "ambiguous move"},  // blocked first
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", "b7b8qq", ""},
};

std::string Message(const ValidationCase& c) {
  // Accepted moves print nothing, so the expected output is empty, not a line with an empty
  // reason.
  if (!c.reason[0]) return "";
  // For e2e5 this gives "# Illegal move (ambiguous move): e2e5" and a newline. The text is echoed
  // exactly as typed, extra characters included.
  return std::string("# Illegal move (") + c.reason + "): " + c.text + "\n";
}

TEST(Validation, EachRefusalHasItsReason) {
  for (const ValidationCase& c : kValidation) {
    Game game = FromFen(c.fen);
    PlayChecked(&game, c.moves);
    // Taken after the earlier moves are played, so it holds the very position in which the text is
    // judged.
    const Game before = game;
    std::string where = std::string(c.fen) + " [" + c.moves + "] " + c.text;
    bool byPossible = RefusedByIsPossible(c.reason);

    // Each call has a capture of its own, so a message printed by the wrong function shows up as a
    // mismatch.
    testing::internal::CaptureStdout();
    int possible = IsPossible(c.text, &game, 1);
    // Pushes out what stdio still buffers before the captured text is read, so the message is
    // counted for this call.
    fflush(stdout);
    std::string possibleOut = testing::internal::GetCapturedStdout();
    // A row that only IsLegal refuses must pass here silently. g1e2 from the starting position
    // expects 1 and no output now, then 0 and "can't take own figure" from IsLegal.
    EXPECT_EQ(possible, byPossible ? 0 : 1) << where;
    EXPECT_EQ(possibleOut, byPossible ? Message(c) : "") << where;
    // Goes by what IsPossible really returned, so IsLegal is not handed a move that has already
    // been refused, such as one from an empty square.
    if (!possible) continue;

    testing::internal::CaptureStdout();
    int legal = IsLegal(c.text, &game, 1);
    fflush(stdout);
    std::string legalOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(legal, c.reason[0] ? 0 : 1) << where;
    EXPECT_EQ(legalOut, Message(c)) << where;
    // Holds for accepted and refused moves alike. If IsLegal tries a move on this game to look for
    // check, it has to restore everything, including the side to move, castling rights and
    // en-passant file.
    EXPECT_EQ(memcmp(&game, &before, sizeof game), 0) << where << ": the position changed";
  }
}

TEST(Validation, WithoutReportsTheResultsAreTheSameAndSilent) {
  for (const ValidationCase& c : kValidation) {
    Game game = FromFen(c.fen);
    PlayChecked(&game, c.moves);
    testing::internal::CaptureStdout();
    // The third argument 0 turns the messages off. The && keeps the order of the two calls and
    // skips IsLegal after a refusal, so the result is 1 only when both accept.
    int accepted = IsPossible(c.text, &game, 0) && IsLegal(c.text, &game, 0);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.text;
    // Only the joint verdict is compared here; which of the two functions refuses is settled by
    // the test above.
    EXPECT_EQ(accepted, c.reason[0] ? 0 : 1) << c.fen << " [" << c.moves << "] " << c.text;
  }
}

// The generators ask IsLegal alone, so it repeats the pawn and king rules.
TEST(Validation, IsLegalAloneRefusesBrokenPawnAndKingRules) {
  // There is no expected column because every row must be refused.
  struct Case {
    const char* fen;
    const char* text;
  } cases[] = {
      {kStart, "e2e5"},
      {kStart, "e2d3"},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2e4"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1g1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e3"},
      {"r3k2r/8/8/8/1b6/8/8/R3K2R w KQkq - 0 1", "e1g1"},
      {"r3k2r/8/8/8/2b5/8/8/R3K2R w KQkq - 0 1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1", "e8c8"},
  };
  for (const Case& c : cases) {
    Game game = FromFen(c.fen);
    Move move = MoveOf(c.text);
    // Asks the rule directly before going through IsLegal, so a failure shows whether the rule
    // itself or its use in IsLegal let the move pass.
    EXPECT_EQ(TahFigurou2(&move, &game), 0) << c.fen << " " << c.text;
    testing::internal::CaptureStdout();
    // IsPossible is left out on purpose. It would stop a move like e2e5 first, and IsLegal's own
    // refusal would never be exercised.
    int legal = IsLegal(c.text, &game, 1);
    fflush(stdout);
    EXPECT_EQ(legal, 0) << c.fen << " " << c.text;
    // The same reason is expected whatever is broken: the pawn blocked on e2, a king stepping two
    // ranks, or castling through check.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("# Illegal move (ambiguous move): ") + c.text + "\n");
  }
  // Pieces other than pawns and kings are not judged by that rule.
  Game start = StartGame();
  Move knight = MoveOf("b1c3");
  // b1c3 is a sound knight move, yet the answer is 0, so a 0 from TahFigurou2 means a refusal only
  // for pawns and kings. For the knight, PieceCanMove gives the answer, 1.
  EXPECT_EQ(TahFigurou2(&knight, &start), 0);
  EXPECT_EQ(PieceCanMove(&knight, &start), 1);
}

// No move text a user can type reaches the internal errors of move
// execution: every typed pawn move to the last rank without a piece letter is refused.
TEST(Validation, NoTypedPromotionLacksItsPiece) {
  // The first two positions offer both empty squares and pieces to capture on the last rank, once
  // for each side. In the third the last rank is full, so straight steps are blocked and only
  // diagonal captures remain.
  const char* fens[] = {"r3k2r/PPPPPPPP/8/8/8/8/8/4K3 w kq - 0 1",
                        "4k3/8/8/8/8/8/pppppppp/R3K2R b KQ - 0 1",
                        "rnbqkbnr/PPPPPPPP/8/8/8/8/8/4K3 w - - 0 1"};
  for (const char* fen : fens) {
    // One Game serves all the texts tried on this position: 8 pawns, 8 target files and 5 suffixes
    // make 320. This relies on validation leaving the position as it was.
    Game game = FromFen(fen);
    for (int from = 0; from < 64; from++)
      for (int to = 0; to < 64; to++) {
        // Squares are numbered file * 8 + rank, both from 0. So 14 is file 1, rank 6, which is b7,
        // and 15 is b8.
        std::string text = SquareName(from / 8, from % 8) + SquareName(to / 8, to % 8);
        int lastRank = game.sideToMove == 0 ? 7 : 0;
        // Black's pieces carry the negated code of White's.
        PieceCode pawn = game.sideToMove == 0 ? PAWN : -PAWN;
        // Keeps every target on the last rank, even ones no pawn can reach, such as a7h8.
        if (game.board[from / 8][from % 8] != pawn || to % 8 != lastRank) continue;
        // No letter at all, then letters that name no promotion piece. The capital Q belongs here
        // because only the lowercase letter is accepted.
        for (std::string suffix : {"", "k", "p", "x", "Q"}) {
          std::string typed = text + suffix;
          // Either function may refuse, and the reason is not compared: a7h8 fails for its shape,
          // a7a8k for its letter.
          EXPECT_FALSE(IsPossible(typed.c_str(), &game, 0) && IsLegal(typed.c_str(), &game, 0))
              << fen << " " << typed;
        }
      }
  }
}

}  // namespace
