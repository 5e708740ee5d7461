// frontier - the leaves of the search scored where they stand: the score after
// one move without building the position, and the nodes whose children are
// leaves (the search's last ply, the end of the capture search), whose moves
// are walked in the generator's order and scored as they are handed over, so
// the common leaf costs a few table reads and no move list is built.
#include "frontier.h"

#include "evalweights.h"
#include "game.h"
#include "movestages.h"

void ReadLeafTotals(const Game* parent, LeafContext* context) {
  context->castlingTerms = CastlingTerms(parent);
  Bitboard bishops = parent->kindBits[BISHOP - 1];
  context->bishopTerms =
      BishopTerms((bishops & parent->colourBits[0]) != 0, (bishops & parent->colourBits[1]) != 0);
  context->baseTotal = parent->materialBalance + context->castlingTerms + context->bishopTerms;
  context->moverSign = parent->sideToMove == 0 ? 1 : -1;
  context->heldRights = parent->whiteShortCastle | parent->whiteLongCastle << 1 |
                        parent->blackShortCastle << 2 | parent->blackLongCastle << 3;
}

void ReadLeafContext(const Game* parent, LeafContext* context) {
  int mover = parent->sideToMove, next = 1 - mover;
  const PieceEntry& moverKing = mover == 0 ? parent->whitePieces[0] : parent->blackPieces[0];
  const PieceEntry& nextKing = mover == 0 ? parent->blackPieces[0] : parent->whitePieces[0];
  int king = SquareOf(nextKing.file, nextKing.rank);
  context->nextKing = king;
  context->moverKing = SquareOf(moverKing.file, moverKing.rank);
  // Only a position whose next king is not attacked can tell checks by the move alone.
  KingLines lines = ReadKingLines(parent->colourBits, parent->kindBits, next, king);
  context->checksKnown = !lines.checkers && !KingsTouch(king, context->moverKing);
  Bitboard occupied = parent->colourBits[0] | parent->colourBits[1];
  Bitboard rookLines = RookAttacks(king, occupied), bishopLines = BishopAttacks(king, occupied);
  context->checkSquares[PAWN - 1] = kAttack.pawnAttackers[mover][king];
  context->checkSquares[KNIGHT - 1] = kAttack.knight[king];
  context->checkSquares[BISHOP - 1] = bishopLines;
  context->checkSquares[ROOK - 1] = rookLines;
  context->checkSquares[QUEEN - 1] = rookLines | bishopLines;
  context->checkSquares[KING - 1] = kAttack.king[king];  // kings side by side
  // Mover's pieces that stand alone between the next king and a mover's slider.
  context->discoverers = lines.blockers & parent->colourBits[mover];
  ReadLeafTotals(parent, context);
  // The next side's pieces that prove it a move after most moves.
  Bitboard own = parent->colourBits[next];
  context->freeKnights = FreeKnights(own, parent->kindBits, king);
  context->freePawns = FreePawns(own, occupied, parent->kindBits, next, king);
  // A move to an empty square takes nothing, and blocks a free pawn only by
  // standing in front of it: that matters when it is the only free mover.
  Bitboard pawns = context->freePawns;
  if (context->freeKnights || (pawns & (pawns - 1)))
    context->quietKeepsFreeMover = ~Bitboard(0);
  else
    context->quietKeepsFreeMover = ~(next == 1 ? pawns >> 8 : pawns << 8);
  if (!context->freeKnights && !pawns) context->quietKeepsFreeMover = 0;
}

