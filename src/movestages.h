// movestages - the generator's walk over the pieces in its fixed order, handing
// each legal move to a receiver: a list for the generators, a scorer for the
// nodes whose children are leaves.
#pragma once

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "boardcore.h"
#include "game.h"
#include "movestream.h"

namespace stages {

inline Bitboard Bit(int square) {
  return Bitboard(1) << square;
}

// The generator's stages, and the one statement of their order: queens along
// straight lines, queens along diagonals, rooks, bishops, then pawns and
// knights together in list order, then the king. Both walks read this table:
// the piece-by-piece stream and the whole walk.
enum Stage : int {
  kQueensStraight,
  kQueensDiagonal,
  kRooks,
  kBishops,
  kPawnsAndKnights,
  kKingStage,
};
constexpr Stage kStageOrder[] = {kQueensStraight, kQueensDiagonal,  kRooks,
                                 kBishops,        kPawnsAndKnights, kKingStage};
constexpr int kStageCount = sizeof kStageOrder / sizeof kStageOrder[0];  // a stream past it is done

constexpr bool IsSlidingStage(Stage stage) {
  return stage == kQueensStraight || stage == kQueensDiagonal || stage == kRooks ||
         stage == kBishops;
}
// The kind that moves in a sliding stage, and whether along straight lines.
constexpr int SlidingKind(Stage stage) {
  return stage == kRooks ? ROOK : stage == kBishops ? BISHOP : QUEEN;
}
constexpr bool IsStraightStage(Stage stage) {
  return stage == kQueensStraight || stage == kRooks;
}

// A receiver has Add(ff, fr, tf, tr, promotion), which returns 1 to stop the
// walk, and BeginPiece(file, rank, entry), called before a piece's moves are
// handed over with the piece's entry in its side's list (the copy-make may
// take it: PlayStreamedOnCopy); the piece-by-piece walk also asks its
// Count(), the moves received.

// A candidate tried by the full legality test: castling, en passant, and
// pieces whose list entry does not match the board.
template <class Sink>
inline int TryFully(const Game* game, Sink* out, int ff, int fr, int tf, int tr, int promotion) {
  if (!OnBoard(tf, tr)) return 0;
  Move move = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)promotion};
  if (!IsLegalMove(&move, game)) return 0;
  return out->Add(ff, fr, tf, tr, promotion);
}

// Where the piece on square may go without exposing its king.
inline Bitboard PieceTargets(const NodeFacts& facts, int square) {
  if (facts.pinned & Bit(square)) return facts.targets & kAttack.line[facts.kingSquare][square];
  return facts.targets;
}

// Ray directions in the generators' order: file +1, file -1, rank -1,
// rank +1; then towards h8, a8, h1, a1.
constexpr int kStraightRays[4] = {1, 5, 4, 0};
constexpr int kDiagonalRays[4] = {2, 3, 7, 6};
constexpr int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};
constexpr int kDiagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// The four rays of one line family, its steps, and what a slider of it sees.
template <bool kStraightFamily>
struct Family {
  static constexpr const int (&rays)[4] = kStraightFamily ? kStraightRays : kDiagonalRays;
  static constexpr const int (&steps)[4][2] = kStraightFamily ? kStraight : kDiagonal;
  static Bitboard Attacks(int square, Bitboard occupied) {
    return kStraightFamily ? RookAttacks(square, occupied) : BishopAttacks(square, occupied);
  }
};

// Visits the squares of targets along one ray, nearest square first; stops
// when visit returns 1.
template <int kRay, class Visit>
inline int EachOnRay(int from, Bitboard targets, Visit&& visit) {
  Bitboard along = targets & kAttack.ray[kRay][from];
  while (along) {
    int to = kRay < 4 ? __builtin_ctzll(along) : 63 - __builtin_clzll(along);
    along ^= Bit(to);
    if (visit(to)) return 1;
  }
  return 0;
}

// The farthest square of targets along one ray, or -1.
template <int kRay>
inline int FarthestOnRay(int from, Bitboard targets) {
  Bitboard along = targets & kAttack.ray[kRay][from];
  if (!along) return -1;
  return kRay < 4 ? 63 - __builtin_clzll(along) : __builtin_ctzll(along);
}

