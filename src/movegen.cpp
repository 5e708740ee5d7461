// movegen - the legal moves of the side to move in the engine's fixed order,
// and the capture list of the quiescence search. Candidates come from the
// shapes of the pieces' moves, in the same order as ever; which of them are
// legal is read from the check and pin facts of the position, worked out once
// per list, and only castling and en passant go through the full legality test.
#include <cstdio>

#include "game.h"

namespace {

// What the legality of a candidate depends on, worked out once per position.
struct NodeFacts {
  int side;
  int kingSquare;  // from entry 0 of the mover's list, as the check test reads it
  int otherKing;
  Bitboard occupied;
  Bitboard enemy;
  Bitboard pinned;
  // Target squares a move of a piece other than the king may reach: not an
  // own piece, not a king, and when in check a square that ends the check.
  Bitboard targets;
  int inCheck;
};

inline Bitboard Bit(int square) {
  return Bitboard(1) << square;
}

// The pieces that attack square for the side opposite to side, or the
// king's neighbour: the enemy king counts as a checker no move can remove.
Bitboard Checkers(const Game* game, int side, int square, Bitboard occupied, int otherKing,
                  int* kingsTouch) {
  Bitboard enemy = game->colourBits[1 - side];
  Bitboard straight = (game->kindBits[ROOK - 1] | game->kindBits[QUEEN - 1]) & enemy;
  Bitboard diagonal = (game->kindBits[BISHOP - 1] | game->kindBits[QUEEN - 1]) & enemy;
  Bitboard checkers = (kAttack.knight[square] & game->kindBits[KNIGHT - 1] & enemy) |
                      (kAttack.pawnAttackers[1 - side][square] & game->kindBits[PAWN - 1] & enemy);
  if (straight) checkers |= RookAttacks(square, occupied) & straight;
  if (diagonal) checkers |= BishopAttacks(square, occupied) & diagonal;
  *kingsTouch = square == otherKing || ((kAttack.king[square] >> otherKing) & 1);
  return checkers;
}

// Own pieces that stand alone between the king and an enemy slider on its line.
Bitboard Pinned(const Game* game, int side, int king, Bitboard occupied) {
  Bitboard enemy = game->colourBits[1 - side];
  Bitboard snipers =
      (RookAttacks(king, 0) & (game->kindBits[ROOK - 1] | game->kindBits[QUEEN - 1]) & enemy) |
      (BishopAttacks(king, 0) & (game->kindBits[BISHOP - 1] | game->kindBits[QUEEN - 1]) & enemy);
  Bitboard pinned = 0;
  while (snipers) {
    int sniper = __builtin_ctzll(snipers);
    snipers &= snipers - 1;
    Bitboard between = kAttack.between[king][sniper] & occupied;
    if (between && !(between & (between - 1))) pinned |= between & game->colourBits[side];
  }
  return pinned;
}

void ReadFacts(const Game* game, NodeFacts* facts) {
  int side = game->sideToMove;
  const PieceEntry& king = side == 0 ? game->whitePieces[0] : game->blackPieces[0];
  const PieceEntry& other = side == 0 ? game->blackPieces[0] : game->whitePieces[0];
  facts->side = side;
  facts->kingSquare = SquareOf(king.file, king.rank);
  facts->otherKing = SquareOf(other.file, other.rank);
  facts->occupied = game->colourBits[0] | game->colourBits[1];
  facts->enemy = game->colourBits[1 - side];
  int kingsTouch;
  Bitboard checkers =
      Checkers(game, side, facts->kingSquare, facts->occupied, facts->otherKing, &kingsTouch);
  facts->inCheck = checkers != 0 || kingsTouch;
  facts->pinned = Pinned(game, side, facts->kingSquare, facts->occupied);
  Bitboard ends = ~Bitboard(0);
  if (kingsTouch || (checkers & (checkers - 1))) ends = 0;  // only the king can move
  else if (checkers)
    ends = checkers | kAttack.between[facts->kingSquare][__builtin_ctzll(checkers)];
  facts->targets = ~game->colourBits[side] & ~game->kindBits[KING - 1] & ends;
}

// The list being filled: its moves, their count, and whether only the first is wanted.
struct Output {
  Move* list;
  int count;
  int firstOnly;
};

// Stores a legal move; returns 1 when the caller should stop (first-only mode).
inline int Store(Output* out, int ff, int fr, int tf, int tr, int promotion) {
  if (out->count >= MOVE_LIST_SIZE) return 0;
  out->list[out->count++] = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr},
                             (uint8_t)promotion};
  return out->firstOnly;
}

