// The static evaluation: material with its bonuses by file and square, the
// centre and the ring around it, the castling flags, and mate and stalemate.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "boardcore.h"
#include "evalweights.h"
#include "game.h"
#include "helpers.h"
#include "reference.h"

namespace {

using velmo_test::FromFen;
using velmo_test::LegalMovesFile;
using velmo_test::ListedPosition;
using velmo_test::Play;
using velmo_test::StartGame;

// A position given as a FEN, or as moves played from the start position.
Game Position(const std::string& setup) {
  if (setup.rfind("moves:", 0) != 0) return FromFen(setup);
  Game game = StartGame();
  Play(&game, setup.substr(6));
  return game;
}

TEST(Evaluation, ScoresOfKnownPositions) {
  struct Row {
    const char* what;
    const char* setup;
    int score;  // Evaluate, from the side to move
  };
  const Row rows[] = {
      {"start position", "moves:", 0},
      {"start position, Black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
       0},
      {"the e4 pawn holds a centre square", "moves:e2e4", -2},
      // Centre and ring cancel; Black's knights are off the edge, one of White's is not.
      {"Italian opening", "moves:e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", -1},
      // Castling: White's rights (2 + 1) become the castled flag (1).
      {"after castling short", "moves:e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", 3},
      {"queen on a centre square", "8/8/7k/8/3Q4/8/8/K7 w - - 0 1", 92},
      {"the same, Black to move", "8/8/7k/8/3Q4/8/8/K7 b - - 0 1", -92},
      {"two pawns against a rook", "r6k/PP6/8/8/8/8/8/4K3 w - - 0 1", -30},
      {"White checkmated", "moves:f2f3 e7e5 g2g4 d8h4", -10000},
      {"Black stalemated", "k7/8/1Q6/8/8/8/8/2K5 b - - 0 1", 0},
      {"three bishops", "4k3/8/8/8/8/8/8/BBB1K3 w - - 0 1", 92},
      {"a lone bishop", "4k3/8/8/8/8/8/8/B3K3 w - - 0 1", 30},
      // Each colour counts its own first bishop at 30.
      {"two bishops against one", "b3k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", 31},
      {"pawn on e3: a ring square", "7k/8/8/8/8/4P3/8/K7 w - - 0 1", 11},
      {"pawn on f3: the f-file bonus and a ring square", "7k/8/8/8/8/5P2/8/K7 w - - 0 1", 12},
      {"g-pawns: White's worth 12, Black's 10", "7k/8/6p1/8/8/6P1/8/K7 w - - 0 1", 2},
      {"Black's pawns on the queen's wing", "7k/pppp3p/8/8/8/8/8/K7 w - - 0 1", -55},
      {"the same, Black to move", "7k/pppp3p/8/8/8/8/8/K7 b - - 0 1", 55},
      // b2 and g7 are off the edge (31), a4, h5 and b8 are not (30).
      {"knights on and off the edge", "1n5k/6N1/8/7N/N7/8/1N6/K7 w - - 0 1", 92},
      {"kings count for the centre and the ring", "8/8/3k4/8/4K3/8/8/8 w - - 0 1", 1},
      // All rights but Black's short one: that side also counts as castled.
      {"castling rights", "r3k2r/8/8/8/8/8/8/R3K2R w KQq - 0 1", 1},
      {"castling rights, White's short one gone", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what) + ": " + row.setup);
    Game game = Position(row.setup);
    EXPECT_EQ(Evaluate(&game), row.score);
  }
}

TEST(Evaluation, MateAndStalemateOnlyInEvaluate) {
  // The static score knows nothing of mate: -1 after the fool's mate.
  Game mated = Position("moves:f2f3 e7e5 g2g4 d8h4");
  EXPECT_EQ(EvaluateM(&mated), -1);
  EXPECT_EQ(Evaluate(&mated), -10000);
  // Stalemated with a queen down: the static score is the material.
  Game stalemated = FromFen("k7/8/1Q6/8/8/8/8/2K5 b - - 0 1");
  EXPECT_EQ(EvaluateM(&stalemated), -90);
  EXPECT_EQ(Evaluate(&stalemated), 0);
}

