// frontier - the nodes whose children are leaves, at the search's last ply
// and at the end of the capture search: the moves are walked in the
// generator's order and each leaf is scored as it is handed over, so the
// common leaf costs a few table reads and no move list is built.
#include "evalweights.h"
#include "game.h"
#include "movestages.h"

namespace {

// Receives the moves of a node whose children are leaves and keeps the best
// leaf value, as the search's loop over a listed node would. kWithMoves scores
// the leaves with the legal-move test (the last ply), else by material and
// placement alone (the end of the capture search).
template <bool kWithMoves>
struct LeafScorer {
  const Game* game;
  const LeafContext* context;
  int alpha;  // raised to the best before the last move when the walk ends, as the
              // search's loop raises it before each move
  int beta;
  int best;
  int count;
  int bestBefore;  // the best before the last move
  // The last move, as ints: packing it into a Move waits for the walk's end.
  int lastFromFile, lastFromRank, lastToFile, lastToRank, lastPromotion;
  // The piece whose moves come next, as the board has it.
  PieceCode moving;
  const int16_t* movingValues;  // its material and square terms by square
  int kind;
  int fromFile;
  int from;
  int prepared;       // the fields below are worked out
  int plain;          // its ordinary moves can be scored here
  int pieceBase;      // the leaf total, White's view, but for the target square's terms
  int pieceLost;      // the held castling rights its move takes away
  Bitboard checking;  // target squares on which it gives check

  // The piece's own terms are worked out at its first move: most pieces of a
  // capture-search node have none.
  void BeginPiece(int ff, int fr) {
    from = SquareOf(ff, fr);
    prepared = 0;
  }

  [[gnu::noinline]] void PreparePiece() {
    prepared = 1;
    fromFile = from & 7;
    moving = game->board[fromFile][from >> 3];
    kind = moving > 0 ? moving : -moving;
    plain = kind >= PAWN && kind <= KING;
    if (!plain) return;
    pieceLost = RightsLost(game->sideToMove == 0, kind, fromFile, 0, 0, 0) & context->heldRights;
    movingValues = kBalance.values[moving + KING];
    pieceBase = context->baseTotal - movingValues[from] + CastlingShift(pieceLost);
    if (!kWithMoves) return;
    checking = context->checkSquares[kind - 1];
    if ((context->discoverers >> from) & 1) checking |= ~kAttack.line[context->nextKing][from];
  }

  // How the castling terms, White's view, change when the held rights lost go.
  static int CastlingShift(int lost) { return kCastlingLoss.byLost[lost & 15]; }

  // How the bishop terms change when the bishop on square is taken: a colour
  // may lose its last one.
  int BishopShift(int square) const {
    Bitboard left = game->kindBits[BISHOP - 1] & ~(Bitboard(1) << square);
    int terms = BishopTerms((left & game->colourBits[0]) != 0, (left & game->colourBits[1]) != 0);
    return terms - context->bishopTerms;
  }

  // The terms a capture of target on (tf, tr) takes away, when they are
  // known here: its own, and the loss of a colour's last bishop.
  int TakenTerms(PieceCode target, int tf, int tr, int* terms) const {
    if (target > KING || target < -KING) return 0;
    if (RightsLost(0, 0, 0, target, tf, tr) & context->heldRights & ~pieceLost) return 0;
    *terms = -kBalance.values[target + KING][SquareOf(tf, tr)];
    if (target == BISHOP || target == -BISHOP) *terms += BishopShift(SquareOf(tf, tr));
    return 1;
  }
  // The same kept out of line for the last ply, where most leaves take nothing.
  [[gnu::noinline]] int TakenTermsAside(PieceCode target, int tf, int tr, int* terms) const {
    return TakenTerms(target, tf, tr, terms);
  }