// A candidate tried by the full legality test: castling, en passant, and
// pieces whose list entry does not match the board.
inline int TryFully(const Game* game, const NodeFacts& facts, Output* out, int ff, int fr, int tf,
                    int tr, int promotion) {
  if (!OnBoard(tf, tr)) return 0;
  Move move = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)promotion};
  if (!IsLegalMove(&move, game, facts.inCheck)) return 0;
  return Store(out, ff, fr, tf, tr, promotion);
}

// Where the piece on square may go without exposing its king.
inline Bitboard PieceTargets(const NodeFacts& facts, int square) {
  if (facts.pinned & Bit(square)) return facts.targets & kAttack.line[facts.kingSquare][square];
  return facts.targets;
}

// Ray directions in the generators' order: file +1, file -1, rank -1,
// rank +1; then towards h8, a8, h1, a1.
const int kStraightRays[4] = {1, 5, 4, 0};
const int kDiagonalRays[4] = {2, 3, 7, 6};
const int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};
const int kDiagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Walks the four rays from every piece of the given kind, in piece-list
// order, nearest square first; a ray ends at the first piece. mask limits the
// targets (the capture list keeps only enemy pieces).
int SlidingMoves(const Game* game, const NodeFacts& facts, Output* out, int kind,
                 const int rays[4], const int steps[4][2], Bitboard mask) {
  const PieceEntry* pieces = facts.side == 0 ? game->whitePieces : game->blackPieces;
  for (int i = 1; i < 16; i++) {
    if (pieces[i].kind != kind) continue;
    int ff = pieces[i].file, fr = pieces[i].rank;
    if (game->board[ff][fr] != kind) {  // a list that disagrees with the board
      for (int d = 0; d < 4; d++)
        for (int tf = ff + steps[d][0], tr = fr + steps[d][1]; OnBoard(tf, tr);
             tf += steps[d][0], tr += steps[d][1]) {
          if ((mask & Bit(SquareOf(tf, tr))) && TryFully(game, facts, out, ff, fr, tf, tr, 0))
            return 1;
          if (game->board[tf][tr] != 0) break;
        }
      continue;
    }
    int from = SquareOf(ff, fr);
    Bitboard allowed = PieceTargets(facts, from) & mask;
    for (int d = 0; d < 4; d++) {
      int ray = rays[d];
      Bitboard reached = RayAttacks(ray, from, facts.occupied) & allowed;
      while (reached) {
        int to = ray < 4 ? __builtin_ctzll(reached) : 63 - __builtin_clzll(reached);
        reached ^= Bit(to);
        if (Store(out, ff, fr, to & 7, to >> 3, 0)) return 1;
      }
    }
  }
  return 0;
}

// One pawn's four candidates in their order: step, double step, capture
// towards the h-file, capture towards the a-file.
int PawnMoves(const Game* game, const NodeFacts& facts, Output* out, int ff, int fr,
              Bitboard allowed, int capturesOnly) {
  int forward = facts.side == 0 ? 1 : -1;
  int lastRank = facts.side == 0 ? 7 : 0;
  int r1 = fr + forward;
  int promotion = r1 == lastRank ? QUEEN : 0;
  const int targets[4][3] = {{ff, r1, promotion},
                             {ff, fr + 2 * forward, 0},
                             {ff + 1, r1, promotion},
                             {ff - 1, r1, promotion}};
  for (int c = capturesOnly ? 2 : 0; c < 4; c++) {
    int tf = targets[c][0], tr = targets[c][1];
    if (!OnBoard(tf, tr)) continue;
    Move move = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)targets[c][2]};
    if (!PawnCanMove(&move, game)) continue;
    if (c >= 2 && game->board[tf][tr] == 0) {  // en passant: the full test
      if (!capturesOnly && TryFully(game, facts, out, ff, fr, tf, tr, targets[c][2])) return 1;
      continue;
    }
    if (!(allowed & Bit(SquareOf(tf, tr)))) continue;
    if (tr == lastRank && targets[c][2] == 0) continue;  // a promotion must name its piece
    if (Store(out, ff, fr, tf, tr, targets[c][2])) return 1;
  }
  return 0;
}

