// frontier - scoring the leaves of the search where they stand: what the
// moves of one position share (LeafContext), the score after one move without
// building the position, and the walks of the nodes whose children are leaves.
#ifndef VELMO_FRONTIER_H
#define VELMO_FRONTIER_H

#include "boardcore.h"
#include "copymake.h"
#include "game.h"
#include "movestream.h"
#include "searchstate.h"

// What scoring the moves of one position can share: the next side's king,
// the squares from which each kind of the mover's pieces would check it, and
// the mover's pieces whose departure uncovers a check.
struct LeafContext {
  int nextKing;
  int moverKing;
  int castlingTerms;  // the evaluation's castling terms, White's view
  int checksKnown;    // the next king is not attacked now, so only the move can check it
  Bitboard checkSquares[6];
  Bitboard discoverers;
  // The leaf total, White's view, of a move that moves no piece, takes no
  // bishop and changes no castling right; the mover's sign turns it into the
  // value seen from the parent.
  int baseTotal;
  int bishopTerms;  // the part of it for the colours that have a bishop
  int moverSign;
  int heldRights;  // castling rights held, in the bits of the rights a move takes away
  // The next side's knights and pawns off its king's lines, with a square to
  // go to now: after a move that gives no check and moves no king, one of
  // them still has it unless the move took it or stepped into its way.
  Bitboard freeKnights;
  Bitboard freePawns;
  // The empty squares a move to which leaves one of them (FreeMoverRemains).
  Bitboard quietKeepsFreeMover;
};
void ReadLeafContext(const Game* parent, LeafContext* context);
// After a move to square that gives no check and moves no king: whether one
// of the next side's free knights and pawns is still there with its square.
inline int FreeMoverRemains(const LeafContext* context, int square) {
  Bitboard taken = Bitboard(1) << square;
  Bitboard blocked = context->moverSign > 0 ? taken << 8 : taken >> 8;
  return ((context->freeKnights & ~taken) | (context->freePawns & ~taken & ~blocked)) != 0;
}
// Only the totals part of the context (castlingTerms to heldRights): enough
// for scores without the legal-move test.
void ReadLeafTotals(const Game* parent, LeafContext* context);
// QuickEvaluate (withMoves 1) or QuickEvaluateM of the position after move,
// as a copy with the move made would give it, recording the move in the
// history as MakeMove does; ordinary moves and captures are scored without
// building the copy. A caller that only needs scores below bound may pass it:
// a score at or above bound may then come back as any value at or above
// bound. context, read from parent, saves work over many moves (nullptr:
// none). history receives the move as PlayOnCopy's does.
int ScoreAfterMove(const Game* parent, const Move& move, int withMoves, int bound,
                   const LeafContext* context, Move* history);

// The walks count their leaves as the search's nodes and record the last
// leaf's move in its history, as the listed loop would have.
// A node one ply above the leaves, searched as AlphaBeta would at depth 1
// with a beta of LOWEST_SEARCHED_BETA or more, without building its move list. Returns 0,
// having done nothing, for the rare position it leaves to AlphaBeta.
int ScoreFrontier(SearchState* search, const Game* game, int beta, int* value);
// A capture-search node whose children are scored where they stand, by
// material and placement only: walks the opened stream as SilentAlphaBeta's
// loop would with a beta of LOWEST_SEARCHED_BETA or more, sets best and the
// node's own score (QuickEvaluateM, which its pass ends with), and returns
// the number of moves walked. The loop's alpha is left alone: what follows
// the walk never reads it.
int ScoreCaptureLeaves(SearchState* search, const Game* game, MoveStream* stream, int beta,
                       int* best, int* standing);

#endif
