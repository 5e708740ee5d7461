// movegen - the legal moves of the side to move in the engine's fixed order,
// and the capture list of the quiescence search. Candidates come from the
// shapes of the pieces' moves, in the same order as ever; which of them are
// legal is read from the check and pin facts of the position, worked out once
// per list, and only castling and en passant go through the full legality test.
#include <cstdio>

#include "game.h"

namespace {

inline Bitboard Bit(int square) {
  return Bitboard(1) << square;
}

void ReadFacts(const Game* game, NodeFacts* facts) {
  int side = game->sideToMove;
  const PieceEntry& king = side == 0 ? game->whitePieces[0] : game->blackPieces[0];
  const PieceEntry& other = side == 0 ? game->blackPieces[0] : game->whitePieces[0];
  int square = SquareOf(king.file, king.rank);
  int otherKing = SquareOf(other.file, other.rank);
  Bitboard own = game->colourBits[side], enemy = game->colourBits[1 - side];
  Bitboard occupied = own | enemy;
  facts->side = side;
  facts->kingSquare = square;
  facts->otherKing = otherKing;
  facts->occupied = occupied;
  facts->enemy = enemy;

  Bitboard checkers = (kAttack.knight[square] & game->kindBits[KNIGHT - 1] & enemy) |
                      (kAttack.pawnAttackers[1 - side][square] & game->kindBits[PAWN - 1] & enemy);
  // Enemy sliders on the king's lines: with nothing between they check, with
  // one own piece between they pin it.
  Bitboard queens = game->kindBits[QUEEN - 1];
  Bitboard snipers =
      (kAttack.straightLines[square] & (game->kindBits[ROOK - 1] | queens) & enemy) |
      (kAttack.diagonalLines[square] & (game->kindBits[BISHOP - 1] | queens) & enemy);
  Bitboard pinned = 0;
  while (snipers) {
    int sniper = __builtin_ctzll(snipers);
    snipers &= snipers - 1;
    Bitboard between = kAttack.between[square][sniper] & occupied;
    if (!between) checkers |= Bitboard(1) << sniper;
    else if (!(between & (between - 1))) pinned |= between & own;
  }
  facts->pinned = pinned;
  int kingsTouch = square == otherKing || ((kAttack.king[square] >> otherKing) & 1);
  facts->inCheck = checkers != 0 || kingsTouch;
  Bitboard ends = ~Bitboard(0);
  if (kingsTouch || (checkers & (checkers - 1))) ends = 0;  // only the king can move
  else if (checkers) ends = checkers | kAttack.between[square][__builtin_ctzll(checkers)];
  facts->targets = ~own & ~game->kindBits[KING - 1] & ends;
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
  out->list[out->count++] = {
      {(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)promotion};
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

// The moves of one sliding piece on (ff, fr) along its four rays in order,
// nearest square first; a ray ends at the first piece. mask limits the
// targets (the capture list keeps only enemy pieces).
int SlidingPiece(const Game* game, const NodeFacts& facts, Output* out, int ff, int fr, int kind,
                 const int rays[4], const int steps[4][2], Bitboard mask) {
  if (game->board[ff][fr] != kind) {  // a list that disagrees with the board
    for (int d = 0; d < 4; d++)
      for (int tf = ff + steps[d][0], tr = fr + steps[d][1]; OnBoard(tf, tr);
           tf += steps[d][0], tr += steps[d][1]) {
        if ((mask & Bit(SquareOf(tf, tr))) && TryFully(game, facts, out, ff, fr, tf, tr, 0))
          return 1;
        if (game->board[tf][tr] != 0) break;
      }
    return 0;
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
  return 0;
}

// Every piece of the given kind, in piece-list order (free entries are passed over).
int SlidingMoves(const Game* game, const NodeFacts& facts, Output* out, int kind, const int rays[4],
                 const int steps[4][2], Bitboard mask) {
  const PieceEntry* pieces = facts.side == 0 ? game->whitePieces : game->blackPieces;
  for (int i = 1; i < 16; i++)
    if (pieces[i].kind == kind &&
        SlidingPiece(game, facts, out, pieces[i].file, pieces[i].rank, kind, rays, steps, mask))
      return 1;
  return 0;
}

// One pawn's four candidates in their order: step, double step, capture
// towards the h-file, capture towards the a-file.
int PawnMoves(const Game* game, const NodeFacts& facts, Output* out, int ff, int fr,
              Bitboard allowed, int capturesOnly) {
  int forward = facts.side == 0 ? 1 : -1;
  int lastRank = facts.side == 0 ? 7 : 0;
  int r1 = fr + forward;
  if (r1 < 0 || r1 > 7) return 0;  // every candidate leaves the board
  int promotion = r1 == lastRank ? QUEEN : 0;
  if (!capturesOnly && !(facts.occupied & Bit(SquareOf(ff, r1)))) {
    if ((allowed & Bit(SquareOf(ff, r1))) && Store(out, ff, fr, ff, r1, promotion)) return 1;
    int r2 = fr + 2 * forward;
    if (fr == (facts.side == 0 ? 1 : 6) && !(facts.occupied & Bit(SquareOf(ff, r2))) &&
        (allowed & Bit(SquareOf(ff, r2))) && Store(out, ff, fr, ff, r2, 0))
      return 1;
  }
  for (int tf = ff + 1; tf >= ff - 1; tf -= 2) {
    if (tf < 0 || tf > 7) continue;
    int to = SquareOf(tf, r1);
    if (facts.occupied & Bit(to)) {
      if ((allowed & Bit(to)) && Store(out, ff, fr, tf, r1, promotion)) return 1;
    } else if (!capturesOnly && game->epFile == tf && r1 == (facts.side == 0 ? 5 : 2)) {
      if (TryFully(game, facts, out, ff, fr, tf, r1, promotion)) return 1;  // en passant
    }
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

// Castling of a king on its home square whose right is held: the squares
// between king and rook empty, the king not in check, and neither the square
// it crosses nor the one it reaches (with the rook beside it) attacked.
int CanCastle(const Game* game, const NodeFacts& facts, int kingSide) {
  int home = facts.side == 0 ? 0 : 7;
  Bitboard between = kingSide
                         ? Bit(SquareOf(5, home)) | Bit(SquareOf(6, home))
                         : Bit(SquareOf(1, home)) | Bit(SquareOf(2, home)) | Bit(SquareOf(3, home));
  if ((facts.occupied & between) || facts.inCheck) return 0;
  int king = SquareOf(4, home);
  int crossed = SquareOf(kingSide ? 5 : 3, home), reached = SquareOf(kingSide ? 6 : 2, home);
  Bitboard withoutKing = facts.occupied & ~Bit(king);
  if (SquareAttacked(game, facts.side, crossed, withoutKing | Bit(crossed), 0, facts.otherKing))
    return 0;
  int corner = SquareOf(kingSide ? 7 : 0, home);
  Bitboard after = (withoutKing & ~Bit(corner)) | Bit(reached) | Bit(crossed);
  return !SquareAttacked(game, facts.side, reached, after, 0, facts.otherKing);
}

const int kKingSteps[8][2] = {{1, 0}, {1, -1}, {1, 1}, {0, -1}, {0, 1}, {-1, -1}, {-1, 0}, {-1, 1}};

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
    int home = facts.side == 0 ? 0 : 7;
    if (f != 4 || r != home) {  // a right without the king at home: the full test decides
      if (shortRight && TryFully(game, facts, out, f, r, f + 2, r, 0)) return 1;
      if (longRight && TryFully(game, facts, out, f, r, f - 2, r, 0)) return 1;
    } else {
      if (shortRight && CanCastle(game, facts, 1) && Store(out, f, r, f + 2, r, 0)) return 1;
      if (longRight && CanCastle(game, facts, 0) && Store(out, f, r, f - 2, r, 0)) return 1;
    }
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

const int kSlidingKinds[4] = {QUEEN, QUEEN, ROOK, BISHOP};

// The moves of one pawn or knight entry; returns 1 to stop (first-only mode).
int PawnOrKnightMoves(const Game* game, const MoveStream& s, Output* out, const PieceEntry& piece) {
  int sign = s.facts.side == 0 ? 1 : -1;
  int f = piece.file, r = piece.rank;
  PieceCode kind = piece.kind;
  if (game->board[f][r] == kind) {
    Bitboard allowed = PieceTargets(s.facts, SquareOf(f, r)) & s.mask;
    return kind == sign * PAWN ? PawnMoves(game, s.facts, out, f, r, allowed, s.capturesOnly)
                               : KnightMoves(out, f, r, allowed);
  }
  // A list that disagrees with the board: every candidate through the full test.
  int r1 = r + sign, promotion = r1 == (sign > 0 ? 7 : 0) ? QUEEN : 0;
  const int pawn[4][3] = {
      {f, r1, promotion}, {f, r + 2 * sign, 0}, {f + 1, r1, promotion}, {f - 1, r1, promotion}};
  int isPawn = kind == sign * PAWN;
  for (int k = 0; k < (isPawn ? 4 : 8); k++) {
    int tf = isPawn ? pawn[k][0] : f + kKnightJumps[k][0];
    int tr = isPawn ? pawn[k][1] : r + kKnightJumps[k][1];
    if (s.capturesOnly && !(OnBoard(tf, tr) && (s.mask & Bit(SquareOf(tf, tr))))) continue;
    if (TryFully(game, s.facts, out, f, r, tf, tr, isPawn ? pawn[k][2] : 0)) return 1;
  }
  return 0;
}

// Carries the stream on, piece by piece, in the generator's order: queens
// along straight lines, queens along diagonals, rooks, bishops, then pawns and
// knights in list order, then the king. With oneChunk it stops after the first
// piece that added a move. Returns 1 when first-only mode stored its move.
int Advance(const Game* game, MoveStream* s, Output* out, int oneChunk) {
  int side = s->facts.side, sign = side == 0 ? 1 : -1;
  const PieceEntry* pieces = sign > 0 ? game->whitePieces : game->blackPieces;
  Bitboard own = game->colourBits[side];
  int start = out->count;
  int stage = s->stage, entry = s->entry, result = 0;
  while (stage < 6) {
    if (stage < 4) {
      int kind = sign * kSlidingKinds[stage];
      int straight = stage == 0 || stage == 2;
      // No piece of the kind on the board: no list entry of it to walk to.
      if (!(game->kindBits[kSlidingKinds[stage] - 1] & own)) entry = 16;
      while (entry < 16) {
        const PieceEntry& piece = pieces[entry++];
        if (piece.kind != kind) continue;
        if (SlidingPiece(game, s->facts, out, piece.file, piece.rank, kind,
                         straight ? kStraightRays : kDiagonalRays, straight ? kStraight : kDiagonal,
                         s->mask)) {
          result = 1;
          goto done;
        }
        if (oneChunk && out->count > start) goto done;
      }
      stage++;
      entry = 1;
    } else if (stage == 4) {
      // The walk ends at the first free entry.
      while (entry < 16 && pieces[entry].kind != 0) {
        const PieceEntry& piece = pieces[entry++];
        if (piece.kind != sign * PAWN && piece.kind != sign * KNIGHT) continue;
        if (PawnOrKnightMoves(game, *s, out, piece)) {
          result = 1;
          goto done;
        }
        if (oneChunk && out->count > start) goto done;
      }
      stage = 5;
    } else {
      stage = 6;
      if (pieces[0].kind != KING && pieces[0].kind != -KING) {
        printf("# DEBUG: Nulta figura != KRAL ??? BUG!\n");
        PrintPieces(*game);
        break;
      }
      result = KingMoves(game, s->facts, out, s->mask, s->capturesOnly);
    }
  }
done:
  s->stage = stage;
  s->entry = entry;
  return result;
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

void OpenMoveStream(const Game* game, MoveStream* stream, int quiescence) {
  ReadFacts(game, &stream->facts);
  // The quiescence list: in check every legal move, otherwise only the captures.
  stream->capturesOnly = quiescence && !stream->facts.inCheck;
  stream->mask =
      stream->capturesOnly ? stream->facts.enemy & ~game->kindBits[KING - 1] : ~Bitboard(0);
  stream->stage = 0;
  stream->entry = 1;
  // Without a king in its first entry the list comes whole, as its warning goes with it.
  const PieceEntry& king = game->sideToMove == 0 ? game->whitePieces[0] : game->blackPieces[0];
  stream->wholeList = king.kind != KING && king.kind != -KING;
}

int NextMoves(const Game* game, MoveStream* stream, Move* list, int count) {
  Output out = {list, count, 0};
  Advance(game, stream, &out, !stream->wholeList);
  return out.count;
}

int MoveGen(const Game* game, Move* list, int firstOnly) {
  MoveStream stream;
  OpenMoveStream(game, &stream, 0);
  Output out = {list, 0, firstOnly};
  if (Advance(game, &stream, &out, 0)) return 1;
  return out.count;
}

int SMoveGen(const Game* game, Move* list) {
  MoveStream stream;
  OpenMoveStream(game, &stream, 1);
  Output out = {list, 0, 0};
  Advance(game, &stream, &out, 0);
  return out.count;
}

// ---------------------------------------------------------------- any legal move

// Whether a piece other than the king has a legal move, given the checkers
// (at most one) and the pinned pieces.
static int OtherPieceCanMove(const Bitboard colours[2], const Bitboard kinds[6], int side,
                             int kingSquare, Bitboard checkers, Bitboard pinned) {
  Bitboard own = colours[side], enemy = colours[1 - side];
  Bitboard occupied = own | enemy;
  Bitboard queens = kinds[QUEEN - 1];
  Bitboard targets = ~own & ~kinds[KING - 1];
  if (checkers) targets &= checkers | kAttack.between[kingSquare][__builtin_ctzll(checkers)];
  // A pinned knight never moves; a pinned slider or pawn only along its line.
  Bitboard knights = kinds[KNIGHT - 1] & own & ~pinned;
  while (knights) {
    int from = __builtin_ctzll(knights);
    knights &= knights - 1;
    if (kAttack.knight[from] & targets) return 1;
  }
  Bitboard diagonal = (kinds[BISHOP - 1] | queens) & own;
  while (diagonal) {
    int from = __builtin_ctzll(diagonal);
    diagonal &= diagonal - 1;
    Bitboard allowed = Bit(from) & pinned ? targets & kAttack.line[kingSquare][from] : targets;
    if (BishopAttacks(from, occupied) & allowed) return 1;
  }
  Bitboard straight = (kinds[ROOK - 1] | queens) & own;
  while (straight) {
    int from = __builtin_ctzll(straight);
    straight &= straight - 1;
    Bitboard allowed = Bit(from) & pinned ? targets & kAttack.line[kingSquare][from] : targets;
    if (RookAttacks(from, occupied) & allowed) return 1;
  }
  Bitboard pawns = kinds[PAWN - 1] & own;
  const Bitboard notFileA = 0xfefefefefefefefeULL, notFileH = 0x7f7f7f7f7f7f7f7fULL;
  while (pawns) {
    int from = __builtin_ctzll(pawns);
    Bitboard pawn = pawns & (0 - pawns);
    pawns &= pawns - 1;
    Bitboard allowed = pawn & pinned ? targets & kAttack.line[kingSquare][from] : targets;
    Bitboard step = side == 0 ? pawn << 8 : pawn >> 8;
    step &= ~occupied;
    if (step & allowed) return 1;
    int startRank = side == 0 ? 1 : 6;
    if (step && from / 8 == startRank) {
      Bitboard twoSteps = (side == 0 ? step << 8 : step >> 8) & ~occupied;
      if (twoSteps & allowed) return 1;
    }
    Bitboard captures = side == 0 ? ((pawn & notFileH) << 9) | ((pawn & notFileA) << 7)
                                  : ((pawn & notFileH) >> 7) | ((pawn & notFileA) >> 9);
    if (captures & enemy & allowed) return 1;
  }
  return 0;
}

int AnyLegalMove(const Bitboard colours[2], const Bitboard kinds[6], int side, int kingSquare,
                 int otherKing, int* inCheck) {
  Bitboard own = colours[side], enemy = colours[1 - side];
  Bitboard occupied = own | enemy;
  Bitboard queens = kinds[QUEEN - 1];
  Bitboard enemyStraight = (kinds[ROOK - 1] | queens) & enemy;
  Bitboard enemyDiagonal = (kinds[BISHOP - 1] | queens) & enemy;
  Bitboard checkers = (kAttack.knight[kingSquare] & kinds[KNIGHT - 1] & enemy) |
                      (kAttack.pawnAttackers[1 - side][kingSquare] & kinds[PAWN - 1] & enemy);
  Bitboard snipers = (kAttack.straightLines[kingSquare] & enemyStraight) |
                     (kAttack.diagonalLines[kingSquare] & enemyDiagonal);
  Bitboard pinned = 0;
  while (snipers) {
    int sniper = __builtin_ctzll(snipers);
    snipers &= snipers - 1;
    Bitboard between = kAttack.between[kingSquare][sniper] & occupied;
    if (!between) checkers |= Bit(sniper);
    else if (!(between & (between - 1))) pinned |= between & own;
  }
  int kingsTouch = kingSquare == otherKing || ((kAttack.king[kingSquare] >> otherKing) & 1);
  *inCheck = checkers != 0 || kingsTouch;

  // Two checkers, or the other king beside ours: only the king can move.
  if (!kingsTouch && !(checkers & (checkers - 1)) &&
      OtherPieceCanMove(colours, kinds, side, kingSquare, checkers, pinned))
    return 1;

  // The king: a neighbouring square that is free of own pieces and kings and not attacked.
  Bitboard steps = kAttack.king[kingSquare] & ~own & ~kinds[KING - 1];
  while (steps) {
    int to = __builtin_ctzll(steps);
    steps &= steps - 1;
    Bitboard after = (occupied & ~Bit(kingSquare)) | Bit(to);
    Bitboard taken = ~Bit(to);
    Bitboard knights = kinds[KNIGHT - 1] & enemy & taken;
    Bitboard pawns = kinds[PAWN - 1] & enemy & taken;
    if ((kAttack.knight[to] & knights) || (kAttack.pawnAttackers[1 - side][to] & pawns)) continue;
    if ((kAttack.king[to] >> otherKing) & 1) continue;
    if (RookAttacks(to, after) & enemyStraight & taken) continue;
    if (BishopAttacks(to, after) & enemyDiagonal & taken) continue;
    return 1;
  }
  return 0;
}

int UnpinnableMoveExists(Bitboard own, Bitboard occupied, const Bitboard kinds[6], int side,
                         int kingSquare) {
  Bitboard offLines = ~(kAttack.straightLines[kingSquare] | kAttack.diagonalLines[kingSquare]);
  Bitboard open = ~own & ~kinds[KING - 1];
  Bitboard knights = kinds[KNIGHT - 1] & own & offLines;
  while (knights) {
    if (kAttack.knight[__builtin_ctzll(knights)] & open) return 1;
    knights &= knights - 1;
  }
  Bitboard pawns = kinds[PAWN - 1] & own & offLines;
  Bitboard steps = side == 0 ? pawns << 8 : pawns >> 8;
  return (steps & ~occupied) != 0;
}