int ScoreAfterMove(const Game* parent, const Move& move, int withMoves, int bound,
                   const LeafContext* context, Move* history) {
  int ff = move.from.file, fr = move.from.rank, tf = move.to.file, tr = move.to.rank;
  PieceCode moving = parent->board[ff][fr];
  PieceCode target = parent->board[tf][tr];
  int kind = moving > 0 ? moving : -moving;
  if (IsSpecialMove(kind, target, ff, tf, tr)) {  // castling, promotion, en passant: on a copy
    Game child;
    PlayOnCopy(parent, move, &child, history);
    return withMoves ? QuickEvaluate(&child) : QuickEvaluateM(&child);
  }
  int ply = parent->ply + 1;
  if (ply > 0 && ply < HISTORY_SIZE) history[ply] = move;  // as MakeMove records it

  int white = parent->sideToMove == 0;
  int from = SquareOf(ff, fr), to = SquareOf(tf, tr);
  int lost = RightsLost(white, kind, ff, target, tf, tr);
  int castlingTerms;
  if (context != nullptr && lost == 0) {
    castlingTerms = context->castlingTerms;
  } else {
    castlingTerms =
        CastlingTerms(parent->whiteShortCastle & !(lost & 1), parent->whiteLongCastle & !(lost & 2),
                      parent->whiteCastled, parent->blackShortCastle & !(lost & 4),
                      parent->blackLongCastle & !(lost & 8), parent->blackCastled);
  }
  // The balance counts a colour's first bishop as a further one: a captured
  // bishop may take the difference away.
  Bitboard bishops = parent->kindBits[BISHOP - 1];
  if (target == BISHOP || target == -BISHOP) bishops &= ~(Bitboard(1) << to);
  int balance = parent->materialBalance + kBalance.values[moving + KING][to] -
                kBalance.values[moving + KING][from] - kBalance.values[target + KING][to];
  int total =
      balance + castlingTerms +
      BishopTerms((bishops & parent->colourBits[0]) != 0, (bishops & parent->colourBits[1]) != 0);
  int side = 1 - parent->sideToMove;  // the side that moves next
  int score = side == 0 ? total : -total;
  if (!withMoves) return score;

  // With a legal move the score stands, without one it is 0 (stalemate) or,
  // in check, a mate. When both of the first two are at or above bound and the
  // king is not in check, the caller cannot tell them apart: no need to look.
  Bitboard path = (Bitboard(1) << from) | (Bitboard(1) << to);
  int mover = moving > 0 ? 0 : 1;
  Bitboard colours[2], kinds[6];
  if (context != nullptr && context->checksKnown) {
    int checks = (context->checkSquares[kind - 1] >> to) & 1;
    checks |= ((context->discoverers >> from) & 1) &&
              !((kAttack.line[context->nextKing][from] >> to) & 1);
    if (!checks) {
      if (score >= bound && 0 >= bound) return score;
      // Not in check: a knight or a pawn off the king's lines proves a move,
      // first one that had a square before the move and keeps it.
      if (kind != KING && FreeMoverRemains(context, to)) return score;
      Bitboard kept = target != 0 ? ~(Bitboard(1) << to) : ~Bitboard(0);
      Bitboard occupied =
          ((parent->colourBits[0] | parent->colourBits[1]) & ~(Bitboard(1) << from)) |
          (Bitboard(1) << to);
      if (UnpinnableMoveExists(parent->colourBits[side] & kept, occupied, parent->kindBits, side,
                               context->nextKing))
        return score;
    }
  }
  // The bitboards and the kings after the move.
  Bitboard kept = target != 0 ? ~(Bitboard(1) << to) : ~Bitboard(0);
  colours[mover] = parent->colourBits[mover] ^ path;
  colours[1 - mover] = parent->colourBits[1 - mover] & kept;
  for (int k = 0; k < 6; k++) kinds[k] = parent->kindBits[k];
  if (target != 0) kinds[(target > 0 ? target : -target) - 1] &= kept;
  kinds[kind - 1] ^= path;
  const PieceEntry& ownKing = white ? parent->whitePieces[0] : parent->blackPieces[0];
  const PieceEntry& nextKing = white ? parent->blackPieces[0] : parent->whitePieces[0];
  int moverKing = kind == KING ? to : SquareOf(ownKing.file, ownKing.rank);
  int nextKingSquare = SquareOf(nextKing.file, nextKing.rank);
  // Without the parent's facts, a king out of check is asked of the bitboards.
  if ((context == nullptr || !context->checksKnown) && score >= bound && 0 >= bound &&
      !KingSquareAttacked(colours, kinds, side, nextKingSquare, colours[0] | colours[1], 0,
                          moverKing))
    return score;
  int inCheck;
  if (AnyLegalMove(colours, kinds, side, nextKingSquare, moverKing, &inCheck)) return score;
  if (kind == PAWN && (tr - fr == 2 || fr - tr == 2)) {
    // The one reply may be an en-passant capture of this pawn: ask a copy.
    Game child;
    PlayOnCopy(parent, move, &child, history);
    return QuickEvaluate(&child);
  }
  return inCheck ? -MATE_SCORE : 0;
}