// The order in which the walk hands over a slider's targets: its family's
// four rays in turn, nearest square first.
template <bool kStraightFamily>
struct RayOrder {
  using F = Family<kStraightFamily>;
  template <class Visit>
  static int Each(int from, Bitboard targets, Visit&& visit) {
    return EachOnRay<F::rays[0]>(from, targets, visit) ||
           EachOnRay<F::rays[1]>(from, targets, visit) ||
           EachOnRay<F::rays[2]>(from, targets, visit) ||
           EachOnRay<F::rays[3]>(from, targets, visit);
  }
  // The square handed over last.
  static int Last(int from, Bitboard targets) {
    int to = FarthestOnRay<F::rays[3]>(from, targets);
    if (to < 0) to = FarthestOnRay<F::rays[2]>(from, targets);
    if (to < 0) to = FarthestOnRay<F::rays[1]>(from, targets);
    if (to < 0) to = FarthestOnRay<F::rays[0]>(from, targets);
    return to;
  }
};

// The moves along one ray among the squares reached, nearest square first.
template <int kRay, class Sink>
inline int RayMoves(Sink* out, int ff, int fr, int from, Bitboard reached) {
  return EachOnRay<kRay>(from, reached,
                         [&](int to) { return out->Add(ff, fr, to & 7, to >> 3, 0); });
}

// How many of targets come before the square to in Order.
template <class Order>
inline int CountBefore(int from, Bitboard targets, int to) {
  int before = 0;
  Order::Each(from, targets, [&](int square) {
    if (square == to) return 1;
    before++;
    return 0;
  });
  return before;
}

// A receiver that takes the targets of a whole piece at once, in an order
// the walk names, declares kTakesWholePieces and has
// PieceMoves<Order, kKind>(ff, fr, targets, code), kKind and code being the
// piece's as the board has it; it returns 1 to stop the walk. Only the whole
// walk hands pieces over so, knowing each stage's kind. Such a receiver also
// has PawnAgrees(code), told before a pawn's moves that the board holds it.
template <class Sink>
concept TakesWholePieces = requires { Sink::kTakesWholePieces; };

// A receiver whose kBeginsAtFirstMove is true is told of a piece only when
// the piece has a move to hand over (or its entry disagrees with the board).
template <class Sink>
concept BeginsAtFirstMove = requires { requires Sink::kBeginsAtFirstMove; };

// A slider whose entry disagrees with the board: every square along its
// rays up to the first piece, through the full test. Kept out of line, as
// real games never come here.
template <class F, class Sink>
[[gnu::cold, gnu::noinline]] int SlidingPieceFully(const Game* game, Sink* out, int ff, int fr,
                                                   Bitboard mask) {
  for (int d = 0; d < 4; d++)
    for (int tf = ff + F::steps[d][0], tr = fr + F::steps[d][1]; OnBoard(tf, tr);
         tf += F::steps[d][0], tr += F::steps[d][1]) {
      if ((mask & Bit(SquareOf(tf, tr))) && TryFully(game, out, ff, fr, tf, tr, 0)) return 1;
      if (game->board[tf][tr] != 0) break;
    }
  return 0;
}

// The moves of the sliding piece of list entry on (ff, fr) along its
// family's four rays in order. mask limits the targets (the capture list
// keeps only enemy pieces). kKind is the piece's kind where the walk knows
// it at compile time, else 0.
template <bool kStraightFamily, int kKind, class Sink>
int SlidingPiece(const Game* game, const NodeFacts& facts, Sink* out, int entry, int ff, int fr,
                 int kind, Bitboard mask) {
  using F = Family<kStraightFamily>;
  constexpr bool kLate = BeginsAtFirstMove<Sink>;
  if constexpr (!kLate) out->BeginPiece(ff, fr, entry);
  if (game->board[ff][fr] != kind) {  // a list that disagrees with the board
    if constexpr (kLate) out->BeginPiece(ff, fr, entry);
    return SlidingPieceFully<F>(game, out, ff, fr, mask);
  }
  int from = SquareOf(ff, fr);
  Bitboard reached = F::Attacks(from, facts.occupied) & PieceTargets(facts, from) & mask;
  if (!reached) return 0;  // the usual answer for a capture list
  if constexpr (kLate) out->BeginPiece(ff, fr, entry);
  if constexpr (TakesWholePieces<Sink>)
    return out->template PieceMoves<RayOrder<kStraightFamily>, kKind>(ff, fr, reached,
                                                                      (PieceCode)kind);
  return RayMoves<F::rays[0]>(out, ff, fr, from, reached) ||
         RayMoves<F::rays[1]>(out, ff, fr, from, reached) ||
         RayMoves<F::rays[2]>(out, ff, fr, from, reached) ||
         RayMoves<F::rays[3]>(out, ff, fr, from, reached);
}