  // The leaf value of an ordinary move that gives no check, when it is known
  // without the full answer: a value at or below a best of 0 or more, or one
  // whose next side keeps a knight or pawn move. Returns 0 when unknown.
  int QuickValue(int square, int tf, int tr, int* value) {
    if (square != from) return 0;
    if (!prepared) PreparePiece();
    if (!plain) return 0;
    PieceCode target = game->board[tf][tr];
    int targetTerms = 0;  // what taking the target changes, White's view
    if (target != 0 && !(kWithMoves ? TakenTermsAside(target, tf, tr, &targetTerms)
                                    : TakenTerms(target, tf, tr, &targetTerms)))
      return 0;
    if (kind == PAWN && (tr == 0 || tr == 7 || (fromFile != tf && target == 0))) return 0;
    if (kind == KING && (tf - fromFile == 2 || fromFile - tf == 2)) return 0;
    int to = SquareOf(tf, tr);
    if (kWithMoves && ((checking >> to) & 1)) return 0;
    *value = context->moverSign * (pieceBase + targetTerms + movingValues[to]);
    if (!kWithMoves) return 1;
    if (*value <= best && best >= 0) return 1;  // neither it nor a stalemate counts
    if (kind == KING) return 0;
    return FreeMoverRemains(context, to);
  }

  Move Last() const {
    return {{(uint8_t)lastFromFile, (uint8_t)lastFromRank},
            {(uint8_t)lastToFile, (uint8_t)lastToRank},
            (uint8_t)lastPromotion};
  }

  // The leaf value through the full answer, kept out of Add so that the
  // common path stays small.
  [[gnu::noinline]] int FullValue() const {
    if (kWithMoves)
      return -ScoreAfterMove(game, Last(), 1, -best, context);  // only above best counts
    return -ScoreAfterMove(game, Last(), 0);
  }

  int Add(int ff, int fr, int tf, int tr, int promotion) {
    if (count >= MOVE_LIST_SIZE) return 0;  // as a full list drops the rest
    count++;
    bestBefore = best;
    lastFromFile = ff;
    lastFromRank = fr;
    lastToFile = tf;
    lastToRank = tr;
    lastPromotion = promotion;
    int value;
    if (!QuickValue(SquareOf(ff, fr), tf, tr, &value)) value = FullValue();
    if (value > best) best = value;
    return best >= beta;
  }
};

// Walks the stream's moves into a scorer, counting them as searched nodes.
template <bool kWithMoves>
LeafScorer<kWithMoves> WalkLeaves(const Game* game, MoveStream* stream, const LeafContext* context,
                                  int alpha, int beta) {
  LeafScorer<kWithMoves> scorer;
  scorer.game = game;
  scorer.context = context;
  scorer.alpha = alpha;
  scorer.beta = beta;
  scorer.best = -MATE_SCORE;
  scorer.count = 0;
  scorer.plain = 0;
  stages::WalkWhole(game, *stream, &scorer);
  searchNodes += scorer.count;
  if (scorer.count == 0) return scorer;
  if (scorer.bestBefore > scorer.alpha) scorer.alpha = scorer.bestBefore;
  int ply = game->ply + 1;  // the history holds the last leaf's move, as playing it records it
  if (ply > 0 && ply < HISTORY_SIZE) historie[ply] = scorer.Last();
  return scorer;
}

}  // namespace

int ScoreFrontier(const Game* game, int beta, int* value) {
  MoveStream stream;
  OpenMoveStream(game, &stream, 0);
  if (stream.wholeList) return 0;
  LeafContext context;
  ReadLeafContext(game, &context);
  if (!context.checksKnown) return 0;
  LeafScorer<true> scorer = WalkLeaves<true>(game, &stream, &context, -MATE_SCORE, beta);
  *value = scorer.count > 0       ? scorer.best
           : stream.facts.inCheck ? -MATE_SCORE
                                  : 0;  // or mated, or stalemate
  return 1;
}

int ScoreCaptureLeaves(const Game* game, MoveStream* stream, int* alpha, int beta, int* best) {
  LeafContext context;
  ReadLeafTotals(game, &context);
  LeafScorer<false> scorer = WalkLeaves<false>(game, stream, &context, *alpha, beta);
  *alpha = scorer.alpha;
  *best = scorer.best;
  return scorer.count;
}