TEST(Evaluation, UnderPromotionAddsABishop) {
  Game game = FromFen("4k3/1P6/8/8/8/8/8/BB2K3 w - - 0 1");
  Play(&game, "b7b8b");
  EXPECT_EQ(Evaluate(&game), -92);  // 30 + 31 + 31, Black to move
}

TEST(Evaluation, PieceListWalkPassesOverFreeEntries) {
  Game game = StartGame();
  game.whitePieces[8].kind = 0;  // the a2 pawn's entry; the seven pawns behind it still count
  EXPECT_EQ(EvaluateM(&game), -10);
}

// ---------------------------------------------------------------- one set of weights

// The balance kept beside the board, the castling losses of the leaf scorer
// and the plain evaluation all come from one set of weights: recomputed here
// through the plain evaluation, the derived tables in use must agree with it,
// so that an edit of a weight that missed one of them fails.
TEST(Evaluation, DerivedTablesAgreeWithThePlainEvaluation) {
  // One piece beside two kings on squares that count nothing.
  const Game kings = FromFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
  for (int code = -QUEEN; code <= QUEEN; code++) {
    if (code == 0) continue;
    for (int square = 1; square < 63; square++) {
      int file = square % 8, rank = square / 8;
      if ((code == PAWN || code == -PAWN) && (rank == 0 || rank == 7)) continue;
      Game game = kings;
      game.board[file][rank] = (PieceCode)code;
      PieceEntry* list = code > 0 ? game.whitePieces : game.blackPieces;
      list[1] = {(PieceCode)code, (uint8_t)file, (uint8_t)rank};
      SyncBoardCore(&game);
      SCOPED_TRACE("code " + std::to_string(code) + " on square " + std::to_string(square));
      // A lone bishop is a first one; the kept balance counts it as a further one.
      int firstBishop = BishopTerms(code == BISHOP, code == -BISHOP);
      EXPECT_EQ(kBalance.values[code + KING][square] + firstBishop, EvaluateM(&game));
      EXPECT_EQ(QuickEvaluateM(&game), EvaluateM(&game));
    }
  }
  // Every set of held castling rights, and every part of it taken away.
  for (int held = 0; held < 16; held++)
    for (int lost = held;; lost = (lost - 1) & held) {
      Game before = kings, after = kings;
      int8_t* rights[2][4] = {{&before.whiteShortCastle, &before.whiteLongCastle,
                               &before.blackShortCastle, &before.blackLongCastle},
                              {&after.whiteShortCastle, &after.whiteLongCastle,
                               &after.blackShortCastle, &after.blackLongCastle}};
      for (int bit = 0; bit < 4; bit++) {
        *rights[0][bit] = (int8_t)((held >> bit) & 1);
        *rights[1][bit] = (int8_t)((held & ~lost) >> bit & 1);
      }
      EXPECT_EQ(kCastlingLoss.byLost[lost], EvaluateM(&after) - EvaluateM(&before))
          << "held " << held << " lost " << lost;
      if (lost == 0) break;
    }
}

// ---------------------------------------------------------------- symmetry

char OtherColour(char c) {
  return std::isupper((unsigned char)c) ? (char)std::tolower(c) : (char)std::toupper(c);
}

// The colours exchanged and the board turned upside down (ranks reversed),
// or turned half a circle (ranks and files reversed). Castling and en
// passant are left out; callers copy the flags they need.
std::string TurnedPlacement(const std::string& fen, bool halfCircle) {
  std::string placement = fen.substr(0, fen.find(' '));
  std::vector<std::string> ranks;
  std::istringstream in(placement);
  std::string rank;
  while (std::getline(in, rank, '/')) {
    std::string row;
    for (char c : rank)
      row += std::isdigit((unsigned char)c) ? std::string(c - '0', '.')
                                            : std::string(1, OtherColour(c));
    if (halfCircle) row = std::string(row.rbegin(), row.rend());
    ranks.insert(ranks.begin(), row);
  }
  std::string out;
  for (const std::string& r : ranks) {
    if (!out.empty()) out += '/';
    int empty = 0;
    for (char c : r) {
      if (c == '.') {
        empty++;
        continue;
      }
      if (empty) out += (char)('0' + empty);
      empty = 0;
      out += c;
    }
    if (empty) out += (char)('0' + empty);
  }
  return out;
}