// One pawn's four candidates in their order: step, double step, capture
// towards the h-file, capture towards the a-file.
template <class Sink>
int PawnMoves(const Game* game, const NodeFacts& facts, Sink* out, int ff, int fr, Bitboard allowed,
              int capturesOnly) {
  int forward = facts.side == 0 ? 1 : -1;
  int lastRank = facts.side == 0 ? 7 : 0;
  int r1 = fr + forward;
  if (r1 < 0 || r1 > 7) return 0;  // every candidate leaves the board
  int promotion = r1 == lastRank ? QUEEN : 0;
  if (!capturesOnly && !(facts.occupied & Bit(SquareOf(ff, r1)))) {
    if ((allowed & Bit(SquareOf(ff, r1))) && out->Add(ff, fr, ff, r1, promotion)) return 1;
    int r2 = fr + 2 * forward;
    if (fr == (facts.side == 0 ? 1 : 6) && !(facts.occupied & Bit(SquareOf(ff, r2))) &&
        (allowed & Bit(SquareOf(ff, r2))) && out->Add(ff, fr, ff, r2, 0))
      return 1;
  }
  for (int tf = ff + 1; tf >= ff - 1; tf -= 2) {
    if (tf < 0 || tf > 7) continue;
    int to = SquareOf(tf, r1);
    if (facts.occupied & Bit(to)) {
      if ((allowed & Bit(to)) && out->Add(ff, fr, tf, r1, promotion)) return 1;
    } else if (!capturesOnly && game->epFile == tf && r1 == (facts.side == 0 ? 5 : 2)) {
      if (TryFully(game, out, ff, fr, tf, r1, promotion)) return 1;  // en passant
    }
  }
  return 0;
}

constexpr int kKnightJumps[8][2] = {{2, -1}, {2, 1}, {-2, -1}, {-2, 1},
                                    {1, -2}, {1, 2}, {-1, 2},  {-1, -2}};

// The order of the knight's jumps.
struct JumpOrder {
  template <class Visit>
  static int Each(int from, Bitboard targets, Visit&& visit) {
    int ff = from & 7, fr = from >> 3;
    for (const auto& j : kKnightJumps) {
      int tf = ff + j[0], tr = fr + j[1];
      if (OnBoard(tf, tr) && (targets & Bit(SquareOf(tf, tr))) && visit(SquareOf(tf, tr)))
        return 1;
    }
    return 0;
  }
  static int Last(int from, Bitboard targets) {
    int ff = from & 7, fr = from >> 3;
    for (int k = 7; k >= 0; k--) {
      int tf = ff + kKnightJumps[k][0], tr = fr + kKnightJumps[k][1];
      if (OnBoard(tf, tr) && (targets & Bit(SquareOf(tf, tr)))) return SquareOf(tf, tr);
    }
    return -1;
  }
};

template <class Sink>
int KnightMoves(Sink* out, int ff, int fr, Bitboard allowed, PieceCode code) {
  Bitboard reached = kAttack.knight[SquareOf(ff, fr)] & allowed;
  if (!reached) return 0;
  if constexpr (TakesWholePieces<Sink>)
    return out->template PieceMoves<JumpOrder, KNIGHT>(ff, fr, reached, code);
  for (const auto& j : kKnightJumps) {
    int tf = ff + j[0], tr = fr + j[1];
    if (OnBoard(tf, tr) && (allowed & Bit(SquareOf(tf, tr))) && out->Add(ff, fr, tf, tr, 0))
      return 1;
  }
  return 0;
}