namespace {

// The squares of each piece code grouped by the value the balance gives the
// piece there, best for its own side first: the best value over a set of
// squares is that of the first group the set meets.
struct ValueTiers {
  static constexpr int kMost = 16;
  Bitboard squares[13][kMost];
  int16_t values[13][kMost];
};

constexpr ValueTiers BuildValueTiers() {
  ValueTiers t{};
  for (int code = -KING; code <= KING; code++) {
    if (code == 0) continue;
    int sign = code > 0 ? 1 : -1;
    Bitboard left = ~Bitboard(0);
    for (int tier = 0; left; tier++) {
      int top = __builtin_ctzll(left);
      for (int sq = 0; sq < 64; sq++)
        if ((left >> sq & 1) && sign * KeptTerms((PieceCode)code, sq % 8, sq / 8) >
                                    sign * KeptTerms((PieceCode)code, top % 8, top / 8))
          top = sq;
      int value = KeptTerms((PieceCode)code, top % 8, top / 8);
      for (int sq = 0; sq < 64; sq++)
        if ((left >> sq & 1) && KeptTerms((PieceCode)code, sq % 8, sq / 8) == value)
          t.squares[code + KING][tier] |= Bitboard(1) << sq;
      t.values[code + KING][tier] = (int16_t)value;
      left &= ~t.squares[code + KING][tier];
    }
  }
  return t;
}

constexpr ValueTiers kValueTiers = BuildValueTiers();

// The balance's best value, for its own side, of a piece of code on one of squares.
inline int BestSquareValue(PieceCode code, Bitboard squares) {
  const Bitboard* tiers = kValueTiers.squares[code + KING];
  int tier = 0;
  while (!(tiers[tier] & squares)) tier++;
  return kValueTiers.values[code + KING][tier];
}

// The next king's steps that stand before the mover moves: onto a square
// free of its own pieces and of kings, not beside the mover's king, and
// attacked by no piece of the mover, seen through the next king itself.
[[gnu::noinline]] Bitboard ReadNextKingSteps(const Game* game, const LeafContext* context) {
  int mover = game->sideToMove, king = context->nextKing;
  Bitboard occupied = (game->colourBits[0] | game->colourBits[1]) & ~(Bitboard(1) << king);
  Bitboard squares = kAttack.king[king] & ~game->colourBits[1 - mover] &
                     ~game->kindBits[KING - 1] & ~kAttack.king[context->moverKing];
  Bitboard steps = 0;
  while (squares) {
    int square = __builtin_ctzll(squares);
    squares &= squares - 1;
    if (!AttackersTo(game->colourBits, game->kindBits, mover, square, occupied))
      steps |= Bitboard(1) << square;
  }
  return steps;
}

// The squares a piece of kind (not a king) of side on square attacks.
inline Bitboard PieceAttacks(int kind, int side, int square, Bitboard occupied) {
  switch (kind) {
    case PAWN: return kAttack.pawnAttackers[1 - side][square];
    case KNIGHT: return kAttack.knight[square];
    case BISHOP: return BishopAttacks(square, occupied);
    case ROOK: return RookAttacks(square, occupied);
    default: return RookAttacks(square, occupied) | BishopAttacks(square, occupied);
  }
}

// Receives the moves of a node whose children are leaves and keeps the best
// leaf value, as the search's loop over a listed node would. kWithMoves scores
// the leaves with the legal-move test (the last ply), else by material and
// placement alone (the end of the capture search).
template <bool kWithMoves>
struct LeafScorer {
  // The walk hands over a slider's or a knight's targets at once.
  static constexpr bool kTakesWholePieces = true;
  // In the capture search most pieces have nothing to take: they are begun
  // only when they have (the last ply's walk is laid out for beginning each).
  static constexpr bool kBeginsAtFirstMove = !kWithMoves;

