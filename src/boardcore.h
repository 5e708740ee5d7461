// boardcore - the fast core beneath the rules: the bitboards and material
// balance kept beside the board, the attack tables and line lookups, the one
// attack test (AttackersTo) and the one reading of checkers and pins
// (ReadKingLines), and the move shapes the fast paths tell apart.
#ifndef VELMO_BOARDCORE_H
#define VELMO_BOARDCORE_H

#include "game.h"

constexpr int SquareOf(int file, int rank) {
  return rank * 8 + file;
}
// The number of squares in a set, by halves, nibbles and bytes: without a
// population-count instruction in the target, the compiler's builtin calls
// out of line.
constexpr int CountSquares(Bitboard b) {
  b -= (b >> 1) & 0x5555555555555555ULL;
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return (int)((b * 0x0101010101010101ULL) >> 56);
}
struct AttackTables {
  Bitboard knight[64];
  Bitboard king[64];
  Bitboard pawnAttackers[2][64];  // squares from which a White, a Black pawn attacks a square
  Bitboard ray[8][64];            // north, east, north-east, north-west, then the four opposites
  Bitboard straightLines[64];     // the four straight rays from a square on an empty board
  Bitboard diagonalLines[64];     // the four diagonal rays
  Bitboard between[64][64];       // squares strictly between two squares on one line, else 0
  Bitboard line[64][64];          // the whole line through two squares on one line, else 0
};
extern const AttackTables kAttack;

// Whole lines at once: a rank or a diagonal holds at most one square of each
// file, so one multiplication gathers its six inner squares' occupancy into
// an index, and a table by file answers for every rank. A file is shifted
// onto the a-file and gathered the same way along a diagonal.
struct LineTables {
  Bitboard rank[64];          // the rank through a square, the square left out
  Bitboard diagonal[64];      // towards h8 and a1
  Bitboard antiDiagonal[64];  // towards a8 and h1
  Bitboard byFile[8][64];     // [file][inner occupancy]: what a slider there sees along its
                              // line, as files, repeated on every rank
  Bitboard aFile[8][64];      // [rank][inner occupancy]: what a slider on the a-file sees along it
};
extern const LineTables kLines;
constexpr Bitboard kFileA = 0x0101010101010101ULL;
// The occupancy of files b to g of a line holding one square per file.
constexpr int InnerFiles(Bitboard lineOccupancy) {
  return (int)((lineOccupancy * 0x0202020202020202ULL) >> 58);
}
// The occupancy of ranks 2 to 7 of the a-file.
constexpr int InnerRanks(Bitboard aFileOccupancy) {
  return (int)((aFileOccupancy * 0x0080402010080400ULL) >> 58);
}
inline Bitboard AlongLine(Bitboard line, int square, Bitboard occupied) {
  return line & kLines.byFile[square & 7][InnerFiles(line & occupied)];
}
inline Bitboard AlongFile(int square, Bitboard occupied) {
  int file = square & 7;
  return kLines.aFile[square >> 3][InnerRanks(kFileA & (occupied >> file))] << file;
}
inline Bitboard RookAttacks(int square, Bitboard occupied) {
  return AlongLine(kLines.rank[square], square, occupied) | AlongFile(square, occupied);
}
inline Bitboard BishopAttacks(int square, Bitboard occupied) {
  return AlongLine(kLines.diagonal[square], square, occupied) |
         AlongLine(kLines.antiDiagonal[square], square, occupied);
}

// Recomputes everything boardcore keeps beside the board from the board and
// the piece lists; set-up calls it once the position stands.
void SyncBoardCore(Game* game);
// Material and square value of one piece of code standing on (file, rank),
// with a bishop counted as a further one, plus its square weight; White positive.
int PieceBalance(PieceCode code, int file, int rank);
// PieceBalance by [code + KING][square], for the codes of real pieces.
struct BalanceTable {
  int16_t values[13][64];
};
extern const BalanceTable kBalance;

// Takes the piece of code off square in the bitboards, if there is one.
inline void LiftBits(Bitboard colours[2], Bitboard kinds[6], int square, PieceCode code) {
  if (code == 0) return;
  Bitboard keep = ~(Bitboard(1) << square);
  colours[code > 0 ? 0 : 1] &= keep;
  int kind = code > 0 ? code : -code;
  if (kind <= KING) kinds[kind - 1] &= keep;
}