// Castling of a king on its home square whose right is held: the squares
// between king and rook empty, the king not in check, and neither the square
// it crosses nor the one it reaches (with the rook beside it) attacked.
inline int CanCastle(const Game* game, const NodeFacts& facts, int kingSide) {
  int home = facts.side == 0 ? 0 : 7;
  Bitboard between = kingSide
                         ? Bit(SquareOf(5, home)) | Bit(SquareOf(6, home))
                         : Bit(SquareOf(1, home)) | Bit(SquareOf(2, home)) | Bit(SquareOf(3, home));
  if ((facts.occupied & between) || facts.inCheck) return 0;
  int king = SquareOf(4, home);
  int crossed = SquareOf(kingSide ? 5 : 3, home), reached = SquareOf(kingSide ? 6 : 2, home);
  Bitboard withoutKing = facts.occupied & ~Bit(king);
  if (KingSquareAttacked(game->colourBits, game->kindBits, facts.side, crossed,
                         withoutKing | Bit(crossed), 0, facts.otherKing))
    return 0;
  int corner = SquareOf(kingSide ? 7 : 0, home);
  Bitboard after = (withoutKing & ~Bit(corner)) | Bit(reached) | Bit(crossed);
  return !KingSquareAttacked(game->colourBits, game->kindBits, facts.side, reached, after, 0,
                             facts.otherKing);
}

constexpr int kKingSteps[8][2] = {{1, 0}, {1, -1},  {1, 1},  {0, -1},
                                  {0, 1}, {-1, -1}, {-1, 0}, {-1, 1}};

// A king whose entry disagrees with the board: both castlings and the eight
// steps through the full test. Kept out of line, as real games never come here.
template <class Sink>
[[gnu::cold, gnu::noinline]] int KingMovesFully(const Game* game, Sink* out, int f, int r,
                                                Bitboard mask, int capturesOnly) {
  static constexpr int kAll[10][2] = {{2, 0},  {-2, 0}, {1, 0},   {1, -1}, {1, 1},
                                      {0, -1}, {0, 1},  {-1, -1}, {-1, 0}, {-1, 1}};
  for (const auto& s : kAll) {
    int tf = f + s[0], tr = r + s[1];
    if (capturesOnly && !(OnBoard(tf, tr) && (mask & Bit(SquareOf(tf, tr))))) continue;
    if (TryFully(game, out, f, r, tf, tr, 0)) return 1;
  }
  return 0;
}

// Castling first (through the full test, and only while the right is held),
// then the eight steps onto squares the enemy does not attack.
template <class Sink>
int KingMoves(const Game* game, const NodeFacts& facts, Sink* out, Bitboard mask,
              int capturesOnly) {
  const PieceEntry& king = facts.side == 0 ? game->whitePieces[0] : game->blackPieces[0];
  int f = king.file, r = king.rank;
  out->BeginPiece(f, r, 0);
  if (game->board[f][r] != king.kind)  // a list that disagrees with the board
    return KingMovesFully(game, out, f, r, mask, capturesOnly);
  if (!capturesOnly) {
    int shortRight = facts.side == 0 ? game->whiteShortCastle : game->blackShortCastle;
    int longRight = facts.side == 0 ? game->whiteLongCastle : game->blackLongCastle;
    int home = facts.side == 0 ? 0 : 7;
    if (f != 4 || r != home) {  // a right without the king at home: the full test decides
      if (shortRight && TryFully(game, out, f, r, f + 2, r, 0)) return 1;
      if (longRight && TryFully(game, out, f, r, f - 2, r, 0)) return 1;
    } else {
      if (shortRight && CanCastle(game, facts, 1) && out->Add(f, r, f + 2, r, 0)) return 1;
      if (longRight && CanCastle(game, facts, 0) && out->Add(f, r, f - 2, r, 0)) return 1;
    }
  }
  int from = facts.kingSquare;
  Bitboard allowed = ~game->colourBits[facts.side] & ~game->kindBits[KING - 1] & mask;
  if (!(kAttack.king[from] & allowed)) return 0;  // no step to try
  for (const auto& s : kKingSteps) {
    int tf = f + s[0], tr = r + s[1];
    if (!OnBoard(tf, tr)) continue;
    int to = SquareOf(tf, tr);
    if (!(allowed & Bit(to))) continue;
    if (!KingStepIsSafe(game->colourBits, game->kindBits, facts.side, from, to, facts.occupied,
                        facts.otherKing))
      continue;
    if (out->Add(f, r, tf, tr, 0)) return 1;
  }
  return 0;
}

