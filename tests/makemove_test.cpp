// Playing half-moves on a position: board and piece lists, captures,
// castling, en passant, promotion, castling rights, the move history, the
// internal errors of inconsistent records, and take-back by replay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "game.h"
#include "helpers.h"
#include "position_check.h"
#include "testonly.h"

using namespace velmo_test;

namespace {

// The text must name a real square, because nothing looks at what StrToSqr reports. Files and
// ranks count from zero, so "e2" becomes file 4, rank 1.
Square At(const char* name) {
  Square s;
  StrToSqr(name, &s);
  return s;
}

// Index of the live entry standing on the square, or -1.
int EntryOn(const PieceEntry* list, const char* square) {
  Square s = At(square);
  // The kind is tested as well as the square because a free entry still carries file and rank
  // bytes, either zeros or the square it last had. Without that test a lookup could return a dead
  // entry.
  for (int i = 0; i < 16; i++)
    if (list[i].kind != 0 && list[i].file == s.file && list[i].rank == s.rank) return i;
  return -1;
}

// The board is indexed by file first, then rank. The code is signed: positive for White, negative
// for Black and 0 for an empty square, so expectations below can be written as sign * KING.
PieceCode On(const Game& game, const char* square) {
  Square s = At(square);
  return game.board[s.file][s.rank];
}

// Letters are added in the fixed order K, Q, k, q, so expected strings must use that order too;
// "kqK" would never match. No rights at all gives "-", as in a FEN.
std::string Rights(const Game& game) {
  std::string s;
  if (game.whiteShortCastle) s += 'K';
  if (game.whiteLongCastle) s += 'Q';
  if (game.blackShortCastle) s += 'k';
  if (game.blackLongCastle) s += 'q';
  return s.empty() ? "-" : s;
}

std::string HistoryText(int i) {
  // Six bytes hold the longest move text: four for the two squares, one for a promotion letter and
  // one for the terminating zero. The history is global, not part of a Game, so this shows
  // whichever game last wrote entry i.
  char text[6] = {0};
  MoveToStr(historie[i], text);
  return text;
}

// The history entries after firstPly, as texts with their promotion letters.
std::string HistorySince(int firstPly, int lastPly) {
  std::string s;
  // The move that leads to half-move n is stored in entry n, so firstPly itself is left out: it is
  // the ply of the position the moves began from. HistorySince(19, 22) therefore joins entries 20,
  // 21 and 22.
  for (int i = firstPly + 1; i <= lastPly; i++) {
    if (!s.empty()) s += ' ';
    s += HistoryText(i);
  }
  return s;
}

::testing::AssertionResult SameGame(const Game& a, const Game& b) {
  // The comparison covers every byte of the record, including the squares left behind in free list
  // entries and the order of the lists. Two games that show the same board can still differ here.
  if (memcmp(&a, &b, sizeof a) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "records differ\n"
         << Diagram(a) << "ply " << a.ply << " side " << (int)a.sideToMove << "\n"
         << Diagram(b) << "ply " << b.ply << " side " << (int)b.sideToMove;
}

// An empty fen means the start position. Playing the moves also writes them into the global
// history, so a call made between two Undo calls has to repeat the moves already there, or the
// next Undo would replay different ones.
Game After(const std::string& fen, const std::string& moves) {
  Game game = fen.empty() ? StartGame() : FromFen(fen);
  Play(&game, moves);
  return game;
}

// ---------------------------------------------------------------- ordinary moves

TEST(MakeMove, DoubleStepMovesTheEntryAndRecordsTheMove) {
  Game game = StartGame();
  const Game before = game;
  // An entry is identified by its index in the list. Remembering the index before the move lets
  // the test tell an entry edited in place from one removed and added elsewhere.
  int pawn = EntryOn(game.whitePieces, "e2");
  ASSERT_GE(pawn, 0);

  PlayChecked(&game, "e2e4");

  EXPECT_EQ(EntryOn(game.whitePieces, "e4"), pawn);
  EXPECT_EQ(On(game, "e4"), PAWN);
  EXPECT_EQ(On(game, "e2"), 0);
  // File e counted from zero. The file is recorded after any double step, even though no black
  // pawn stands ready to capture here.
  EXPECT_EQ(game.epFile, 4);
  EXPECT_EQ(game.ply, 1);
  EXPECT_EQ(game.sideToMove, 1);
  EXPECT_EQ(HistoryText(1), "e2e4");
  EXPECT_EQ(historie[1].promotion, 0);
  EXPECT_EQ(Rights(game), "KQkq");
  EXPECT_EQ(game.whiteCastled, 0);
  EXPECT_EQ(game.blackCastled, 0);
  // A quiet white move must leave the other side's list identical to the last byte.
  EXPECT_EQ(memcmp(game.blackPieces, before.blackPieces, sizeof game.blackPieces), 0);
}

// A double step sets the file and every other move resets it to -1. After "a2a4 h7h5" it is 7 for
// the h-file, not 0 for the earlier a-pawn, and a capture or single step clears it again.
TEST(MakeMove, EnPassantFileFollowsTheLastMove) {
  struct Case {
    const char* moves;
    int epFile;
  } cases[] = {
      {"e2e4", 4},       {"e2e4 e7e5", 4}, {"e2e4 e7e5 g1f3", -1}, {"e2e3", -1},
      {"e2e4 e7e6", -1}, {"a2a4 h7h5", 7}, {"a2a4 h7h5 a4a5", -1}, {"e2e4 d7d5 e4d5", -1},
  };
  for (const Case& c : cases) {
    Game game = StartGame();
    PlayChecked(&game, c.moves);
    EXPECT_EQ(game.epFile, c.epFile) << c.moves;
  }
}

TEST(MakeMove, CaptureClosesUpTheVictimsList) {
  Game start = StartGame();
  // The index is taken from the start position but stays valid up to the capture, since moving the
  // pawn from d7 to d5 changes its entry and not its place in the list.
  int victim = EntryOn(start.blackPieces, "d7");
  ASSERT_GE(victim, 0);
  Game game = start;
  PlayChecked(&game, "e2e4 d7d5 e4d5");

  // The entries behind the captured pawn move up one place, in order.
  for (int i = 0; i < victim; i++) {
    EXPECT_EQ(game.blackPieces[i].kind, start.blackPieces[i].kind) << i;
    EXPECT_EQ(game.blackPieces[i].file, start.blackPieces[i].file) << i;
  }
  // Each slot from the victim on is compared with its right-hand neighbour in the old list, so the
  // loop stops at 14 to keep i + 1 within 16 entries. The start list can serve as reference
  // because the captured pawn is the only black piece that moved.
  for (int i = victim; i < 15; i++) {
    EXPECT_EQ(game.blackPieces[i].kind, start.blackPieces[i + 1].kind) << i;
    EXPECT_EQ(game.blackPieces[i].file, start.blackPieces[i + 1].file) << i;
    EXPECT_EQ(game.blackPieces[i].rank, start.blackPieces[i + 1].rank) << i;
  }
  EXPECT_EQ(game.blackPieces[15].kind, 0);
  EXPECT_EQ(EntryOn(game.blackPieces, "d5"), -1);
  EXPECT_EQ(On(game, "d5"), PAWN);
  // The capturing pawn made two moves, e2 to e4 to d5, and still has the entry it started with.
  EXPECT_EQ(EntryOn(game.whitePieces, "d5"), EntryOn(start.whitePieces, "e2"));
  EXPECT_EQ(game.epFile, -1);
  EXPECT_EQ(game.ply, 3);
}

// ---------------------------------------------------------------- castling

TEST(MakeMove, CastlingMovesTheRookAndClearsTheRights) {
  struct Case {
    const char* moves;
    const char* king;    // where the castled king stands
    const char* corner;  // the rook's old square
    const char* rookTo;  // and its new one
    int white;           // 1 when White castled
    const char* rights;  // the rights left afterwards
    int ply;
  } cases[] = {
      {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", "g1", "h1", "f1", 1, "kq", 7},
      {"e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 b1c3 e8g8", "g8", "h8", "f8", 0, "KQ", 8},
      {"d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1", "c1", "a1", "d1", 1, "kq", 9},
      {"d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8", "c8", "a8", "d8", 0, "-", 10},
  };
  for (const Case& c : cases) {
    Game start = StartGame();
    const PieceEntry* startList = c.white ? start.whitePieces : start.blackPieces;
    // The rook's index can be read from the start position because none of these move sequences
    // contains a capture, so no list has closed up before the castling move.
    int rook = EntryOn(startList, c.corner);
    Game game = start;
    PlayChecked(&game, c.moves);
    // The list is chosen again from the played game; startList points into the untouched copy.
    const PieceEntry* list = c.white ? game.whitePieces : game.blackPieces;
    int sign = c.white ? 1 : -1;
    EXPECT_EQ(On(game, c.king), sign * KING) << c.moves;
    EXPECT_EQ(On(game, c.rookTo), sign * ROOK) << c.moves;
    EXPECT_EQ(On(game, c.corner), 0) << c.moves;
    EXPECT_EQ(EntryOn(list, c.rookTo), rook) << c.moves << ": the rook keeps its entry";
    // The king keeps entry 0 of its side's list, before and after castling.
    EXPECT_EQ(EntryOn(list, c.king), 0) << c.moves;
    EXPECT_EQ(c.white ? game.whiteCastled : game.blackCastled, 1) << c.moves;
    EXPECT_EQ(Rights(game), c.rights) << c.moves;
    EXPECT_EQ(game.ply, c.ply) << c.moves;
    EXPECT_EQ(game.epFile, -1) << c.moves;
  }
  // The loop looks only at the side that castled last, so the game in which both sides castle is
  // checked once more for both flags.
  Game both = After("", "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8");
  EXPECT_EQ(both.whiteCastled, 1);
  EXPECT_EQ(both.blackCastled, 1);
}

TEST(MakeMove, KingStepsOffTheEFileAreNotCastling) {
  // Only a king leaving file e two files away moves a rook.
  Game game = FromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  // Both kings leave file e by a single file, so the rooks must stay in their corners. The rights
  // go all the same, since any king move gives them up.
  PlayChecked(&game, "e1f1 e8d8");
  EXPECT_EQ(On(game, "h1"), ROOK);
  EXPECT_EQ(On(game, "a8"), -ROOK);
  EXPECT_EQ(game.whiteCastled, 0);
  EXPECT_EQ(game.blackCastled, 0);
  EXPECT_EQ(Rights(game), "-");
}

// ---------------------------------------------------------------- en passant

TEST(MakeMove, EnPassantRemovesThePawnBesideTheCapturer) {
  struct Case {
    const char* moves;
    const char* victim;  // the square emptied by the capture
    const char* lands;
    int white;
  } cases[] = {
      {"e2e4 a7a6 e4e5 d7d5 e5d6", "d5", "d6", 1},
      {"a2a3 e7e5 a3a4 e5e4 d2d4 e4d3", "d4", "d3", 0},
      {"h2h4 a7a5 h4h5 g7g5 h5g6", "g5", "g6", 1},
      {"a2a3 h7h5 a3a4 h5h4 g2g4 h4g3", "g4", "g3", 0},
  };
  for (const Case& c : cases) {
    Game game = StartGame();
    std::string moves = c.moves;
    // The last move is split off so that the position just before the capture can be inspected.
    // For the first case rfind finds the blank before "e5d6"; the four moves ahead of it are
    // played first and only "e5d6" is checked.
    std::string last = moves.substr(moves.rfind(' ') + 1);
    Play(&game, moves.substr(0, moves.rfind(' ')));
    const PieceEntry* enemy = c.white ? game.blackPieces : game.whitePieces;
    // The victim's index has to be looked up now, because the capture closes up the list and its
    // entry is gone afterwards.
    int victim = EntryOn(enemy, c.victim);
    ASSERT_GE(victim, 0) << c.moves;
    Game before = game;
    PlayChecked(&game, last);
    int sign = c.white ? 1 : -1;
    EXPECT_EQ(On(game, c.victim), 0) << c.moves;
    EXPECT_EQ(On(game, c.lands), sign * PAWN) << c.moves;
    const PieceEntry* after = c.white ? game.blackPieces : game.whitePieces;
    const PieceEntry* old = c.white ? before.blackPieces : before.whitePieces;
    // The entry that stood behind the victim has taken its slot. It is the only capture in each
    // sequence, so exactly the last entry becomes free.
    EXPECT_EQ(after[victim].kind, old[victim + 1].kind) << c.moves;
    EXPECT_EQ(after[15].kind, 0) << c.moves;
  }
}

TEST(MakeMove, StraightAdvanceOntoTheEnPassantFileTakesNothing) {
  // A straight advance onto the en-passant file takes nothing.
  Game game = FromFen("4k3/8/8/3pP3/8/8/3P4/4K3 w - d6 0 1");
  // This guards the setup: unless the FEN's d6 has set file 3, the advance to d3 would not land on
  // the en-passant file and the test would prove nothing.
  ASSERT_EQ(game.epFile, 3);
  PlayChecked(&game, "d2d3");
  EXPECT_EQ(On(game, "d5"), -PAWN);
  EXPECT_EQ(On(game, "d3"), PAWN);
}

// ---------------------------------------------------------------- promotion

TEST(MakeMove, PromotionKeepsTheEntryAndChangesItsKind) {
  // A promotion can also be a capture. With g7h8q Black goes from three live entries to two and
  // loses the right of the h8 corner, leaving "q"; with g7g8n nothing is taken, so three entries
  // and "kq" remain.
  struct Case {
    const char* fen;
    const char* move;
    const char* from;
    const char* to;
    PieceCode becomes;
    const char* rights;
    int enemyLeft;  // live entries of the other side afterwards
  } cases[] = {
      {"r3k2r/6P1/8/8/8/8/8/4K3 w kq - 0 1", "g7h8q", "g7", "h8", QUEEN, "q", 2},
      {"r3k2r/6P1/8/8/8/8/8/4K3 w kq - 0 1", "g7g8n", "g7", "g8", KNIGHT, "kq", 3},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1n", "a2", "a1", -KNIGHT, "-", 1},
      {"4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1", "b2a1r", "b2", "a1", -ROOK, "-", 1},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8b", "b7", "b8", BISHOP, "-", 1},
  };
  for (const Case& c : cases) {
    Game game = FromFen(c.fen);
    const PieceEntry* own = game.sideToMove == 0 ? game.whitePieces : game.blackPieces;
    int pawn = EntryOn(own, c.from);
    ASSERT_GE(pawn, 0) << c.fen;
    PlayChecked(&game, c.move);
    // The move has passed the turn, so the test on sideToMove is reversed: 1 now means that White
    // has just moved.
    own = game.sideToMove == 1 ? game.whitePieces : game.blackPieces;
    const PieceEntry* enemy = game.sideToMove == 1 ? game.blackPieces : game.whitePieces;
    EXPECT_EQ(On(game, c.to), c.becomes) << c.move;
    EXPECT_EQ(EntryOn(own, c.to), pawn) << c.move;
    EXPECT_EQ(own[pawn].kind, c.becomes) << c.move;
    EXPECT_EQ(Rights(game), c.rights) << c.move;
    int live = 0;
    for (int i = 0; i < 16; i++) live += enemy[i].kind != 0;
    EXPECT_EQ(live, c.enemyLeft) << c.move;
    EXPECT_EQ(HistoryText(game.ply), c.move);
    // The history stores the promotion piece without a colour. After a2a1n the board and the list
    // hold -KNIGHT, but the history entry holds KNIGHT.
    EXPECT_EQ(historie[game.ply].promotion, c.becomes > 0 ? c.becomes : -c.becomes);
  }
}

// ---------------------------------------------------------------- castling rights

TEST(MakeMove, RightsAreLostByMovingAndByCapturesOnTheCorners) {
  struct Case {
    const char* fen;
    const char* setRights;  // rights forced on before the move ("" keeps the FEN's)
    const char* move;
    const char* rights;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", "e1f1", "kq"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "", "e8d7", "KQ"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", "h1h2", "Qkq"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", "a1b1", "Kkq"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "", "a8a7", "KQk"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "", "h8g8", "KQq"},
      // a rook leaving the h-file clears the right, whichever rook it is
      {"4k3/8/8/8/7R/8/8/4K2R w K - 0 1", "", "h4h6", "-"},
      {"r3k3/8/r7/8/8/8/8/4K3 b q - 0 1", "", "a6b6", "-"},
      // captures on a corner clear that corner's right, whoever captures
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", "a1a8", "Kk"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", "h1h8", "Qq"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "", "h8h1", "Qq"},
      {"n3k3/8/8/8/8/8/6B1/4K3 w - - 0 1", "q", "g2a8", "-"},
      {"4k3/8/8/8/8/8/1b6/N3K3 b - - 0 1", "Q", "b2a1", "-"},
      // only kings and rooks lose rights by moving
      {"4k2n/8/8/8/8/8/8/4K2N w - - 0 1", "Kk", "h1g3", "Kk"},
      // a quiet move onto an empty corner clears nothing
      {"4k3/6b1/8/8/8/8/8/4K2N b - - 0 1", "K", "g7h8", "K"},
      {"4k3/8/8/8/8/8/6B1/4K3 w - - 0 1", "KQkq", "g2a8", "KQkq"},
      {"4k3/8/8/8/8/8/6B1/4K3 w - - 0 1", "KQkq", "g2h1", "KQkq"},
  };
  // One move can cost both sides a right. In "a1a8" the rook leaves the a-file, which clears Q,
  // and captures on a8, which clears q, so KQkq becomes "Kk".
  for (const Case& c : cases) {
    Game game = FromFen(c.fen);
    // Some cases need a right that no matching rook on the corner backs up, which shows that the
    // rule looks at the square and not at the piece. All four flags are overwritten, so a letter
    // missing from setRights switches that right off.
    if (c.setRights[0]) {
      std::string r = c.setRights;
      game.whiteShortCastle = r.find('K') != std::string::npos;
      game.whiteLongCastle = r.find('Q') != std::string::npos;
      game.blackShortCastle = r.find('k') != std::string::npos;
      game.blackLongCastle = r.find('q') != std::string::npos;
    }
    PlayChecked(&game, c.move);
    EXPECT_EQ(Rights(game), c.rights) << c.fen << " " << c.move;
  }
}

// The h1 knight is no rook: a capture of it on h1 still clears White's short right.
TEST(MakeMove, CaptureOnTheCornerClearsTheRightWhateverStandsThere) {
  Game game = FromFen("4k3/8/8/8/8/8/6b1/4K2N b - - 0 1");
  // The FEN grants no rights, so the flag is set by hand; otherwise the final "-" would hold
  // without the capture doing anything.
  game.whiteShortCastle = 1;
  PlayChecked(&game, "g2h1");
  EXPECT_EQ(Rights(game), "-");
}

// ---------------------------------------------------------------- history

TEST(MakeMove, HistoryHoldsEveryMoveAsPassed) {
  const std::string moves = "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8n g8f6";
  Game game = StartGame();
  PlayChecked(&game, moves);
  EXPECT_EQ(game.ply, 10);
  EXPECT_EQ(HistorySince(0, 10), moves);
  // The ninth half-move is b7a8n, the promotion that captures the a8 rook.
  EXPECT_EQ(historie[9].promotion, KNIGHT);
  EXPECT_EQ(On(game, "a8"), KNIGHT);

  // The letter is stored even when the moving piece is no pawn; it changes nothing else.
  Game plain = StartGame();
  Game lettered = StartGame();
  PlayChecked(&plain, "g1f3");
  // The lettered game has to be played second: both games write the same global history entry 1,
  // and the next check reads the letter from it. The records then compare equal because the letter
  // is kept in the history and not in the Game.
  PlayChecked(&lettered, "g1f3q");
  EXPECT_EQ(historie[1].promotion, QUEEN);
  EXPECT_TRUE(SameGame(plain, lettered));
}

TEST(MakeMove, MakeMoveStrReadsOnlyTheFifthCharacterAsALetter) {
  struct Case {
    const char* text;
    int promotion;
  } cases[] = {{"e7e8q", QUEEN},
               {"e7e8r", ROOK},
               {"e7e8b", BISHOP},
               {"e7e8n", KNIGHT},
               {"e7e8qxyz", QUEEN}};  // other letters end the program (internal errors below)
  for (const Case& c : cases) {
    Game game = FromFen("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    PlayChecked(&game, c.text);
    // White's piece codes are positive, so one expected number serves for both the board and the
    // unsigned promotion field of the history.
    EXPECT_EQ(On(game, "e8"), c.promotion) << c.text;
    EXPECT_EQ(historie[game.ply].promotion, c.promotion) << c.text;
  }
}

TEST(MakeMove, AGameHoldsTheLongestHistory) {
  // Full-move 500 with White to move is half-move 998: two more fill the game.
  Game game = FromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 500");
  ASSERT_EQ(game.ply, MAX_GAME_PLY - 2);
  // Undo replays from the position registered here, so it must be set before the moves are played
  // and before the first take-back.
  SetHistoryStart(&game);
  Game start = game;
  PlayChecked(&game, "e1e2 e8e7");
  EXPECT_EQ(game.ply, MAX_GAME_PLY);
  EXPECT_EQ(HistorySince(MAX_GAME_PLY - 2, MAX_GAME_PLY), "e1e2 e8e7");
  Undo(&game);
  // After plays e1e2 into the same history entry that the game used, so the second Undo below
  // still finds the right moves.
  EXPECT_TRUE(SameGame(game, After("4k3/8/8/8/8/8/8/4K3 w - - 0 500", "e1e2")));
  Undo(&game);
  EXPECT_TRUE(SameGame(game, start));
}

// ---------------------------------------------------------------- piece lists

TEST(FindPiece, MatchesTheEntryOfTheSquaresPiece) {
  Game game = StartGame();
  // No list index can be 77, since a list has 16 entries. If the value is still there after a
  // call, the call did not write to it.
  int index = 77;
  EXPECT_EQ(FindPiece(At("e2"), &game, game.whitePieces, &index), 1);
  EXPECT_EQ(index, EntryOn(game.whitePieces, "e2"));
  EXPECT_EQ(FindPiece(At("e8"), &game, game.blackPieces, &index), 1);
  EXPECT_EQ(index, 0);

  index = 77;
  EXPECT_EQ(FindPiece(At("e2"), &game, game.blackPieces, &index), 0);
  EXPECT_EQ(index, 77) << "a miss leaves the index alone";
  // The entry must carry the code that the board shows on the square.
  game.board[4][1] = KNIGHT;
  // The board now shows a knight on e2 while White's list still says pawn. The square matches but
  // the code does not, so the lookup must fail.
  EXPECT_EQ(FindPiece(At("e2"), &game, game.whitePieces, &index), 0);
  EXPECT_EQ(index, 77);
}

TEST(FindPiece, AnEmptySquareNeverMatchesAFreeEntry) {
  // Free entries of a set-up list are zeroed, so they all name a1.
  Game game = FromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  ASSERT_EQ(game.blackPieces[1].kind, 0);
  ASSERT_EQ(game.blackPieces[1].file, 0);
  ASSERT_EQ(game.blackPieces[1].rank, 0);
  int index = 77;
  // Board code 0, kind 0 and square a1 all agree here, so comparing those three fields alone would
  // report a match. An empty square has to be refused as such.
  EXPECT_EQ(FindPiece(At("a1"), &game, game.blackPieces, &index), 0);
  EXPECT_EQ(FindPiece(At("a1"), &game, game.whitePieces, &index), 0);
  EXPECT_EQ(index, 77);

  // After a capture the last entry is free but keeps its old square.
  Game captured = After("", "e2e4 d7d5 e4d5 h7h6");
  // Closing up copies the last entry one place forward and frees the original, which still names
  // h7. The move h7h6 then changes only the live copy, leaving the free entry pointing at an empty
  // square.
  const PieceEntry& last = captured.blackPieces[15];
  ASSERT_EQ(last.kind, 0);
  Square stale = {last.file, last.rank};
  ASSERT_EQ(captured.board[stale.file][stale.rank], 0) << "h7 has been left";
  EXPECT_EQ(FindPiece(stale, &captured, captured.blackPieces, &index), 0);
}

TEST(RemovePiece, ClosesTheFirstFreeEntryAndFreesTheLast) {
  PieceEntry list[16];
  // Kinds run from 1 to 5 and are never 0, so the list starts full, and each index gets its own
  // square. A misplaced entry therefore shows up in the byte comparison.
  for (int i = 0; i < 16; i++)
    list[i] = {(PieceCode)(1 + i % 5), (uint8_t)(i % 8), (uint8_t)(i / 8)};
  list[0].kind = KING;
  PieceEntry before[16];
  memcpy(before, list, sizeof list);
  // Setting the kind to 0 is how a caller marks the entry to be removed; RemovePiece takes only
  // the list and finds the gap itself.
  list[5].kind = 0;
  RemovePiece(list);
  for (int i = 0; i < 5; i++) EXPECT_EQ(memcmp(&list[i], &before[i], sizeof list[i]), 0) << i;
  for (int i = 5; i < 15; i++) EXPECT_EQ(memcmp(&list[i], &before[i + 1], sizeof list[i]), 0) << i;
  EXPECT_EQ(list[15].kind, 0);
  EXPECT_EQ(list[15].file, before[15].file) << "the square bytes of entry 15 stay";
  EXPECT_EQ(list[15].rank, before[15].rank);

  // Only the first free entry is closed up.
  memcpy(list, before, sizeof list);
  list[14].kind = 0;
  list[15].kind = 0;
  RemovePiece(list);
  for (int i = 0; i < 14; i++) EXPECT_EQ(list[i].kind, before[i].kind) << i;
  EXPECT_EQ(list[14].kind, 0);
  EXPECT_EQ(list[15].kind, 0);
}

// ---------------------------------------------------------------- internal errors

struct ChildOutput {
  std::string out, err;
  int status = -1;  // exit status, or -1 when the child did not exit
};

// Runs body in a child process with its standard output and error captured.
ChildOutput RunInChild(const std::function<void()>& body) {
  TempDir dir;
  std::string outPath = (dir.path / "out").string(), errPath = (dir.path / "err").string();
  // Text still buffered at the fork would be copied into the child and could be written a second
  // time, into the captured file.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    // Files accept any amount of output without a reader, so the parent can simply wait for the
    // child and read both afterwards. A pipe could fill up and leave the two waiting for each
    // other.
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    body();
    // _exit does not flush the standard streams, so pending output is pushed out first. Leaving
    // through _exit also keeps the child from running the test program's own exit handlers.
    fflush(stdout);
    _exit(99);  // the body was expected to end the program
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  ChildOutput result;
  result.out = dir.Read("out");
  result.err = dir.Read("err");
  // A child killed by a signal has no exit status and is reported as -1, which none of the
  // expected values equals.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

// The number is part of the message and tells the failing branches apart: 217 and 237 for White's
// short and long castling, 257 and 277 for Black's. -2 stands for an unforced file because -1
// already means that there is no en-passant file.
TEST(MakeMoveDeathTest, InconsistentRecordsEndTheProgramWithTheirLine) {
  struct Case {
    const char* fen;  // "" is the start position
    int epFile;       // forced en-passant file, or -2 to keep the FEN's
    const char* move;
    int line;
    bool board;  // the position is drawn on standard output
  } cases[] = {
      {"", -2, "e3e4", 38, true},  // nothing on the from-square
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", -2, "e6e5", 48, true},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", -2, "e8e7", 38, true},  // a piece of the other side
      {"", -2, "d1d2", 115, false},                             // the taken piece is not Black's
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", -2, "d8d7", 107, false},
      {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", 3, "e5d6", 163, false},  // no pawn to take
      {"4k3/8/8/8/3p4/8/8/4K3 b - - 0 1", 4, "d4e3", 155, false},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", -2, "e1g1", 217, false},  // castling without a rook
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", -2, "e1c1", 237, false},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", -2, "e8g8", 257, false},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", -2, "e8c8", 277, false},
      {"r3k2r/6P1/8/8/8/8/8/4K3 w kq - 0 1", -2, "g7h8", 312, false},  // no promotion piece
      {"r3k2r/6P1/8/8/8/8/8/4K3 w kq - 0 1", -2, "g7h8k", 312, false},
      {"r3k2r/6P1/8/8/8/8/8/4K3 w kq - 0 1", -2, "g7g8Q", 312, false},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", -2, "a2a1", 312, false},
  };
  // Set before any fork, so that every child inherits the hook and can draw the board.
  boardOfFault = PrintBoard;  // as the command loop sets it
  for (const Case& c : cases) {
    Game game = c.fen[0] ? FromFen(c.fen) : StartGame();
    if (c.epFile != -2) game.epFile = (int8_t)c.epFile;
    ChildOutput result = RunInChild([&] { MakeMoveStr(c.move, &game); });
    // An internal error ends the program with status 0. A move that was accepted after all would
    // let the body return and give 99 instead.
    EXPECT_EQ(result.status, 0) << c.move;
    EXPECT_EQ(result.err, "# Internal error (makemove, line " + std::to_string(c.line) + ")\n")
        << c.fen << " " << c.move;
    // The child worked on its own copy of memory, so game is still the position before the move. A
    // match means that the board was drawn before the move had altered it.
    EXPECT_EQ(result.out, c.board ? Diagram(game) : "") << c.move;
  }
}

TEST(MakeMoveDeathTest, BoardPieceMissingFromItsListIsAnInternalError) {
  // A black knight drawn on d5 that Black's list does not hold.
  Game game = FromFen("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1");
  // The square is d5: file 3, rank 4. The capture looks its victim up in Black's list, so a piece
  // that is only on the board fails with the same message as taking one's own piece.
  game.board[3][4] = -KNIGHT;
  ChildOutput result = RunInChild([&] { MakeMoveStr("e4d5", &game); });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "# Internal error (makemove, line 115)\n");

  Game black = FromFen("4k3/8/8/3p4/8/8/8/4K3 b - - 0 1");
  black.board[4][3] = BISHOP;  // on e4, unlisted
  result = RunInChild([&] { MakeMoveStr("d5e4", &black); });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "# Internal error (makemove, line 107)\n");
}

TEST(RemovePieceDeathTest, AFullListIsAnInternalError) {
  PieceEntry list[16];
  // All sixteen kinds are set, so there is no free entry for RemovePiece to close up.
  for (int i = 0; i < 16; i++) list[i] = {PAWN, (uint8_t)(i % 8), (uint8_t)(i / 8)};
  list[0].kind = KING;
  ChildOutput result = RunInChild([&] { RemovePiece(list); });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "Internal error (rules, line 457)\n");
  EXPECT_EQ(result.out, "");
}