const int kKnightJumps[8][2] = {{2, -1}, {2, 1}, {-2, -1}, {-2, 1},
                                {1, -2}, {1, 2}, {-1, 2},  {-1, -2}};

int KnightMoves(Output* out, int ff, int fr, Bitboard allowed) {
  for (const auto& j : kKnightJumps) {
    int tf = ff + j[0], tr = fr + j[1];
    if (OnBoard(tf, tr) && (allowed & Bit(SquareOf(tf, tr))) && Store(out, ff, fr, tf, tr, 0))
      return 1;
  }
  return 0;
}

const int kKingSteps[8][2] = {{1, 0},   {1, -1}, {1, 1},  {0, -1},
                              {0, 1},   {-1, -1}, {-1, 0}, {-1, 1}};

// Castling first (through the full test, and only while the right is held),
// then the eight steps onto squares the enemy does not attack.
int KingMoves(const Game* game, const NodeFacts& facts, Output* out, Bitboard mask,
              int capturesOnly) {
  const PieceEntry& king = facts.side == 0 ? game->whitePieces[0] : game->blackPieces[0];
  int f = king.file, r = king.rank;
  if (game->board[f][r] != king.kind) {  // a list that disagrees with the board
    static const int kAll[10][2] = {{2, 0},  {-2, 0}, {1, 0},   {1, -1}, {1, 1},
                                    {0, -1}, {0, 1},  {-1, -1}, {-1, 0}, {-1, 1}};
    for (const auto& s : kAll) {
      int tf = f + s[0], tr = r + s[1];
      if (capturesOnly && !(OnBoard(tf, tr) && (mask & Bit(SquareOf(tf, tr))))) continue;
      if (TryFully(game, facts, out, f, r, tf, tr, 0)) return 1;
    }
    return 0;
  }
  if (!capturesOnly) {
    int shortRight = facts.side == 0 ? game->whiteShortCastle : game->blackShortCastle;
    int longRight = facts.side == 0 ? game->whiteLongCastle : game->blackLongCastle;
    if (shortRight && TryFully(game, facts, out, f, r, f + 2, r, 0)) return 1;
    if (longRight && TryFully(game, facts, out, f, r, f - 2, r, 0)) return 1;
  }
  int from = facts.kingSquare;
  Bitboard allowed = ~game->colourBits[facts.side] & ~game->kindBits[KING - 1] & mask;
  for (const auto& s : kKingSteps) {
    int tf = f + s[0], tr = r + s[1];
    if (!OnBoard(tf, tr)) continue;
    int to = SquareOf(tf, tr);
    if (!(allowed & Bit(to))) continue;
    Bitboard occupied = (facts.occupied & ~Bit(from)) | Bit(to);
    if (SquareAttacked(game, facts.side, to, occupied, Bit(to), facts.otherKing)) continue;
    if (Store(out, f, r, tf, tr, 0)) return 1;
  }
  return 0;
}

