// movegen - the legal moves of the side to move in the engine's fixed order,
// and the capture list of the quiescence search. Candidates come from the
// shapes of the pieces' moves, in the same order as ever; which of them are
// legal is read from the check and pin facts of the position, worked out once
// per list, and only castling and en passant go through the full legality test.
#include "boardcore.h"
#include "game.h"
#include "movestages.h"
#include "movestream.h"

namespace {

using namespace stages;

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

  KingLines lines = ReadKingLines(game->colourBits, game->kindBits, side, square);
  Bitboard checkers = lines.checkers, pinned = lines.blockers & own;
  facts->pinned = pinned;
  int kingsTouch = KingsTouch(square, otherKing);
  facts->inCheck = checkers != 0 || kingsTouch;
  Bitboard ends = kingsTouch ? 0 : EvasionSquares(checkers, square);  // 0: only the king moves
  facts->targets = ~own & ~game->kindBits[KING - 1] & ends;
}

// The list being filled: its moves, their count, and whether only the first is wanted.
struct Output {
  Move* list;
  int count;
  int firstOnly;
  // Stores a legal move; returns 1 when the caller should stop (first-only mode).
  int Add(int ff, int fr, int tf, int tr, int promotion) {
    if (count >= MOVE_LIST_SIZE) return 0;
    list[count++] = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)promotion};
    return firstOnly;
  }
  void BeginPiece(int, int, int) {}
  int Count() const { return count; }
};

}  // namespace

// The family generators on their own, as the console and the tests use them.
template <bool kStraightFamily>
static void FamilyMoves(const Game* game, Move* list, int* count, int kind, int firstOnly) {
  NodeFacts facts;
  ReadFacts(game, &facts);
  // The list may already hold moves: keep the capacity bound of the whole list.
  Move scratch[MOVE_LIST_SIZE];
  Output out = {scratch, 0, firstOnly};
  int entry = 1;  // every piece of the kind, in list order, as its stage walks them
  SlidingEntries<kStraightFamily>(game, facts, &out, kind, ~Bitboard(0), &entry, 0, 0);
  for (int i = 0; i < out.count && *count < MOVE_LIST_SIZE; i++) list[(*count)++] = scratch[i];
}

void ROKMoveGen(const Game* game, Move* list, int* count, int kind, int firstOnly) {
  FamilyMoves<true>(game, list, count, kind, firstOnly);
}

void BSPMoveGen(const Game* game, Move* list, int* count, int kind, int firstOnly) {
  FamilyMoves<false>(game, list, count, kind, firstOnly);
}

void OpenMoveStream(const Game* game, MoveStream* stream, int quiescence) {
  ReadFacts(game, &stream->facts);
  // The quiescence list: in check every legal move, otherwise only the captures.
  stream->capturesOnly = quiescence && !stream->facts.inCheck;
  stream->mask =
      stream->capturesOnly ? stream->facts.enemy & ~game->kindBits[KING - 1] : ~Bitboard(0);
  stream->stage = 0;
  stream->entry = 1;
  // A list without a king in its first entry has gone wrong: it comes whole.
  stream->wholeList = !KingLeadsTheList(game);
  stream->piece = -1;
}

int NextMoves(const Game* game, MoveStream* stream, Move* list, int count) {
  Output out = {list, count, 0};
  Advance(game, stream, &out, !stream->wholeList);
  // A chunk is one piece's moves: the king's once the stages are done, else
  // those of the entry just before the one the stream goes on from.
  if (!stream->wholeList) stream->piece = stream->stage >= kStageCount ? 0 : stream->entry - 1;
  return out.count;
}

int KingLeadsTheList(const Game* game) {
  return KingLeadsTheList(game->sideToMove == 0 ? game->whitePieces : game->blackPieces);
}

// A whole list is one walk, with no stream to carry on.
int MoveGen(const Game* game, Move* list, int firstOnly) {
  MoveStream stream;
  OpenMoveStream(game, &stream, 0);
  Output out = {list, 0, firstOnly};
  if (WalkWhole(game, stream, &out)) return 1;
  return out.count;
}