// The status passed in is ignored, and 42 differs both from the usual 0 and from the 99 of a body
// that returned. Since _exit flushes nothing, the message must already have been written when the
// hook runs.
[[noreturn]] void EndWithStatus42(int) {
  _exit(42);
}

// Every internal error, of either kind and unit, ends through the one hook,
// after its message, so that a harness can stop there instead.
TEST(InternalErrorDeathTest, EveryInternalErrorEndsThroughTheHook) {
  struct Case {
    const char* what;
    std::function<void()> body;
    const char* err;
  } cases[] = {
      {"nothing on the from-square",
       [] {
         Game game = StartGame();
         MakeMoveStr("e3e4", &game);
       },
       "# Internal error (makemove, line 38)\n"},
      {"castling without a rook",
       [] {
         Game game = FromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
         MakeMoveStr("e1g1", &game);
       },
       "# Internal error (makemove, line 217)\n"},
      {"a full piece list",
       [] {
         PieceEntry list[16];
         for (int i = 0; i < 16; i++) list[i] = {PAWN, (uint8_t)(i % 8), (uint8_t)(i / 8)};
         RemovePiece(list);
       },
       "Internal error (rules, line 457)\n"},
  };
  for (const Case& c : cases) {
    ChildOutput result = RunInChild([&] {
      // The hook is replaced inside the child, so the test process and the other cases keep the
      // usual ending.
      internalErrorEnd = EndWithStatus42;
      c.body();
    });
    EXPECT_EQ(result.status, 42) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
  }
}