// A pawn or knight whose entry disagrees with the board: every candidate
// through the full test. Kept out of line, as real games never come here.
template <class Sink>
[[gnu::cold, gnu::noinline]] int PawnOrKnightMovesFully(const Game* game, const MoveStream& s,
                                                        Sink* out, const PieceEntry& piece) {
  int sign = s.facts.side == 0 ? 1 : -1;
  int f = piece.file, r = piece.rank;
  PieceCode kind = piece.kind;
  int r1 = r + sign, promotion = r1 == (sign > 0 ? 7 : 0) ? QUEEN : 0;
  const int pawn[4][3] = {
      {f, r1, promotion}, {f, r + 2 * sign, 0}, {f + 1, r1, promotion}, {f - 1, r1, promotion}};
  int isPawn = kind == sign * PAWN;
  for (int k = 0; k < (isPawn ? 4 : 8); k++) {
    int tf = isPawn ? pawn[k][0] : f + kKnightJumps[k][0];
    int tr = isPawn ? pawn[k][1] : r + kKnightJumps[k][1];
    if (s.capturesOnly && !(OnBoard(tf, tr) && (s.mask & Bit(SquareOf(tf, tr))))) continue;
    if (TryFully(game, out, f, r, tf, tr, isPawn ? pawn[k][2] : 0)) return 1;
  }
  return 0;
}

// The moves of the pawn or knight in entry of pieces, the side's list;
// returns 1 to stop (first-only mode).
template <class Sink>
int PawnOrKnightMoves(const Game* game, const MoveStream& s, Sink* out, const PieceEntry* pieces,
                      int entry) {
  const PieceEntry& piece = pieces[entry];
  int sign = s.facts.side == 0 ? 1 : -1;
  int f = piece.file, r = piece.rank;
  PieceCode kind = piece.kind;
  constexpr bool kLate = BeginsAtFirstMove<Sink>;
  if constexpr (!kLate) out->BeginPiece(f, r, entry);
  if (game->board[f][r] == kind) {
    Bitboard allowed = PieceTargets(s.facts, SquareOf(f, r)) & s.mask;
    // A capture list asks only whether a pawn's two diagonal squares are allowed.
    if (s.capturesOnly && kind == sign * PAWN &&
        !(kAttack.pawnAttackers[1 - s.facts.side][SquareOf(f, r)] & allowed))
      return 0;
    if constexpr (kLate) out->BeginPiece(f, r, entry);
    if (kind != sign * PAWN) return KnightMoves(out, f, r, allowed, kind);
    if constexpr (TakesWholePieces<Sink>) out->PawnAgrees(kind);
    return PawnMoves(game, s.facts, out, f, r, allowed, s.capturesOnly);
  }
  if constexpr (kLate) out->BeginPiece(f, r, entry);
  return PawnOrKnightMovesFully(game, s, out, piece);  // a list that disagrees with the board
}

// The squares from which a pawn of side would take on one of targets.
inline Bitboard PawnsAttacking(Bitboard targets, int side) {
  const Bitboard fileA = 0x0101010101010101ULL, fileH = fileA << 7;
  if (side == 0) return ((targets & ~fileH) >> 7) | ((targets & ~fileA) >> 9);
  return ((targets & ~fileA) << 7) | ((targets & ~fileH) << 9);
}

// Which entries the walk of pawns and knights passes over at once: those of
// other kinds, and in a capture list a pawn that takes nothing or a knight
// that reaches nothing, where the board agrees with the entry.
struct PawnAndKnightFilter {
  const Game* game;
  PieceCode pawn, knight;
  Bitboard reachable;      // where any piece may go
  Bitboard pawnsThatTake;  // in a capture list, where a pawn has something to take