int SMoveGen(const Game* game, Move* list) {
  MoveStream stream;
  OpenMoveStream(game, &stream, 1);
  Output out = {list, 0, 0};
  WalkWhole(game, stream, &out);
  return out.count;
}

// ---------------------------------------------------------------- any legal move

// Whether one of sliders, moving along straight lines or diagonals, reaches
// one of targets; a pinned one only along the line of its pin.
template <bool kStraight>
static inline int SliderCanMove(Bitboard sliders, Bitboard occupied, Bitboard targets,
                                Bitboard pinned, int kingSquare) {
  while (sliders) {
    int from = __builtin_ctzll(sliders);
    sliders &= sliders - 1;
    Bitboard allowed = Bit(from) & pinned ? targets & kAttack.line[kingSquare][from] : targets;
    Bitboard reached = kStraight ? RookAttacks(from, occupied) : BishopAttacks(from, occupied);
    if (reached & allowed) return 1;
  }
  return 0;
}

// Whether a piece other than the king has a legal move, given the checkers
// (at most one) and the pinned pieces.
static int OtherPieceCanMove(const Bitboard colours[2], const Bitboard kinds[6], int side,
                             int kingSquare, Bitboard checkers, Bitboard pinned) {
  Bitboard own = colours[side], enemy = colours[1 - side];
  Bitboard occupied = own | enemy;
  Bitboard queens = kinds[QUEEN - 1];
  Bitboard targets = ~own & ~kinds[KING - 1] & EvasionSquares(checkers, kingSquare);
  // A pinned knight never moves; a pinned slider or pawn only along its line.
  Bitboard knights = kinds[KNIGHT - 1] & own & ~pinned;
  while (knights) {
    int from = __builtin_ctzll(knights);
    knights &= knights - 1;
    if (kAttack.knight[from] & targets) return 1;
  }
  if (SliderCanMove<false>((kinds[BISHOP - 1] | queens) & own, occupied, targets, pinned,
                           kingSquare) ||
      SliderCanMove<true>((kinds[ROOK - 1] | queens) & own, occupied, targets, pinned, kingSquare))
    return 1;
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

// Whether the king has a neighbouring square free of own pieces and kings and
// not attacked.
static int KingCanStep(const Bitboard colours[2], const Bitboard kinds[6], int side, int kingSquare,
                       int otherKing) {
  Bitboard occupied = colours[0] | colours[1];
  Bitboard steps = kAttack.king[kingSquare] & ~colours[side] & ~kinds[KING - 1];
  while (steps) {
    int to = __builtin_ctzll(steps);
    steps &= steps - 1;
    if (KingStepIsSafe(colours, kinds, side, kingSquare, to, occupied, otherKing)) return 1;
  }
  return 0;
}

int AnyLegalMove(const Bitboard colours[2], const Bitboard kinds[6], int side, int kingSquare,
                 int otherKing, int* inCheck) {
  KingLines lines = ReadKingLines(colours, kinds, side, kingSquare);
  Bitboard checkers = lines.checkers, pinned = lines.blockers & colours[side];
  int kingsTouch = KingsTouch(kingSquare, otherKing);
  *inCheck = checkers != 0 || kingsTouch;

  // Out of check another piece nearly always moves; in check the king's
  // steps are the quicker answer. Either way the answer is the same.
  if (!checkers && !kingsTouch && OtherPieceCanMove(colours, kinds, side, kingSquare, 0, pinned))
    return 1;
  if (KingCanStep(colours, kinds, side, kingSquare, otherKing)) return 1;
  // Two checkers, or the other king beside ours: only the king can move.
  return checkers && !kingsTouch && !(checkers & (checkers - 1)) &&
         OtherPieceCanMove(colours, kinds, side, kingSquare, checkers, pinned);
}

int UnpinnableMoveExists(Bitboard own, Bitboard occupied, const Bitboard kinds[6], int side,
                         int kingSquare) {
  return FreePawns(own, occupied, kinds, side, kingSquare) || FreeKnights(own, kinds, kingSquare);
}