// ---------------------------------------------------------------- take-back

class UndoTest : public ::testing::Test {
 protected:
  // The starting position for take-back is shared by the whole process, and another test may have
  // left a set-up position there. Undo would then replay from the wrong board, so each of these
  // tests registers the normal start first.
  void SetUp() override {
    Game start = StartGame();
    SetHistoryStart(&start);
  }
};

TEST_F(UndoTest, TakesBackTheLastMove) {
  Game game = StartGame();
  PlayChecked(&game, "e2e4 e7e5 g1f3");
  Undo(&game);
  ASSERT_TRUE(Consistent(game));
  EXPECT_TRUE(SameGame(game, After("", "e2e4 e7e5")));
  EXPECT_EQ(game.ply, 2);
  // Replaying restores the en-passant file too: e7e5 is the last move again, and its file is e.
  EXPECT_EQ(game.epFile, 4);
  EXPECT_EQ(HistorySince(0, 2), "e2e4 e7e5");
}

TEST_F(UndoTest, ReplaysPromotionsWithTheirPiece) {
  Game game = StartGame();
  PlayChecked(&game, "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8n g8f6");
  Undo(&game);
  ASSERT_TRUE(Consistent(game));
  EXPECT_EQ(On(game, "a8"), KNIGHT);
  EXPECT_TRUE(SameGame(game, After("", "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8n")));
  // This takes back b7a8n itself, so the promoted knight turns into a pawn on b7 again and the
  // captured rook returns to a8.
  Undo(&game);
  EXPECT_EQ(On(game, "b7"), PAWN);
  EXPECT_EQ(On(game, "a8"), -ROOK);
}