  PawnAndKnightFilter(const Game* g, const MoveStream& s)
      : game(g),
        pawn((PieceCode)(s.facts.side == 0 ? PAWN : -PAWN)),
        knight((PieceCode)(s.facts.side == 0 ? KNIGHT : -KNIGHT)),
        reachable(s.facts.targets & s.mask),
        pawnsThatTake(s.capturesOnly ? PawnsAttacking(reachable, s.facts.side) : ~Bitboard(0)) {}

  int PassesOver(const PieceEntry& piece) const {
    int square = SquareOf(piece.file, piece.rank);
    Bitboard reaches;
    if (piece.kind == pawn) reaches = pawnsThatTake & Bit(square);
    else if (piece.kind == knight) reaches = kAttack.knight[square] & reachable;
    else return 1;
    return !reaches && game->board[piece.file][piece.rank] == piece.kind;
  }
};

// The king's moves come last, from the list's first entry; without a king
// there the list has gone wrong and the king gets no moves (the console's
// views tell of it: PrintListFault).
inline int KingLeadsTheList(const PieceEntry* pieces) {
  return pieces[0].kind == KING || pieces[0].kind == -KING;
}

// How a stage of the stream ended: walked to its end, stopped because
// first-only mode stored its move, or paused after one piece's moves.
enum StageEnd { kStageWalked, kFirstOnlyStored, kChunkHanded };

// The pieces of kind in the list from *entry on, along one line family; the
// family generators walk them too. With oneChunk it pauses after the first
// piece that added a move, leaving *entry at the next one.
template <bool kStraightFamily, class Sink>
StageEnd SlidingEntries(const Game* game, const NodeFacts& facts, Sink* out, int kind,
                        Bitboard mask, int* entry, int oneChunk, int start) {
  const PieceEntry* pieces = facts.side == 0 ? game->whitePieces : game->blackPieces;
  while (*entry < 16) {
    int at = (*entry)++;
    const PieceEntry& piece = pieces[at];
    if (piece.kind != kind) continue;
    if (SlidingPiece<kStraightFamily, 0>(game, facts, out, at, piece.file, piece.rank, kind, mask))
      return kFirstOnlyStored;
    if (oneChunk && out->Count() > start) return kChunkHanded;
  }
  return kStageWalked;
}

template <class Sink>
StageEnd AdvanceSliding(const Game* game, const MoveStream& s, Sink* out, Stage stage, int* entry,
                        int oneChunk, int start) {
  // No piece of the kind on the board: no list entry of it to walk to.
  if (!(game->kindBits[SlidingKind(stage) - 1] & game->colourBits[s.facts.side])) {
    *entry = 16;
    return kStageWalked;
  }
  int kind = (s.facts.side == 0 ? 1 : -1) * SlidingKind(stage);
  return IsStraightStage(stage)
             ? SlidingEntries<true>(game, s.facts, out, kind, s.mask, entry, oneChunk, start)
             : SlidingEntries<false>(game, s.facts, out, kind, s.mask, entry, oneChunk, start);
}

template <class Sink>
StageEnd AdvancePawnsAndKnights(const Game* game, const MoveStream& s, Sink* out, int* entry,
                                int oneChunk, int start) {
  const PieceEntry* pieces = s.facts.side == 0 ? game->whitePieces : game->blackPieces;
  // The walk ends at the first free entry.
  PawnAndKnightFilter filter(game, s);
  while (*entry < 16 && pieces[*entry].kind != 0) {
    int at = (*entry)++;
    if (filter.PassesOver(pieces[at])) continue;
    if (PawnOrKnightMoves(game, s, out, pieces, at)) return kFirstOnlyStored;
    if (oneChunk && out->Count() > start) return kChunkHanded;
  }
  return kStageWalked;
}