// The whole list, or with capturesOnly only the moves that take a piece
// other than a king, in the same relative order.
int GenerateMoves(const Game* game, const NodeFacts& facts, Move* list, int firstOnly,
                  int capturesOnly) {
  Output out = {list, 0, firstOnly};
  int sign = facts.side == 0 ? 1 : -1;
  const PieceEntry* pieces = sign > 0 ? game->whitePieces : game->blackPieces;
  Bitboard mask = capturesOnly ? facts.enemy & ~game->kindBits[KING - 1] : ~Bitboard(0);

  if (SlidingMoves(game, facts, &out, sign * QUEEN, kStraightRays, kStraight, mask) ||
      SlidingMoves(game, facts, &out, sign * QUEEN, kDiagonalRays, kDiagonal, mask) ||
      SlidingMoves(game, facts, &out, sign * ROOK, kStraightRays, kStraight, mask) ||
      SlidingMoves(game, facts, &out, sign * BISHOP, kDiagonalRays, kDiagonal, mask))
    return 1;

  for (int i = 1; i < 16 && pieces[i].kind != 0; i++) {
    int f = pieces[i].file, r = pieces[i].rank;
    PieceCode kind = pieces[i].kind;
    if (kind != sign * PAWN && kind != sign * KNIGHT) continue;
    int stop;
    if (game->board[f][r] != kind) {  // a list that disagrees with the board
      stop = 0;
      if (kind == sign * PAWN) {
        int r1 = r + sign, promotion = r1 == (sign > 0 ? 7 : 0) ? QUEEN : 0;
        const int c[4][3] = {{f, r1, promotion}, {f, r + 2 * sign, 0}, {f + 1, r1, promotion},
                             {f - 1, r1, promotion}};
        for (int k = capturesOnly ? 2 : 0; k < 4 && !stop; k++)
          if (!capturesOnly || (OnBoard(c[k][0], c[k][1]) && (mask & Bit(SquareOf(c[k][0], c[k][1])))))
            stop = TryFully(game, facts, &out, f, r, c[k][0], c[k][1], c[k][2]);
      } else {
        for (int k = 0; k < 8 && !stop; k++) {
          int tf = f + kKnightJumps[k][0], tr = r + kKnightJumps[k][1];
          if (!capturesOnly || (OnBoard(tf, tr) && (mask & Bit(SquareOf(tf, tr)))))
            stop = TryFully(game, facts, &out, f, r, tf, tr, 0);
        }
      }
    } else {
      Bitboard allowed = PieceTargets(facts, SquareOf(f, r)) & mask;
      stop = kind == sign * PAWN ? PawnMoves(game, facts, &out, f, r, allowed, capturesOnly)
                                 : KnightMoves(&out, f, r, allowed);
    }
    if (stop) return 1;
  }

  if (pieces[0].kind != KING && pieces[0].kind != -KING) {
    printf("# DEBUG: Nulta figura != KRAL ??? BUG!\n");
    PrintPieces(*game);
    return out.count;
  }
  if (KingMoves(game, facts, &out, mask, capturesOnly)) return 1;
  return out.count;
}

}  // namespace

// The family generators on their own, as the console and the tests use them.
static void FamilyMoves(const Game* game, Move* list, int* count, int kind, int firstOnly,
                        const int rays[4], const int steps[4][2]) {
  NodeFacts facts;
  ReadFacts(game, &facts);
  // The list may already hold moves: keep the capacity bound of the whole list.
  Move scratch[MOVE_LIST_SIZE];
  Output out = {scratch, 0, firstOnly};
  SlidingMoves(game, facts, &out, kind, rays, steps, ~Bitboard(0));
  for (int i = 0; i < out.count && *count < MOVE_LIST_SIZE; i++) list[(*count)++] = scratch[i];
}

void ROKMoveGen(const Game* game, Move* list, int* count, int kind, int firstOnly) {
  FamilyMoves(game, list, count, kind, firstOnly, kStraightRays, kStraight);
}

void BSPMoveGen(const Game* game, Move* list, int* count, int kind, int firstOnly) {
  FamilyMoves(game, list, count, kind, firstOnly, kDiagonalRays, kDiagonal);
}

int MoveGen(const Game* game, Move* list, int firstOnly) {
  NodeFacts facts;
  ReadFacts(game, &facts);
  return GenerateMoves(game, facts, list, firstOnly, 0);
}

int SMoveGen(const Game* game, Move* list) {
  NodeFacts facts;
  ReadFacts(game, &facts);
  // In check every legal move is kept; otherwise only the captures.
  return GenerateMoves(game, facts, list, 0, !facts.inCheck);
}