// Puts a piece of code on square in the bitboards, if there is one.
inline void DropBits(Bitboard colours[2], Bitboard kinds[6], int square, PieceCode code) {
  if (code == 0) return;
  Bitboard bit = Bitboard(1) << square;
  colours[code > 0 ? 0 : 1] |= bit;
  int kind = code > 0 ? code : -code;
  if (kind <= KING) kinds[kind - 1] |= bit;
}

// Puts a piece on an empty square, keeping the board, the bitboards and the
// material balance together (the piece lists are the caller's).
inline void PlaceCode(Game* game, int file, int rank, PieceCode code) {
  game->board[file][rank] = code;
  if (code == 0) return;
  int square = SquareOf(file, rank);
  DropBits(game->colourBits, game->kindBits, square, code);
  game->materialBalance += code >= -KING && code <= KING ? kBalance.values[code + KING][square]
                                                         : PieceBalance(code, file, rank);
}

// Empties a square, keeping the board, the bitboards and the balance together.
inline void ClearCode(Game* game, int file, int rank) {
  PieceCode code = game->board[file][rank];
  if (code == 0) return;
  game->board[file][rank] = 0;
  int square = SquareOf(file, rank);
  LiftBits(game->colourBits, game->kindBits, square, code);
  game->materialBalance -= code >= -KING && code <= KING ? kBalance.values[code + KING][square]
                                                         : PieceBalance(code, file, rank);
}
// Whether kings on these two squares stand side by side (or on one square):
// two kings attack each other.
inline int KingsTouch(int a, int b) {
  return a == b || ((kAttack.king[a] >> b) & 1);
}

// The pieces of colour by, kings aside, that attack square, with occupied the
// squares that block lines. The engine's one attack test: check, castling,
// king steps, the legality of moves and the leaf scorer all ask it.
inline Bitboard AttackersTo(const Bitboard colours[2], const Bitboard kinds[6], int by, int square,
                            Bitboard occupied) {
  Bitboard theirs = colours[by];
  Bitboard queens = kinds[QUEEN - 1];
  Bitboard straight = (kinds[ROOK - 1] | queens) & theirs & kAttack.straightLines[square];
  Bitboard diagonal = (kinds[BISHOP - 1] | queens) & theirs & kAttack.diagonalLines[square];
  Bitboard attackers = (kAttack.knight[square] & kinds[KNIGHT - 1] & theirs) |
                       (kAttack.pawnAttackers[by][square] & kinds[PAWN - 1] & theirs);
  if (straight) attackers |= RookAttacks(square, occupied) & straight;
  if (diagonal) attackers |= BishopAttacks(square, occupied) & diagonal;
  return attackers;
}

// Whether the king of side standing on square would be attacked, with
// occupied the squares that block lines and captured the squares whose
// pieces no longer attack (a piece just taken there); otherKing is the
// square of the other king.
inline int KingSquareAttacked(const Bitboard colours[2], const Bitboard kinds[6], int side,
                              int square, Bitboard occupied, Bitboard captured, int otherKing) {
  return (AttackersTo(colours, kinds, 1 - side, square, occupied) & ~captured) != 0 ||
         KingsTouch(square, otherKing);
}

// What the lines of a king say: the enemy pieces that check it (kings
// aside), and the blockers, pieces of either colour standing alone between
// it and an enemy slider. The king's own blockers are pinned; the enemy's
// uncover a check when they leave the line.
struct KingLines {
  Bitboard checkers;
  Bitboard blockers;
};
inline KingLines ReadKingLines(const Bitboard colours[2], const Bitboard kinds[6], int side,
                               int kingSquare) {
  Bitboard enemy = colours[1 - side];
  Bitboard occupied = colours[0] | colours[1];
  Bitboard queens = kinds[QUEEN - 1];
  KingLines lines;
  lines.checkers = (kAttack.knight[kingSquare] & kinds[KNIGHT - 1] & enemy) |
                   (kAttack.pawnAttackers[1 - side][kingSquare] & kinds[PAWN - 1] & enemy);
  lines.blockers = 0;
  // Enemy sliders on the king's lines: with nothing between they check, with
  // one piece between it blocks.
  Bitboard snipers = (kAttack.straightLines[kingSquare] & (kinds[ROOK - 1] | queens) & enemy) |
                     (kAttack.diagonalLines[kingSquare] & (kinds[BISHOP - 1] | queens) & enemy);
  while (snipers) {
    int sniper = __builtin_ctzll(snipers);
    snipers &= snipers - 1;
    Bitboard between = kAttack.between[kingSquare][sniper] & occupied;
    if (!between) lines.checkers |= Bitboard(1) << sniper;
    else if (!(between & (between - 1))) lines.blockers |= between;
  }
  return lines;
}