  const Game* game;
  const LeafContext* context;
  Move* history;  // the search's, where a leaf scored in full records its move
  int beta;
  int best;
  int count;
  // The last move: its squares and promotion, or, after a piece whose
  // targets were taken at once, its square, its targets and how their last
  // is found. Packing it into a Move waits for the walk's end.
  int lastFrom, lastTo, lastPromotion;
  Bitboard lastTargets;
  int (*lastOf)(int from, Bitboard targets);
  // The capture search's last move as it came: it never takes a piece's
  // targets at once, so the fields above stay unused there.
  Move lastMove;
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
  // The next king's steps before the move (ReadNextKingSteps), read at the
  // first move that needs them.
  Bitboard kingSteps;
  int kingStepsRead;

  // The piece's own terms are worked out at its first move: most pieces of a
  // capture-search node have none.
  void BeginPiece(int ff, int fr, int) {
    from = SquareOf(ff, fr);
    prepared = 0;
  }

  // Kept out of line on the last ply, where few pieces reach it; in the
  // capture search nearly every piece that reaches it has a capture to score.
  void PreparePiece() {
    if constexpr (kWithMoves) PreparePieceAside();
    else PreparePieceHere();
  }
  [[gnu::noinline]] void PreparePieceAside() { PreparePieceHere(); }
  [[gnu::always_inline]] void PreparePieceHere() {
    PieceCode code = game->board[from & 7][from >> 3];
    PreparePieceOf(code, code > 0 ? code : -code);
  }
  // code: the board's on the piece's square, of kind (a constant where the
  // walk knows it, which folds the tests of kind away).
  [[gnu::always_inline]] void PreparePieceOf(PieceCode code, int pieceKind) {
    prepared = 1;
    fromFile = from & 7;
    moving = code;
    kind = pieceKind;
    plain = pieceKind >= PAWN && pieceKind <= KING;
    if (!plain) return;
    pieceLost =
        RightsLost(game->sideToMove == 0, pieceKind, fromFile, 0, 0, 0) & context->heldRights;
    movingValues = kBalance.values[moving + KING];
    pieceBase = context->baseTotal - movingValues[from] + CastlingShift(pieceLost);
    if (!kWithMoves) return;
    checking = context->checkSquares[pieceKind - 1];
    if ((context->discoverers >> from) & 1) checking |= ~kAttack.line[context->nextKing][from];
  }

  // The board holds the pawn code for the piece begun: prepared here.
  void PawnAgrees(PieceCode code) { PreparePieceOf(code, PAWN); }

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
    *value = context->moverSign * (pieceBase + targetTerms + movingValues[to]);
    if (!kWithMoves) return 1;
    if (kind == KING) {
      if ((checking >> to) & 1) return 0;
      return *value <= best && best >= 0;  // neither it nor a stalemate counts
    }
    if (!((checking >> to) & 1)) {
      if (*value <= best && best >= 0) return 1;
      if (FreeMoverRemains(context, to)) return 1;
    }
    // A check, or no free mover left: a step of the next king still proves a move.
    return NextKingKeepsAStep(to);
  }

