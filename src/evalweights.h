// evalweights - every weight of the static evaluation, in one place, and the
// terms derived from them at compile time: the plain evaluation, the balance
// kept beside the board and the leaf scorer all read their numbers from here,
// so changing a weight is one edit that every evaluation path follows.
#ifndef VELMO_EVALWEIGHTS_H
#define VELMO_EVALWEIGHTS_H

#include "game.h"

namespace weights {

// Each piece on a square counts for its side: 2 in the centre (d4, e4, d5,
// e5), 1 on the ring around it. Indexed [file][rank].
constexpr int kSquare[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},  // a
    {0, 0, 0, 0, 0, 0, 0, 0},  // b
    {0, 0, 1, 1, 1, 1, 0, 0},  // c
    {0, 0, 1, 2, 2, 1, 0, 0},  // d
    {0, 0, 1, 2, 2, 1, 0, 0},  // e
    {0, 0, 1, 1, 1, 1, 0, 0},  // f
    {0, 0, 0, 0, 0, 0, 0, 0},  // g
    {0, 0, 0, 0, 0, 0, 0, 0},  // h
};

// A pawn by its file, not its rank; the files with a bonus differ for the
// two colours.
constexpr int kWhitePawnByFile[8] = {10, 10, 10, 10, 10, 11, 12, 12};
constexpr int kBlackPawnByFile[8] = {12, 12, 11, 10, 10, 10, 10, 10};

constexpr int kKnightOnEdge = 30;
constexpr int kKnightInside = 31;  // files b to g and ranks 2 to 7

// A side's first bishop in list order counts as a knight on the edge; every
// further one counts one more, so two bishops together are worth a little
// more than two single minor pieces (the pair sweeps both colours of square).
constexpr int kFirstBishop = 30;
constexpr int kFurtherBishop = 31;

constexpr int kRook = 50;
constexpr int kQueen = 90;

constexpr int kShortCastleRight = 2;  // a king-side right still held
constexpr int kLongCastleRight = 1;   // a queen-side right still held
constexpr int kCastled = 1;           // the side has castled

}  // namespace weights

// ---------------------------------------------------------------- derived terms

// The material of a piece of code on (file, rank), positive for either
// colour; bishopsBefore counts the side's bishops met before it in list order.
constexpr int PieceMaterial(PieceCode code, int file, int rank, int bishopsBefore) {
  switch (code > 0 ? code : -code) {
    case PAWN: return code > 0 ? weights::kWhitePawnByFile[file] : weights::kBlackPawnByFile[file];
    case KNIGHT:
      return file >= 1 && file <= 6 && rank >= 1 && rank <= 6 ? weights::kKnightInside
                                                              : weights::kKnightOnEdge;
    case BISHOP: return bishopsBefore == 0 ? weights::kFirstBishop : weights::kFurtherBishop;
    case ROOK: return weights::kRook;
    case QUEEN: return weights::kQueen;
    default: return 0;
  }
}

// What the kept balance counts for one piece of code on (file, rank): its
// material with every bishop a further one, plus its square; White positive.
// The first-bishop difference is made up from the bishops on the board
// (BishopTerms), since the balance cannot know a piece's place in the list.
constexpr int KeptTerms(PieceCode code, int file, int rank) {
  if (code == 0) return 0;
  int value = weights::kSquare[file][rank] + PieceMaterial(code, file, rank, 1);
  return code > 0 ? value : -value;
}

// What turns the kept balance's bishops into the evaluation's: each colour
// with a bishop has its first one counted too high. White's view.
constexpr int BishopTerms(bool whiteHasBishop, bool blackHasBishop) {
  constexpr int step = weights::kFurtherBishop - weights::kFirstBishop;
  return -step * whiteHasBishop + step * blackHasBishop;
}

// The castling terms, White's view.
constexpr int CastlingTerms(int whiteShort, int whiteLong, int whiteCastled, int blackShort,
                            int blackLong, int blackCastled) {
  return weights::kShortCastleRight * (whiteShort - blackShort) +
         weights::kLongCastleRight * (whiteLong - blackLong) +
         weights::kCastled * (whiteCastled - blackCastled);
}

inline int CastlingTerms(const Game* game) {
  return CastlingTerms(game->whiteShortCastle, game->whiteLongCastle, game->whiteCastled,
                       game->blackShortCastle, game->blackLongCastle, game->blackCastled);
}

// How the castling terms, White's view, change when held rights go, given
// as bits: 1 White's short, 2 White's long, 4 Black's short, 8 Black's long.
constexpr int CastlingLoss(int lost) {
  return -CastlingTerms(lost & 1, (lost >> 1) & 1, 0, (lost >> 2) & 1, (lost >> 3) & 1, 0);
}

struct CastlingLossTable {
  int8_t byLost[16];
};
constexpr CastlingLossTable BuildCastlingLoss() {
  CastlingLossTable t{};
  for (int lost = 0; lost < 16; lost++) t.byLost[lost] = (int8_t)CastlingLoss(lost);
  return t;
}
constexpr CastlingLossTable kCastlingLoss = BuildCastlingLoss();

#endif