// Where a piece other than the king may end its move against the checks of
// checkers: anywhere without one, on the checker or between it and the king
// against one, nowhere against two.
inline Bitboard EvasionSquares(Bitboard checkers, int kingSquare) {
  if (!checkers) return ~Bitboard(0);
  if (checkers & (checkers - 1)) return 0;
  return checkers | kAttack.between[kingSquare][__builtin_ctzll(checkers)];
}

// Whether the king of side may step from one square to a neighbouring one
// free of its own pieces and kings, occupied being the squares before the step.
inline int KingStepIsSafe(const Bitboard colours[2], const Bitboard kinds[6], int side, int from,
                          int to, Bitboard occupied, int otherKing) {
  Bitboard reached = Bitboard(1) << to;
  Bitboard after = (occupied & ~(Bitboard(1) << from)) | reached;
  return !KingSquareAttacked(colours, kinds, side, to, after, reached, otherKing);
}

// The pieces of a side that stand off its king's lines, and so can never be
// pinned, and have a square to go to: knights with a square free of own
// pieces and kings, pawns with the square ahead empty. own are the side's
// pieces, kinds those of both sides by kind.
inline Bitboard OffKingLines(int kingSquare) {
  return ~(kAttack.straightLines[kingSquare] | kAttack.diagonalLines[kingSquare]);
}
inline Bitboard FreeKnights(Bitboard own, const Bitboard kinds[6], int kingSquare) {
  Bitboard open = ~own & ~kinds[KING - 1];
  Bitboard knights = kinds[KNIGHT - 1] & own & OffKingLines(kingSquare);
  Bitboard free = 0;
  while (knights) {
    int square = __builtin_ctzll(knights);
    knights &= knights - 1;
    if (kAttack.knight[square] & open) free |= Bitboard(1) << square;
  }
  return free;
}
inline Bitboard FreePawns(Bitboard own, Bitboard occupied, const Bitboard kinds[6], int side,
                          int kingSquare) {
  Bitboard pawns = kinds[PAWN - 1] & own & OffKingLines(kingSquare);
  Bitboard empty = ~occupied;
  return side == 0 ? pawns & (empty >> 8) : pawns & (empty << 8);
}

// ---------------------------------------------------------------- move shapes

// Castling rights that a move takes away, as bits: 1 White's short, 2 White's
// long, 4 Black's short, 8 Black's long; by the mover's king or rook, or by a
// capture on a corner square.
inline int RightsLost(int white, int kind, int ff, PieceCode target, int tf, int tr) {
  int lost = 0;
  if (kind == KING) lost = white ? 3 : 12;
  else if (kind == ROOK) lost = (ff == 7 ? 1 : ff == 0 ? 2 : 0) << (white ? 0 : 2);
  if (target != 0 && (tr == 0 || tr == 7))
    lost |= (tf == 7 ? 1 : tf == 0 ? 2 : 0) << (tr == 0 ? 0 : 2);
  return lost;
}

// Writes into child the castling rights of parent less those lost (the bits
// of RightsLost).
inline void TakeRights(const Game* parent, Game* child, int lost) {
  child->whiteShortCastle = lost & 1 ? 0 : parent->whiteShortCastle;
  child->whiteLongCastle = lost & 2 ? 0 : parent->whiteLongCastle;
  child->blackShortCastle = lost & 4 ? 0 : parent->blackShortCastle;
  child->blackLongCastle = lost & 8 ? 0 : parent->blackLongCastle;
}

// Castling, promotion, en passant and codes outside the piece range.
inline int IsSpecialMove(int kind, PieceCode target, int ff, int tf, int tr) {
  return kind < PAWN || kind > KING || target > KING || target < -KING ||
         (kind == KING && (tf - ff == 2 || ff - tf == 2)) ||
         (kind == PAWN && (tr == 0 || tr == 7 || (ff != tf && target == 0)));
}

#endif
