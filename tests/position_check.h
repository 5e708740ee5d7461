// Consistency of a position record: the board and the two piece lists
// describe the same pieces, each list keeps its king in entry 0 and its free
// entries at the end, and every flag holds a value it can take in play.
#ifndef VELMO_TEST_POSITION_CHECK_H
#define VELMO_TEST_POSITION_CHECK_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game.h"
#include "helpers.h"

namespace velmo_test {

inline std::string SquareName(int file, int rank) {
  return std::string(1, (char)('a' + file)) + (char)('1' + rank);
}

// Checks one side's list against the board; counts its live entries.
inline std::string CheckList(const Game& game, const PieceEntry* list, int sign, const char* name,
                             int* live) {
  std::ostringstream problems;
  *live = 0;
  bool freeSeen = false;
  for (int i = 0; i < 16; i++) {
    const PieceEntry& e = list[i];
    if (e.kind == 0) {
      freeSeen = true;
      continue;
    }
    if (freeSeen) problems << name << "[" << i << "] is live after a free entry; ";
    if (e.kind * sign <= 0 || e.kind * sign > KING)
      problems << name << "[" << i << "] has kind " << (int)e.kind << "; ";
    if ((i == 0) != (e.kind == sign * KING))
      problems << name << "[" << i << "] kind " << (int)e.kind << " (the king belongs in 0); ";
    if (e.file > 7 || e.rank > 7) {
      problems << name << "[" << i << "] is off the board; ";
      continue;
    }
    if (game.board[e.file][e.rank] != e.kind)
      problems << name << "[" << i << "] says " << (int)e.kind << " on "
               << SquareName(e.file, e.rank) << ", board has " << (int)game.board[e.file][e.rank]
               << "; ";
    for (int j = 0; j < i; j++)
      if (list[j].kind != 0 && list[j].file == e.file && list[j].rank == e.rank)
        problems << name << "[" << j << "] and [" << i << "] share a square; ";
    (*live)++;
  }
  if (list[0].kind != sign * KING) problems << name << " has no king in entry 0; ";
  return problems.str();
}

inline bool IsFlag(int value) {
  return value == 0 || value == 1;
}

inline ::testing::AssertionResult Consistent(const Game& game) {
  std::ostringstream problems;
  int whiteLive = 0, blackLive = 0;
  problems << CheckList(game, game.whitePieces, 1, "whitePieces", &whiteLive);
  problems << CheckList(game, game.blackPieces, -1, "blackPieces", &blackLive);
  int onBoard = 0;
  for (int file = 0; file < 8; file++)
    for (int rank = 0; rank < 8; rank++) {
      int code = game.board[file][rank];
      if (code < -KING || code > KING) problems << "code " << code << " on the board; ";
      if (code != 0) onBoard++;
    }
  // Every listed piece matches its square, so equal counts leave no piece unlisted.
  if (onBoard != whiteLive + blackLive)
    problems << onBoard << " pieces on the board, " << whiteLive + blackLive << " listed; ";
  int flags[] = {game.whiteShortCastle, game.whiteLongCastle, game.whiteCastled,
                 game.blackShortCastle, game.blackLongCastle, game.blackCastled,
                 game.sideToMove};
  for (int flag : flags)
    if (!IsFlag(flag)) problems << "flag value " << flag << "; ";
  if (game.epFile < -1 || game.epFile > 7) problems << "epFile " << (int)game.epFile << "; ";
  if (game.epFile >= 0) {
    // The pawn that just made its double step stands on the file.
    int mover = game.sideToMove == 0 ? -PAWN : PAWN;
    int rank = game.sideToMove == 0 ? 4 : 3;
    if (game.board[game.epFile][rank] != mover)
      problems << "epFile " << (int)game.epFile << " without the pawn that stepped; ";
  }
  if (game.ply < 0 || game.ply > MAX_GAME_PLY) problems << "ply " << game.ply << "; ";
  std::string text = problems.str();
  if (text.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text << "\n" << Diagram(game);
}

// Whether each castling right still has its king and rook at home.
inline ::testing::AssertionResult RightsAtHome(const Game& game) {
  struct Right {
    int held, rank, rookFile, sign;
    const char* name;
  } rights[] = {{game.whiteShortCastle, 0, 7, 1, "white short"},
                {game.whiteLongCastle, 0, 0, 1, "white long"},
                {game.blackShortCastle, 7, 7, -1, "black short"},
                {game.blackLongCastle, 7, 0, -1, "black long"}};
  for (const Right& r : rights)
    if (r.held &&
        (game.board[4][r.rank] != r.sign * KING || game.board[r.rookFile][r.rank] != r.sign * ROOK))
      return ::testing::AssertionFailure() << r.name << " right without its king and rook\n"
                                           << Diagram(game);
  return ::testing::AssertionSuccess();
}

// Plays moves given as blank-separated texts, checking the record after each.
inline void PlayChecked(Game* game, const std::string& moves) {
  std::istringstream in(moves);
  std::string move;
  while (in >> move) {
    MakeMoveStr(move.c_str(), game);
    ASSERT_TRUE(Consistent(*game)) << "after " << move;
  }
}

}  // namespace velmo_test

#endif