  // Whether one of the next king's steps stands after the current piece
  // moves to square: the piece does not land on it or attack it there, and
  // it is not on a line through the square left, which may open onto it.
  [[gnu::noinline]] int NextKingKeepsAStep(int square) {
    if (!kingStepsRead) {
      kingStepsRead = 1;
      kingSteps = ReadNextKingSteps(game, context);
    }
    Bitboard steps = kingSteps & ~(Bitboard(1) << square);
    if (!steps) return 0;
    Bitboard occupied = (game->colourBits[0] | game->colourBits[1]) & ~(Bitboard(1) << from);
    occupied = (occupied | (Bitboard(1) << square)) & ~(Bitboard(1) << context->nextKing);
    steps &= ~PieceAttacks(kind, game->sideToMove, square, occupied);
    if (!steps) return 0;
    return (steps & ~(RookAttacks(from, occupied) | BishopAttacks(from, occupied))) != 0;
  }

  Move Last() const {
    if constexpr (!kWithMoves) return lastMove;
    int to = lastOf != nullptr ? lastOf(lastFrom, lastTargets) : lastTo;
    return {{(uint8_t)(lastFrom & 7), (uint8_t)(lastFrom >> 3)},
            {(uint8_t)(to & 7), (uint8_t)(to >> 3)},
            (uint8_t)lastPromotion};
  }

  // The leaf value through the full answer, kept out of the common path.
  [[gnu::noinline]] int FullValue(Move move) const {
    if (kWithMoves)
      return -ScoreAfterMove(game, move, 1, -best, context, history);  // only above best counts
    return -ScoreAfterMove(game, move, 0, MATE_SCORE + 1, nullptr, history);
  }

  // Scores one move into best; returns 1 when it reaches beta.
  int Score(int ff, int fr, int tf, int tr, int promotion) {
    int value;
    if (!QuickValue(SquareOf(ff, fr), tf, tr, &value))
      value = FullValue({{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)promotion});
    if (value > best) best = value;
    return best >= beta;
  }

  int Add(int ff, int fr, int tf, int tr, int promotion) {
    if (count >= MOVE_LIST_SIZE) return 0;  // as a full list drops the rest
    count++;
    if constexpr (kWithMoves) {
      lastFrom = SquareOf(ff, fr);
      lastTo = SquareOf(tf, tr);
      lastPromotion = promotion;
      lastOf = nullptr;
    } else {
      lastMove = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)promotion};
    }
    return Score(ff, fr, tf, tr, promotion);
  }

  // The targets of one slider or knight, handed over in Order. On the last
  // ply the quiet moves that give no check and leave the next side a free
  // mover have values known from the square alone: the best of them is
  // taken at once, and only the other moves are scored one by one. best ends
  // as the walk in order would leave it, and so does the count, as long as
  // no quiet move reaches beta; when one may, the piece is walked in order.
  template <class Order, int kKind>
  int PieceMoves(int ff, int fr, Bitboard targets, PieceCode code) {
    static_assert(kKind >= BISHOP && kKind <= QUEEN, "only sliders and knights come whole");
    // Every slider and knight that comes here has moves to score: prepared
    // in line, unlike the pawns and the king, which come by Add.
    if (!prepared) PreparePieceOf(code, kKind);
    if constexpr (kWithMoves) {
      int n = CountSquares(targets);
      if (count + n <= MOVE_LIST_SIZE) {
        Bitboard empty = ~(game->colourBits[0] | game->colourBits[1]);
        Bitboard known = targets & empty & ~checking & context->quietKeepsFreeMover;
        if (!known) return PieceMovesAtOnce<Order>(ff, fr, targets, known, n);
        // When even the piece's best square stays at or below best (itself
        // below beta), the known moves change nothing: no square to find.
        int ceiling = context->moverSign * (pieceBase + kValueTiers.values[moving + KING][0]);
        if (ceiling > best) {
          int top = context->moverSign * (pieceBase + BestSquareValue(moving, known));
          if (top >= beta)
            return Order::Each(from, targets,
                               [&](int to) { return Add(ff, fr, to & 7, to >> 3, 0); });
          if (top > best) best = top;
        }
        if (!(targets & ~known)) return TookEveryMove<Order>(targets, n);  // nothing else to score
        return PieceMovesAtOnce<Order>(ff, fr, targets, known, n);
      }
      return Order::Each(from, targets, [&](int to) { return Add(ff, fr, to & 7, to >> 3, 0); });
    } else {
      return Order::Each(from, targets, [&](int to) { return AddPieceMove(ff, fr, to); });
    }
  }

  // Add for a prepared slider or knight in the capture search, in line: its
  // moves need none of QuickValue's tests for pawns and kings.
  int AddPieceMove(int ff, int fr, int to) {
    if (count >= MOVE_LIST_SIZE) return 0;  // as a full list drops the rest
    count++;
    int tf = to & 7, tr = to >> 3;
    lastMove = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, 0};
    PieceCode target = game->board[tf][tr];
    int targetTerms = 0;
    int value;
    if (target == 0 || TakenTerms(target, tf, tr, &targetTerms))
      value = context->moverSign * (pieceBase + targetTerms + movingValues[to]);
    else value = FullValue(lastMove);
    if (value > best) best = value;
    return best >= beta;
  }

  // The rest of PieceMoves once best holds the known moves' best.
  template <class Order>
  int PieceMovesAtOnce(int ff, int fr, Bitboard targets, Bitboard known, int n) {
    // A value at or below best changes nothing, so the others may come after
    // the known ones; the first to reach beta is the first in order to.
    int cut = -1;
    Bitboard others = targets & ~known;
    if (others && Order::Each(from, others, [&](int to) {
          if (!Score(ff, fr, to & 7, to >> 3, 0)) return 0;
          cut = to;
          return 1;
        })) {
      count += stages::CountBefore<Order>(from, targets, cut) + 1;
      lastFrom = from;
      lastTo = cut;
      lastPromotion = 0;
      lastOf = nullptr;
      return 1;
    }
    return TookEveryMove<Order>(targets, n);
  }

  // Counts the piece's n moves to targets as walked, none reaching beta.
  template <class Order>
  int TookEveryMove(Bitboard targets, int n) {
    count += n;
    lastFrom = from;
    lastTargets = targets;
    lastPromotion = 0;
    lastOf = &Order::Last;
    return 0;
  }
};