TEST_F(UndoTest, NothingToTakeBackGivesTheStartPosition) {
  // With no moves played Undo must leave the game at ply 0 instead of going below it; with one
  // move it must arrive at the same position.
  for (const char* moves : {"", "e2e4"}) {
    Game game = StartGame();
    PlayChecked(&game, moves);
    Undo(&game);
    EXPECT_TRUE(SameGame(game, StartGame())) << "'" << moves << "'";
    EXPECT_EQ(game.ply, 0);
  }
}

TEST_F(UndoTest, ReplaysFromASetUpPositionAndStopsThere) {
  const char* fen = "4k3/1P6/8/8/8/8/6p1/7K b - - 0 10";
  Game game = FromFen(fen);
  // Half-moves are counted from the full-move number: 2 * (10 - 1), plus 1 because Black is to
  // move, gives 19.
  ASSERT_EQ(game.ply, 19);
  SetHistoryStart(&game);
  PlayChecked(&game, "g2g1r b7b8n e8e7");
  EXPECT_EQ(HistorySince(19, 22), "g2g1r b7b8n e8e7");

  Undo(&game);
  EXPECT_TRUE(SameGame(game, After(fen, "g2g1r b7b8n")));
  EXPECT_EQ(On(game, "b8"), KNIGHT);
  EXPECT_EQ(On(game, "g1"), -ROOK);
  // Three half-moves were played, from ply 19 to 22, and one is already back. These two calls
  // return the game to the set-up position.
  Undo(&game);
  Undo(&game);
  EXPECT_TRUE(SameGame(game, FromFen(fen)));
  Undo(&game);  // past the beginning the game stays there
  EXPECT_TRUE(SameGame(game, FromFen(fen)));
  EXPECT_TRUE(Consistent(game));
}

}  // namespace