// Carries the stream on, piece by piece, through the stages in their order.
// With oneChunk it stops after the first piece that added a move. Returns 1
// when first-only mode stored its move.
template <class Sink>
int Advance(const Game* game, MoveStream* s, Sink* out, int oneChunk) {
  int start = out->Count();
  int step = s->stage, entry = s->entry;
  StageEnd end = kStageWalked;
  while (step < kStageCount && end == kStageWalked) {
    Stage stage = kStageOrder[step];
    if (stage == kKingStage) {
      step++;  // the king's moves come at once, and only from a list led by its king
      const PieceEntry* pieces = s->facts.side == 0 ? game->whitePieces : game->blackPieces;
      if (!KingLeadsTheList(pieces)) break;
      if (KingMoves(game, s->facts, out, s->mask, s->capturesOnly)) end = kFirstOnlyStored;
      else if (oneChunk && out->Count() > start) end = kChunkHanded;
      continue;
    }
    end = IsSlidingStage(stage) ? AdvanceSliding(game, *s, out, stage, &entry, oneChunk, start)
                                : AdvancePawnsAndKnights(game, *s, out, &entry, oneChunk, start);
    if (end == kStageWalked) {
      step++;
      entry = 1;
    }
  }
  s->stage = step;
  s->entry = entry;
  return end == kFirstOnlyStored;
}

// A set of a list's entries beyond the king's, as the bits 3 * i of entry i:
// each bit's number is the byte offset of its entry's code in the list.
typedef uint64_t EntryBytes;
constexpr EntryBytes kEntryCodeBytes = 0x249249249249ULL & ~EntryBytes(1);

// The portable way to find them. The codes of a list's sixteen entries, one
// byte each, in two words: the entries are three bytes each, so every third
// byte of the list is a code, and a word read at entry i holds the codes of
// i, i + 1 and i + 2 in its bytes 0, 3 and 6, which one multiplication
// gathers into bytes 5, 6 and 7 (the partial products below byte 5 never
// carry into it).
static_assert(sizeof(PieceEntry) == 3, "a list entry is its code and its square");
struct ListCodeWords {
  uint64_t words[2];
};
inline uint64_t ThreeCodes(const PieceEntry* pieces, int first) {
  uint64_t word;
  memcpy(&word, reinterpret_cast<const unsigned char*>(pieces) + 3 * first, sizeof word);
  return ((word & 0x00FF0000FF0000FFULL) * ((1ULL << 40) | (1ULL << 24) | (1ULL << 8))) >> 40;
}
inline ListCodeWords ReadListCodeWords(const PieceEntry* pieces) {
  // Entries 0-2, 3-5, 6-8, 9-11, 12-14 by words; entry 15 ends the list
  // and is read alone, so no word reaches past it.
  uint64_t a = ThreeCodes(pieces, 0), b = ThreeCodes(pieces, 3), c = ThreeCodes(pieces, 6);
  uint64_t d = ThreeCodes(pieces, 9), e = ThreeCodes(pieces, 12);
  return {{a | b << 24 | c << 48,
           c >> 16 | d << 8 | e << 32 | (uint64_t)(uint8_t)pieces[15].kind << 56}};
}
inline EntryBytes EntriesOfCodeInWords(const ListCodeWords& codes, PieceCode code) {
  const uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
  unsigned entries = 0;
  for (int half = 0; half < 2; half++) {
    uint64_t x = codes.words[half] ^ (0x0101010101010101ULL * (uint8_t)code);
    uint64_t zero = ~(((x & low7) + low7) | x | low7);  // 0x80 in each byte that held code
    entries |= (unsigned)(((zero >> 7) * 0x0102040810204080ULL) >> 56) << (8 * half);
  }
  EntryBytes bytes = 0;
  for (entries &= ~1u; entries; entries &= entries - 1)
    bytes |= EntryBytes(1) << (3 * __builtin_ctz(entries));
  return bytes;
}

#if defined(__SSE2__)
// With SSE2 (every x86-64) the list's 48 bytes are compared with a code at
// once, and the entries' code bytes picked from the result: no gathering.
struct ListCodes {
  __m128i parts[3];
};
inline ListCodes ReadListCodes(const PieceEntry* pieces) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pieces);
  ListCodes codes;
  for (int k = 0; k < 3; k++)
    codes.parts[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
  return codes;
}
inline EntryBytes EntriesOfCode(const ListCodes& codes, PieceCode code) {
  __m128i wanted = _mm_set1_epi8(code);
  EntryBytes same = 0;
  for (int k = 0; k < 3; k++)
    same |= (EntryBytes)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(codes.parts[k], wanted))
            << (16 * k);
  return same & kEntryCodeBytes;
}
#else
typedef ListCodeWords ListCodes;
inline ListCodes ReadListCodes(const PieceEntry* pieces) {
  return ReadListCodeWords(pieces);
}
inline EntryBytes EntriesOfCode(const ListCodes& codes, PieceCode code) {
  return EntriesOfCodeInWords(codes, code);
}
#endif

