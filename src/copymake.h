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
  // Two entries at a time: a word read at entry i holds the kind, file and
  // rank of entries i and i + 1 in its low six bytes.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(list);
  uint64_t wanted = (uint8_t)code | (uint64_t)file << 8 | (uint64_t)rank << 16;
  uint64_t pair = wanted | wanted << 24;
  for (int i = 0; i < 14; i += 2) {
    uint64_t word;
    memcpy(&word, bytes + 3 * i, sizeof word);
    uint64_t x = word ^ pair;
    if (!(x & 0xFFFFFF)) return i;
    if (!(x & 0xFFFFFF000000ULL)) return i + 1;
  }
  uint64_t word;  // entries 14 and 15, from the list's last eight bytes
  memcpy(&word, bytes + 40, sizeof word);
  uint64_t x = (word >> 16) ^ pair;
  if (!(x & 0xFFFFFF)) return 14;
  if (!(x & 0xFFFFFF000000ULL)) return 15;
  return -1;
}

// memmove of the n bytes (a multiple of 3, at most 45) that close up a
// list, inline: every byte is read before any is written.
inline void MoveListBytes(unsigned char* to, const unsigned char* from, int n) {
  uint64_t a, b, c, d, e, f;
  if (n >= 16) {
    memcpy(&a, from, 8), memcpy(&b, from + 8, 8);
    memcpy(&e, from + n - 16, 8), memcpy(&f, from + n - 8, 8);
    if (n > 32) {
      memcpy(&c, from + 16, 8), memcpy(&d, from + 24, 8);
      memcpy(to + 16, &c, 8), memcpy(to + 24, &d, 8);
    }
    memcpy(to, &a, 8), memcpy(to + 8, &b, 8);
    memcpy(to + n - 16, &e, 8), memcpy(to + n - 8, &f, 8);
  } else if (n >= 8) {
    memcpy(&a, from, 8), memcpy(&b, from + n - 8, 8);
    memcpy(to, &a, 8), memcpy(to + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t x, y;
    memcpy(&x, from, 4), memcpy(&y, from + n - 4, 4);
    memcpy(to, &x, 4), memcpy(to + n - 4, &y, 4);
  } else if (n == 3) {
    unsigned char x = from[0], y = from[1], z = from[2];
    to[0] = x, to[1] = y, to[2] = z;
  }
}

// Writes into after the list before with entry j taken out: from the first
// free entry on (j, when none comes before it), every entry moves one place
// forward and entry 15 becomes free, keeping its square. before and after
// may be one list; otherwise after holds a copy of before.
inline void TakeEntry(const PieceEntry* before, PieceEntry* after, int j) {
  int first = j;
  for (int k = 0; k < j; k++)
    if (before[k].kind == 0) {
      first = k;
      break;
    }
  if (first == j) {  // the usual list, free entries only at its end
    MoveListBytes(reinterpret_cast<unsigned char*>(after + j),
                  reinterpret_cast<const unsigned char*>(before + j + 1), 3 * (15 - j));
    after[15].kind = 0;
    return;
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

// PlayOnCopy for every move, castling, promotion and en passant included.
// Every value is read from the parent, which the caller has not just written,
// and the child is only written.
void PlayAnyOnCopy(const Game* parent, const Move& move, Game* child, Move* history);
// Reports a capture whose piece is not in the taken side's list, and ends the program.
[[noreturn]] void CaptureEntryMissing(int white);

// The entry of the mover's list that holds the moving piece: hint when the
// caller knows it and it holds the piece, else the list's first such entry.
inline int MoverEntry(const PieceEntry* own, PieceCode moving, int ff, int fr, int hint) {
  if (hint >= 0 && own[hint].kind == moving && own[hint].file == ff && own[hint].rank == fr)
    return hint;
  return FindEntry(own, moving, ff, fr);
}

// PlayOnCopy with the mover's entry perhaps known (hint, or -1).
[[gnu::always_inline]] inline void PlayFromEntry(const Game* parent, const Move& move, int hint,
                                                 Game* child, Move* history) {
  int ff = move.from.file, fr = move.from.rank, tf = move.to.file, tr = move.to.rank;
  PieceCode moving = parent->board[ff][fr];
  PieceCode target = parent->board[tf][tr];
  int kind = moving > 0 ? moving : -moving;
  if (IsSpecialMove(kind, target, ff, tf, tr)) {
    PlayAnyOnCopy(parent, move, child, history);
    return;
  }
  int white = parent->sideToMove == 0;
  const PieceEntry* ownBefore = white ? parent->whitePieces : parent->blackPieces;
  int i = MoverEntry(ownBefore, moving, ff, fr, hint);
  if (i < 0) {  // the general path reports it, from a copy when the records are one
    Game before = *parent;
    PlayAnyOnCopy(&before, move, child, history);
    return;
  }
  // Below, every field of the parent is read before the same field of the
  // child is written, so MakeMove may pass one record as both.
  if (child != parent) *child = *parent;
  PieceEntry* own = white ? child->whitePieces : child->blackPieces;
  own[i].file = (uint8_t)tf;
  own[i].rank = (uint8_t)tr;
  int from = SquareOf(ff, fr), to = SquareOf(tf, tr);
  Bitboard path = (Bitboard(1) << from) | (Bitboard(1) << to);
  int mover = moving > 0 ? 0 : 1;
  child->board[ff][fr] = 0;
  child->board[tf][tr] = moving;
  int32_t balance = parent->materialBalance + kBalance.values[moving + KING][to] -
                    kBalance.values[moving + KING][from];
  if (target == 0) {
    child->colourBits[mover] = parent->colourBits[mover] ^ path;
    child->kindBits[kind - 1] = parent->kindBits[kind - 1] ^ path;
  } else {
    Bitboard kept = ~(Bitboard(1) << to);
    int taken = (target > 0 ? target : -target) - 1;
    child->colourBits[mover] = parent->colourBits[mover] ^ path;
    child->colourBits[1 - mover] = parent->colourBits[1 - mover] & kept;
    if (taken == kind - 1) {
      child->kindBits[taken] = (parent->kindBits[taken] & kept) ^ path;
    } else {
      child->kindBits[taken] = parent->kindBits[taken] & kept;
      child->kindBits[kind - 1] = parent->kindBits[kind - 1] ^ path;
    }
    balance -= kBalance.values[target + KING][to];
  }
  child->materialBalance = balance;
  int lost = RightsLost(white, kind, ff, target, tf, tr);
  if (lost) TakeRights(parent, child, lost);
  child->epFile = (int8_t)(kind == PAWN && (tr - fr == 2 || fr - tr == 2) ? tf : -1);
  child->ply = parent->ply + 1;
  // The history has room for every line we play; never write past it.
  if (child->ply > 0 && child->ply < HISTORY_SIZE) history[child->ply] = move;
  child->sideToMove = (int8_t)(white ? 1 : 0);
  // The taken piece leaves its list last: no other value is needed across
  // the list's shift, which keeps the common path's values in registers.
  if (target != 0) {
    const PieceEntry* enemyBefore = white ? parent->blackPieces : parent->whitePieces;
    int j = FindEntry(enemyBefore, target, tf, tr);
    if (j < 0) CaptureEntryMissing(white);
    TakeEntry(enemyBefore, white ? child->blackPieces : child->whitePieces, j);
  }
}

// Copies parent into child and plays move on child; history receives the
// move at the child's ply. An ordinary move (not IsSpecialMoveOn) may be
// played with child and parent one record. A search passes the history of
// its own record, the live game historie.
void PlayOnCopy(const Game* parent, const Move& move, Game* child, Move* history);
// PlayOnCopy for a move of the piece in entry of the mover's list, as the
// move stream names it (MoveStream::piece), which spares the look-up; an
// entry that does not hold the moving piece, or -1, is looked up as ever.
// In line: the search's one copy-make per node.
inline void PlayStreamedOnCopy(const Game* parent, const Move& move, int entry, Game* child,
                               Move* history) {
  PlayFromEntry(parent, move, entry, child, history);
}

#endif
