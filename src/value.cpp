// value - the static evaluation: material with small bonuses by square, the
// centre and the ring around it, and the castling flags.
#include "boardcore.h"
#include "evalweights.h"
#include "game.h"
#include "movestream.h"

// Value of one piece-list entry; bishops counts the bishops of its colour met so far.
static inline int EntryValue(const PieceEntry& entry, int* bishops) {
  int value = PieceMaterial(entry.kind, entry.file, entry.rank, *bishops);
  if (entry.kind == BISHOP || entry.kind == -BISHOP) ++*bishops;
  return value;
}

int EvaluateM(const Game* game) {
  int total = CastlingTerms(game);
  for (int file = 2; file <= 5; file++) {
    for (int rank = 2; rank <= 5; rank++) {
      PieceCode code = game->board[file][rank];
      if (code > 0) total += weights::kSquare[file][rank];
      else if (code < 0) total -= weights::kSquare[file][rank];
    }
  }
  int whiteBishops = 0, blackBishops = 0;
  for (int i = 1; i < 16; i++) {
    total += EntryValue(game->whitePieces[i], &whiteBishops);
    total -= EntryValue(game->blackPieces[i], &blackBishops);
  }
  return game->sideToMove == 0 ? total : -total;
}

int QuickEvaluateM(const Game* game) {
  // The balance counts every bishop as a further one; the first of each colour is worth less.
  Bitboard bishops = game->kindBits[BISHOP - 1];
  int total =
      game->materialBalance + CastlingTerms(game) +
      BishopTerms((bishops & game->colourBits[0]) != 0, (bishops & game->colourBits[1]) != 0);
  return game->sideToMove == 0 ? total : -total;
}

int QuickEvaluate(const Game* game) {
  int side = game->sideToMove;
  const PieceEntry* kings[2] = {&game->whitePieces[0], &game->blackPieces[0]};
  int king = SquareOf(kings[side]->file, kings[side]->rank);
  int other = SquareOf(kings[1 - side]->file, kings[1 - side]->rank);
  // Most positions prove a legal move at once: not in check, with a piece
  // that no pin can hold.
  if (!KingSquareAttacked(game->colourBits, game->kindBits, side, king,
                          game->colourBits[0] | game->colourBits[1], 0, other) &&
      UnpinnableMoveExists(game->colourBits[side], game->colourBits[0] | game->colourBits[1],
                           game->kindBits, side, king))
    return QuickEvaluateM(game);
  int inCheck;
  if (AnyLegalMove(game->colourBits, game->kindBits, side, king, other, &inCheck))
    return QuickEvaluateM(game);
  if (game->epFile >= 0) {  // an en-passant capture may be the one move left
    Move list[MOVE_LIST_SIZE];
    if (MoveGen(game, list, 1)) return QuickEvaluateM(game);
  }
  return inCheck ? -MATE_SCORE : 0;
}

int Evaluate(const Game* game) {
  Move list[MOVE_LIST_SIZE];
  if (MoveGen(game, list, 1)) return EvaluateM(game);
  return InCheck(game->sideToMove, game) ? -MATE_SCORE : 0;
}
