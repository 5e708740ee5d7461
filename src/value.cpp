// value - the static evaluation: material with small bonuses by square, the
// centre and the ring around it, and the castling flags.
#include "game.h"

// Weight of each square for the side whose piece stands on it: 2 in the
// centre, 1 on the ring around it. Indexed [file][rank].
static const int kSquareWeight[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},  // a
    {0, 0, 0, 0, 0, 0, 0, 0},  // b
    {0, 0, 1, 1, 1, 1, 0, 0},  // c
    {0, 0, 1, 2, 2, 1, 0, 0},  // d
    {0, 0, 1, 2, 2, 1, 0, 0},  // e
    {0, 0, 1, 1, 1, 1, 0, 0},  // f
    {0, 0, 0, 0, 0, 0, 0, 0},  // g
    {0, 0, 0, 0, 0, 0, 0, 0},  // h
};

static const int kWhitePawnByFile[8] = {10, 10, 10, 10, 10, 11, 12, 12};
static const int kBlackPawnByFile[8] = {12, 12, 11, 10, 10, 10, 10, 10};

// Value of one piece-list entry; bishops counts the bishops of its colour met so far.
static inline int EntryValue(const PieceEntry& entry, int* bishops) {
  switch (entry.kind > 0 ? entry.kind : -entry.kind) {
    case PAWN: return entry.kind > 0 ? kWhitePawnByFile[entry.file] : kBlackPawnByFile[entry.file];
    case KNIGHT:
      return entry.file >= 1 && entry.file <= 6 && entry.rank >= 1 && entry.rank <= 6 ? 31 : 30;
    case BISHOP: return (*bishops)++ == 0 ? 30 : 31;
    case ROOK: return 50;
    case QUEEN: return 90;
    default: return 0;
  }
}

// The castling terms: a held king-side right 2, a queen-side right 1, having castled 1.
static inline int CastlingTerms(const Game* game) {
  return 2 * (game->whiteShortCastle - game->blackShortCastle) +
         (game->whiteLongCastle - game->blackLongCastle) +
         (game->whiteCastled - game->blackCastled);
}

int EvaluateM(const Game* game) {
  int total = CastlingTerms(game);
  for (int file = 2; file <= 5; file++) {
    for (int rank = 2; rank <= 5; rank++) {
      PieceCode code = game->board[file][rank];
      if (code > 0) total += kSquareWeight[file][rank];
      else if (code < 0) total -= kSquareWeight[file][rank];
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
  // The balance counts every bishop at 31; the first of each colour is worth 30.
  Bitboard bishops = game->kindBits[BISHOP - 1];
  int total = game->materialBalance + CastlingTerms(game) - ((bishops & game->colourBits[0]) != 0) +
              ((bishops & game->colourBits[1]) != 0);
  return game->sideToMove == 0 ? total : -total;
}

int QuickEvaluate(const Game* game) {
  int side = game->sideToMove;
  const PieceEntry* kings[2] = {&game->whitePieces[0], &game->blackPieces[0]};
  int king = SquareOf(kings[side]->file, kings[side]->rank);
  int other = SquareOf(kings[1 - side]->file, kings[1 - side]->rank);
  // Most positions prove a legal move at once: not in check, with a piece
  // that no pin can hold.
  if (!KingAttackedOn(game->colourBits, game->kindBits, side, king, other) &&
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