Game Turned(const std::string& fen, bool halfCircle) {
  const Game original = FromFen(fen);
  Game turned = FromFen(TurnedPlacement(fen, halfCircle) +
                        (original.sideToMove == 0 ? " b" : " w") + " - - 0 1");
  turned.whiteShortCastle = original.blackShortCastle;
  turned.whiteLongCastle = original.blackLongCastle;
  turned.whiteCastled = original.blackCastled;
  turned.blackShortCastle = original.whiteShortCastle;
  turned.blackLongCastle = original.whiteLongCastle;
  turned.blackCastled = original.whiteCastled;
  return turned;
}

// Turned half a circle with the colours exchanged, every term of the
// evaluation meets its mirror image: the pawn bonus of a white pawn on file
// f equals that of a black pawn on the opposite file, and the centre, the
// ring and the edge of the knights are symmetric. The side to move sees the
// same score.
TEST(Evaluation, SameScoreWhenTheBoardIsTurnedAndColoursExchanged) {
  for (const ListedPosition& p : LegalMovesFile()) {
    SCOPED_TRACE(p.fen);
    Game original = FromFen(p.fen);
    Game turned = Turned(p.fen, true);
    EXPECT_EQ(EvaluateM(&turned), EvaluateM(&original));
  }
}

// Mirrored upside down only, a pawn keeps its file but changes colour. The
// pawn bonus is not symmetric that way: on files a, b, c, f, g, h it favours
// White by -2, -2, -1, +1, +2, +2 over a black pawn on the same file. So the
// mirror's score differs by exactly the sum of those over all pawns, and by
// nothing else.
TEST(Evaluation, UpsideDownMirrorDiffersOnlyByThePawnBonus) {
  const int whiteAdvantage[8] = {-2, -2, -1, 0, 0, 1, 2, 2};
  for (const ListedPosition& p : LegalMovesFile()) {
    SCOPED_TRACE(p.fen);
    Game original = FromFen(p.fen);
    Game mirror = Turned(p.fen, false);
    int pawnTerm = 0;
    for (int f = 0; f < 8; f++)
      for (int r = 0; r < 8; r++)
        if (original.board[f][r] == PAWN || original.board[f][r] == -PAWN)
          pawnTerm += whiteAdvantage[f];
    int fromWhite = original.sideToMove == 0 ? 1 : -1;
    EXPECT_EQ(EvaluateM(&original) - EvaluateM(&mirror), fromWhite * pawnTerm);
  }
}

// Every listed position against the model's own evaluation: material from
// its own piece lists, the centre and the ring from its board, the castling
// terms from its own rights; Evaluate adds mate and stalemate, decided from
// the model's legal moves and its own attack test.
TEST(Evaluation, AgreesWithTheModelOnListedPositions) {
  int ended = 0;
  for (const ListedPosition& p : LegalMovesFile()) {
    SCOPED_TRACE(p.fen);
    Game game = FromFen(p.fen);
    reference::Position model = reference::FromFen(p.fen);
    EXPECT_EQ(EvaluateM(&game), reference::StaticScore(model));
    EXPECT_EQ(Evaluate(&game), reference::Score(model));
    if (!p.moves.empty()) {
      EXPECT_EQ(Evaluate(&game), EvaluateM(&game));
      continue;
    }
    ended++;
    EXPECT_EQ(Evaluate(&game), reference::InCheck(model) ? -10000 : 0);
  }
  EXPECT_GT(ended, 5);
}

// The model's evaluation on the hand-worked scores above, so that it is
// known to count the way they were counted.
TEST(Evaluation, ModelGivesTheHandWorkedScores) {
  struct Row {
    const char* fen;
    int score;
  };
  const Row rows[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
      {"8/8/7k/8/3Q4/8/8/K7 b - - 0 1", -92},
      {"r6k/PP6/8/8/8/8/8/4K3 w - - 0 1", -30},
      {"4k3/8/8/8/8/8/8/BBB1K3 w - - 0 1", 92},
      {"7k/8/6p1/8/8/6P1/8/K7 w - - 0 1", 2},
      {"1n5k/6N1/8/7N/N7/8/1N6/K7 w - - 0 1", 92},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQq - 0 1", 1},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", -10000},
      {"k7/8/1Q6/8/8/8/8/2K5 b - - 0 1", 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(reference::Score(reference::FromFen(row.fen)), row.score) << row.fen;
}

}  // namespace