// Walks the stream's moves into a scorer, counting them as searched nodes.
template <bool kWithMoves>
LeafScorer<kWithMoves> WalkLeaves(SearchState* search, const Game* game, MoveStream* stream,
                                  const LeafContext* context, int beta) {
  LeafScorer<kWithMoves> scorer;
  scorer.game = game;
  scorer.context = context;
  scorer.history = search->history;
  scorer.beta = beta;
  scorer.best = -MATE_SCORE;
  scorer.count = 0;
  scorer.plain = 0;
  scorer.kingStepsRead = 0;
  stages::WalkWhole(game, *stream, &scorer);
  search->nodes += scorer.count;
  if (scorer.count == 0) return scorer;
  int ply = game->ply + 1;  // the history holds the last leaf's move, as playing it records it
  if (ply > 0 && ply < HISTORY_SIZE) search->history[ply] = scorer.Last();
  return scorer;
}

}  // namespace

int ScoreFrontier(SearchState* search, const Game* game, int beta, int* value) {
  MoveStream stream;
  OpenMoveStream(game, &stream, 0);
  if (stream.wholeList) return 0;
  LeafContext context;
  ReadLeafContext(game, &context);
  if (!context.checksKnown) return 0;
  LeafScorer<true> scorer = WalkLeaves<true>(search, game, &stream, &context, beta);
  *value = scorer.count > 0       ? scorer.best
           : stream.facts.inCheck ? -MATE_SCORE
                                  : 0;  // or mated, or stalemate
  return 1;
}

int ScoreCaptureLeaves(SearchState* search, const Game* game, MoveStream* stream, int beta,
                       int* best, int* standing) {
  LeafContext context;
  ReadLeafTotals(game, &context);
  *standing = context.moverSign * context.baseTotal;
  LeafScorer<false> scorer = WalkLeaves<false>(search, game, stream, &context, beta);
  *best = scorer.best;
  return scorer.count;
}
