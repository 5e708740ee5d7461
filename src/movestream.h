// movestream - the generator's legal moves handed out piece by piece, and
// the any-legal-move tests read from the bitboards alone (movegen owns them;
// the walk itself is movestages.h).
#ifndef VELMO_MOVESTREAM_H
#define VELMO_MOVESTREAM_H

#include "boardcore.h"
#include "game.h"

// What the legality of a candidate depends on, worked out once per position.
struct NodeFacts {
  int side;
  int kingSquare;  // from entry 0 of the mover's list, as the check test reads it
  int otherKing;
  Bitboard occupied;
  Bitboard enemy;
  Bitboard pinned;
  // Squares a piece other than the king may move to: not an own piece, not a
  // king, and when in check a square that ends the check.
  Bitboard targets;
  int inCheck;
};

// The legal moves of a position handed out piece by piece in the generator's
// order, so that a search that cuts off early never lists the rest.
struct MoveStream {
  NodeFacts facts;
  Bitboard mask;     // targets allowed by the list: every square, or enemy pieces only
  int capturesOnly;  // the quiescence list of a side not in check
  int stage;         // how far along the generator's stage order (movestages.h); its length: done
  int entry;         // next piece-list entry of the stage
  int wholeList;     // hand out everything at once
  // The entry of the mover's list whose moves the last NextMoves handed out,
  // or -1 when they may be of several pieces (a whole list).
  int piece;
};
// quiescence 1 gives the capture list of SMoveGen instead of MoveGen's.
void OpenMoveStream(const Game* game, MoveStream* stream, int quiescence);
// Whether the side to move has a legal move other than an en-passant capture,
// read from the bitboards alone: the king's neighbours, then the other pieces
// under the check and pin rules. Sets inCheck as InCheck would.
int AnyLegalMove(const Bitboard colours[2], const Bitboard kinds[6], int side, int kingSquare,
                 int otherKing, int* inCheck);
// For a side not in check: whether a knight or a pawn of it that stands off
// the king's lines, and so cannot be pinned, has a square to go to. own are
// the side's pieces, kinds the pieces of both sides by kind; a yes proves a
// legal move, a no proves nothing.
int UnpinnableMoveExists(Bitboard own, Bitboard occupied, const Bitboard kinds[6], int side,
                         int kingSquare);
// Appends the moves of the next pieces, up to and including the first piece
// that has any, to list from count; returns the new count (count when done).
int NextMoves(const Game* game, MoveStream* stream, Move* list, int count);

#endif
