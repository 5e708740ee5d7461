// copymake - a half-move played onto a copy of a position, the one way the
// search, the rules and the live game make a move: the board, the piece lists
// and everything boardcore keeps beside them updated together, and the move
// written into the history of the caller.
#ifndef VELMO_COPYMAKE_H
#define VELMO_COPYMAKE_H

#include <cstring>

#include "boardcore.h"
#include "game.h"

// The entry of list holding code on (file, rank), or -1; an empty square
// (code 0) never matches a free entry.
inline int FindEntry(const PieceEntry* list, PieceCode code, int file, int rank) {
  if (code == 0) return -1;
  // Each entry read as one 32-bit word: kind, file, rank and the next entry's kind.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(list);
  uint32_t wanted = (uint8_t)code | (uint32_t)file << 8 | (uint32_t)rank << 16;
  for (int i = 0; i < 15; i++) {
    uint32_t word;
    memcpy(&word, bytes + 3 * i, sizeof word);
    if ((word & 0xffffff) == wanted) return i;
  }
  return list[15].kind == code && list[15].file == file && list[15].rank == rank ? 15 : -1;
}

// Writes into after the list before with entry j taken out: from the first
// free entry on (j, when none comes before it), every entry moves one place
// forward and entry 15 becomes free, keeping its square. before and after
// may be one list.
inline void TakeEntry(const PieceEntry* before, PieceEntry* after, int j) {
  int first = j;
  for (int k = 0; k < j; k++)
    if (before[k].kind == 0) {
      first = k;
      break;
    }
  for (int k = first; k < 15; k++) {
    after[k] = before[k + 1];
    if (k + 1 == j) after[k].kind = 0;
  }
  after[15].kind = 0;
}

// Castling, promotion, en passant and codes outside the piece range: the
// moves the general path plays.
inline int IsSpecialMoveOn(const Game* game, const Move& move) {
  PieceCode moving = game->board[move.from.file][move.from.rank];
  return IsSpecialMove(moving > 0 ? moving : -moving, game->board[move.to.file][move.to.rank],
                       move.from.file, move.to.file, move.to.rank);
}

// Copies parent into child and plays move on child; history receives the
// move at the child's ply. An ordinary move (not IsSpecialMoveOn) may be
// played with child and parent one record. A search passes the history of
// its own record, the live game historie.
void PlayOnCopy(const Game* parent, const Move& move, Game* child, Move* history);

#endif