// One sliding stage of a whole walk: every entry of the code, of kind kKind, in list order.
template <bool kStraightFamily, int kKind, class Sink>
inline int SlidingStage(const Game* game, const MoveStream& s, Sink* out, const PieceEntry* pieces,
                        EntryBytes entries, int code) {
  for (; entries; entries &= entries - 1) {
    int offset = __builtin_ctzll(entries);  // the entry's, in bytes
    int at = offset / 3;
    const PieceEntry& piece = *reinterpret_cast<const PieceEntry*>(
        reinterpret_cast<const unsigned char*>(pieces) + offset);
    if (SlidingPiece<kStraightFamily, kKind>(game, s.facts, out, at, piece.file, piece.rank, code,
                                             s.mask))
      return 1;
  }
  return 0;
}

// What the whole walk reads once: the side's list and, when it has sliding
// pieces, the codes of its entries.
struct WholeWalk {
  const PieceEntry* pieces;
  int sign;
  Bitboard own;
  ListCodes codes;
  EntryBytes queens;  // both queen stages walk these entries

  WholeWalk(const Game* game, const MoveStream& s)
      : pieces(s.facts.side == 0 ? game->whitePieces : game->blackPieces),
        sign(s.facts.side == 0 ? 1 : -1),
        own(game->colourBits[s.facts.side]),
        queens(0) {
    Bitboard sliders =
        own & (game->kindBits[QUEEN - 1] | game->kindBits[ROOK - 1] | game->kindBits[BISHOP - 1]);
    if (!sliders) return;
    codes = ReadListCodes(pieces);
    if (own & game->kindBits[QUEEN - 1]) queens = EntriesOfCode(codes, (PieceCode)(sign * QUEEN));
  }

  // The entries of the side's pieces of kind; none when the kind is not on the board.
  EntryBytes Entries(const Game* game, int kind) const {
    if (kind == QUEEN) return queens;
    if (!(own & game->kindBits[kind - 1])) return 0;
    return EntriesOfCode(codes, (PieceCode)(sign * kind));
  }
};

// The stages of a whole walk from the kStep-th of the order on, unrolled at
// compile time; returns 1 when the receiver stopped the walk.
template <int kStep, class Sink>
inline int WalkStagesFrom(const Game* game, const MoveStream& s, Sink* out, const WholeWalk& w) {
  if constexpr (kStep == kStageCount) {
    return 0;
  } else {
    constexpr Stage stage = kStageOrder[kStep];
    if constexpr (IsSlidingStage(stage)) {
      constexpr int kind = SlidingKind(stage);
      EntryBytes entries = w.Entries(game, kind);
      if (entries && SlidingStage<IsStraightStage(stage), kind>(game, s, out, w.pieces, entries,
                                                                w.sign * kind))
        return 1;
    } else if constexpr (stage == kPawnsAndKnights) {
      // The walk of pawns and knights ends at the first free entry.
      PawnAndKnightFilter filter(game, s);
      for (int entry = 1; entry < 16 && w.pieces[entry].kind != 0; entry++)
        if (!filter.PassesOver(w.pieces[entry]) && PawnOrKnightMoves(game, s, out, w.pieces, entry))
          return 1;
    } else {
      if (!KingLeadsTheList(w.pieces)) return 0;
      if (KingMoves(game, s.facts, out, s.mask, s.capturesOnly)) return 1;
    }
    return WalkStagesFrom<kStep + 1>(game, s, out, w);
  }
}

// The whole walk of a freshly opened stream in one call, in the stages'
// order, for a receiver that takes every move at once; returns 1 when the
// receiver stopped it.
template <class Sink>
int WalkWhole(const Game* game, const MoveStream& s, Sink* out) {
  WholeWalk w(game, s);
  return WalkStagesFrom<0>(game, s, out, w);
}

}  // namespace stages
