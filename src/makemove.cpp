// makemove - playing a half-move on a position, and the engine's move choice.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game.h"
#include "line.h"

Move historie[HISTORY_SIZE];
SearchSummary lastSearch;

static const char* const kMoveError = "# Internal error (%s, line %d)\n";

// Moves the castling rook from its corner to the square beside the king.
static void MoveCastlingRook(Game* game, PieceEntry* list, int fromFile, int toFile, int rank,
                             int errorLine) {
  Square corner = {(uint8_t)fromFile, (uint8_t)rank};
  int index;
  if (!FindPiece(corner, game, list, &index)) InternalError(kMoveError, "makemove", errorLine);
  list[index].file = (uint8_t)toFile;
  PieceCode rook = game->board[fromFile][rank];
  ClearCode(game, fromFile, rank);
  ClearCode(game, toFile, rank);
  PlaceCode(game, toFile, rank, rook);
}

// The entry of list holding code on (file, rank), or -1: FindPiece's scan.
static inline int FindEntry(const PieceEntry* list, PieceCode code, int file, int rank) {
  if (code == 0) return -1;  // an empty square must never match a free entry
  // Each entry read as one 32-bit word: kind, file, rank and the next entry's kind.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(list);
  uint32_t wanted = (uint8_t)code | (uint32_t)file << 8 | (uint32_t)rank << 16;
  for (int i = 0; i < 15; i++) {
    uint32_t word;
    memcpy(&word, bytes + 3 * i, sizeof word);
    if ((word & 0xffffff) == wanted) return i;
  }
  return list[15].kind == code && list[15].file == file && list[15].rank == rank ? 15 : -1;
}

// Writes into after the list before with entry j taken out as RemovePiece
// does it: from the first free entry on, every entry moves one place forward
// and entry 15 becomes free, keeping its square.
static inline void TakeEntry(const PieceEntry* before, PieceEntry* after, int j) {
  int first = j;
  for (int k = 0; k < j; k++)
    if (before[k].kind == 0) {
      first = k;
      break;
    }
  for (int k = first; k < 15; k++) {
    after[k] = before[k + 1];
    if (k + 1 == j) after[k].kind = 0;
  }
  after[15].kind = 0;
}

static inline int BalanceOf(PieceCode code, int square) {
  return code >= -KING && code <= KING ? kBalance.values[code + KING][square]
                                       : PieceBalance(code, square % 8, square / 8);
}

static inline int KindIndex(PieceCode code) {
  int kind = code > 0 ? code : -code;
  return kind >= PAWN && kind <= KING ? kind - 1 : -1;
}

// PlayOnCopy for every move, castling, promotion and en passant included.
// Every value is read from the parent, which the caller has not just written,
// and the child is only written.
[[gnu::noinline]] static void PlayAnyOnCopy(const Game* parent, const Move& move, Game* child) {
  *child = *parent;
  int white = parent->sideToMove == 0;
  int us = white ? 0 : 1;
  const PieceEntry* ownBefore = white ? parent->whitePieces : parent->blackPieces;
  const PieceEntry* enemyBefore = white ? parent->blackPieces : parent->whitePieces;
  PieceEntry* own = white ? child->whitePieces : child->blackPieces;
  PieceEntry* enemy = white ? child->blackPieces : child->whitePieces;
  int ff = move.from.file, fr = move.from.rank, tf = move.to.file, tr = move.to.rank;
  int from = SquareOf(ff, fr), to = SquareOf(tf, tr);
  PieceCode moving = parent->board[ff][fr];
  PieceCode target = parent->board[tf][tr];

  int i = FindEntry(ownBefore, moving, ff, fr);
  if (i < 0) {
    fprintf(stderr, kMoveError, "makemove", white ? 38 : 48);
    PrintBoard(*parent);
    EndAfterInternalError();
  }
  own[i].file = (uint8_t)tf;
  own[i].rank = (uint8_t)tr;

  int8_t rights[2][2] = {{parent->whiteShortCastle, parent->whiteLongCastle},
                         {parent->blackShortCastle, parent->blackLongCastle}};
  PieceCode kind = ownBefore[i].kind;
  if (kind == KING || kind == -KING) {
    rights[us][0] = rights[us][1] = 0;
  } else if (kind == ROOK || kind == -ROOK) {
    // Any rook of the side leaving the a- or h-file clears that side's right.
    if (ff == 7) rights[us][0] = 0;
    if (ff == 0) rights[us][1] = 0;
  }

  // What leaves the board: a captured piece, on the target square or passed
  // en passant.
  int takenSquare = -1;
  PieceCode taken = 0;
  if (target != 0) {
    // A capture on a corner takes the right of that corner, whatever stood there.
    if (tr == 0 || tr == 7) {
      if (tf == 7) rights[tr == 0 ? 0 : 1][0] = 0;
      if (tf == 0) rights[tr == 0 ? 0 : 1][1] = 0;
    }
    int j = FindEntry(enemyBefore, target, tf, tr);
    if (j < 0) InternalError(kMoveError, "makemove", white ? 115 : 107);
    TakeEntry(enemyBefore, enemy, j);
    takenSquare = to;
    taken = target;
  } else if (tf == parent->epFile && (moving == PAWN || moving == -PAWN) && ff != tf) {
    int victimRank = white ? 4 : 3;
    PieceCode victim = parent->board[tf][victimRank];
    int j = FindEntry(enemyBefore, victim, tf, victimRank);
    if (j < 0) InternalError(kMoveError, "makemove", white ? 163 : 155);
    TakeEntry(enemyBefore, enemy, j);
    child->board[tf][victimRank] = 0;
    takenSquare = SquareOf(tf, victimRank);
    taken = victim;
  }

  Bitboard path = (Bitboard(1) << from) | (Bitboard(1) << to);
  Bitboard kept = takenSquare >= 0 ? ~(Bitboard(1) << takenSquare) : ~Bitboard(0);
  int mover = moving > 0 ? 0 : 1;
  int takenIndex = taken != 0 ? KindIndex(taken) : -1;
  int movingIndex = KindIndex(moving);
  child->board[ff][fr] = 0;
  child->board[tf][tr] = moving;
  child->colourBits[mover] = parent->colourBits[mover] ^ path;
  child->colourBits[1 - mover] = parent->colourBits[1 - mover] & kept;
  if (takenIndex >= 0) child->kindBits[takenIndex] = parent->kindBits[takenIndex] & kept;
  if (movingIndex >= 0) {
    Bitboard bits =
        movingIndex == takenIndex ? child->kindBits[movingIndex] : parent->kindBits[movingIndex];
    child->kindBits[movingIndex] = bits ^ path;
  }
  int32_t balance = parent->materialBalance + BalanceOf(moving, to) - BalanceOf(moving, from);
  if (taken != 0) balance -= BalanceOf(taken, takenSquare);
  child->materialBalance = balance;
  child->whiteShortCastle = rights[0][0];
  child->whiteLongCastle = rights[0][1];
  child->blackShortCastle = rights[1][0];
  child->blackLongCastle = rights[1][1];

  if (kind == PAWN || kind == -PAWN) {
    child->epFile = (int8_t)(tr - fr == (white ? 2 : -2) ? tf : -1);
    if (tr == (white ? 7 : 0)) {
      if (move.promotion == 0) InternalError(kMoveError, "makemove", 312);
      PieceCode promoted = (PieceCode)(white ? move.promotion : -move.promotion);
      own[i].kind = promoted;
      ClearCode(child, tf, tr);
      PlaceCode(child, tf, tr, promoted);
    }
  } else {
    child->epFile = -1;
    if ((kind == KING || kind == -KING) && ff == 4) {
      if (tf == 6 && fr == 0) {
        child->whiteCastled = 1;
        MoveCastlingRook(child, child->whitePieces, 7, 5, 0, 217);
      } else if (tf == 2 && fr == 0) {
        child->whiteCastled = 1;
        MoveCastlingRook(child, child->whitePieces, 0, 3, 0, 237);
      } else if (tf == 6 && fr == 7) {
        child->blackCastled = 1;
        MoveCastlingRook(child, child->blackPieces, 7, 5, 7, 257);
      } else if (tf == 2 && fr == 7) {
        child->blackCastled = 1;
        MoveCastlingRook(child, child->blackPieces, 0, 3, 7, 277);
      }
    }
  }

  child->ply = parent->ply + 1;
  // The history has room for every line we play; never write past it.
  if (child->ply > 0 && child->ply < HISTORY_SIZE) historie[child->ply] = move;
  child->sideToMove = (int8_t)(white ? 1 : 0);
}

void PlayOnCopy(const Game* parent, const Move& move, Game* child) {
  int ff = move.from.file, fr = move.from.rank, tf = move.to.file, tr = move.to.rank;
  PieceCode moving = parent->board[ff][fr];
  PieceCode target = parent->board[tf][tr];
  int kind = moving > 0 ? moving : -moving;
  if (IsSpecialMove(kind, target, ff, tf, tr)) {
    PlayAnyOnCopy(parent, move, child);
    return;
  }
  int white = parent->sideToMove == 0;
  const PieceEntry* ownBefore = white ? parent->whitePieces : parent->blackPieces;
  int i = FindEntry(ownBefore, moving, ff, fr);
  if (i < 0) {  // the general path reports it, from a copy when the records are one
    Game before = *parent;
    PlayAnyOnCopy(&before, move, child);
    return;
  }
  // Below, every field of the parent is read before the same field of the
  // child is written, so MakeMove may pass one record as both.
  if (child != parent) *child = *parent;
  PieceEntry* own = white ? child->whitePieces : child->blackPieces;
  own[i].file = (uint8_t)tf;
  own[i].rank = (uint8_t)tr;
  int from = SquareOf(ff, fr), to = SquareOf(tf, tr);
  Bitboard path = (Bitboard(1) << from) | (Bitboard(1) << to);
  int mover = moving > 0 ? 0 : 1;
  child->board[ff][fr] = 0;
  child->board[tf][tr] = moving;
  int32_t balance = parent->materialBalance + kBalance.values[moving + KING][to] -
                    kBalance.values[moving + KING][from];
  if (target == 0) {
    child->colourBits[mover] = parent->colourBits[mover] ^ path;
    child->kindBits[kind - 1] = parent->kindBits[kind - 1] ^ path;
  } else {
    const PieceEntry* enemyBefore = white ? parent->blackPieces : parent->whitePieces;
    int j = FindEntry(enemyBefore, target, tf, tr);
    if (j < 0) InternalError(kMoveError, "makemove", white ? 115 : 107);
    TakeEntry(enemyBefore, white ? child->blackPieces : child->whitePieces, j);
    Bitboard kept = ~(Bitboard(1) << to);
    int taken = (target > 0 ? target : -target) - 1;
    child->colourBits[mover] = parent->colourBits[mover] ^ path;
    child->colourBits[1 - mover] = parent->colourBits[1 - mover] & kept;
    if (taken == kind - 1) {
      child->kindBits[taken] = (parent->kindBits[taken] & kept) ^ path;
    } else {
      child->kindBits[taken] = parent->kindBits[taken] & kept;
      child->kindBits[kind - 1] = parent->kindBits[kind - 1] ^ path;
    }
    balance -= kBalance.values[target + KING][to];
  }
  child->materialBalance = balance;
  int lost = RightsLost(white, kind, ff, target, tf, tr);
  if (lost) {
    child->whiteShortCastle = (int8_t)(parent->whiteShortCastle & !(lost & 1));
    child->whiteLongCastle = (int8_t)(parent->whiteLongCastle & !(lost & 2));
    child->blackShortCastle = (int8_t)(parent->blackShortCastle & !(lost & 4));
    child->blackLongCastle = (int8_t)(parent->blackLongCastle & !(lost & 8));
  }
  child->epFile = (int8_t)(kind == PAWN && (tr - fr == 2 || fr - tr == 2) ? tf : -1);
  child->ply = parent->ply + 1;
  // The history has room for every line we play; never write past it.
  if (child->ply > 0 && child->ply < HISTORY_SIZE) historie[child->ply] = move;
  child->sideToMove = (int8_t)(white ? 1 : 0);
}

// The next side's knights and pawns that stand off its king's lines, and so
// can never be pinned, and have a square to go to in parent.
static void ReadFreeMovers(const Game* parent, int next, int king, LeafContext* context) {
  Bitboard offLines = ~(kAttack.straightLines[king] | kAttack.diagonalLines[king]);
  Bitboard own = parent->colourBits[next];
  Bitboard open = ~own & ~parent->kindBits[KING - 1];
  Bitboard knights = parent->kindBits[KNIGHT - 1] & own & offLines;
  context->freeKnights = 0;
  while (knights) {
    int square = __builtin_ctzll(knights);
    knights &= knights - 1;
    if (kAttack.knight[square] & open) context->freeKnights |= Bitboard(1) << square;
  }
  Bitboard empty = ~(parent->colourBits[0] | parent->colourBits[1]);
  Bitboard pawns = parent->kindBits[PAWN - 1] & own & offLines;
  context->freePawns = next == 0 ? pawns & (empty >> 8) : pawns & (empty << 8);
}

void ReadLeafTotals(const Game* parent, LeafContext* context) {
  context->castlingTerms = 2 * (parent->whiteShortCastle - parent->blackShortCastle) +
                           (parent->whiteLongCastle - parent->blackLongCastle) +
                           (parent->whiteCastled - parent->blackCastled);
  Bitboard bishops = parent->kindBits[BISHOP - 1];
  context->bishopTerms =
      -((bishops & parent->colourBits[0]) != 0) + ((bishops & parent->colourBits[1]) != 0);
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
  context->checksKnown =
      !KingAttackedOn(parent->colourBits, parent->kindBits, next, king, context->moverKing);
  Bitboard occupied = parent->colourBits[0] | parent->colourBits[1];
  Bitboard own = parent->colourBits[mover];
  Bitboard rookLines = RookAttacks(king, occupied), bishopLines = BishopAttacks(king, occupied);
  context->checkSquares[PAWN - 1] = kAttack.pawnAttackers[mover][king];
  context->checkSquares[KNIGHT - 1] = kAttack.knight[king];
  context->checkSquares[BISHOP - 1] = bishopLines;
  context->checkSquares[ROOK - 1] = rookLines;
  context->checkSquares[QUEEN - 1] = rookLines | bishopLines;
  context->checkSquares[KING - 1] = kAttack.king[king];  // kings side by side
  // Mover's pieces that stand alone between the next king and a mover's slider.
  Bitboard queens = parent->kindBits[QUEEN - 1];
  Bitboard snipers = (kAttack.straightLines[king] & (parent->kindBits[ROOK - 1] | queens) & own) |
                     (kAttack.diagonalLines[king] & (parent->kindBits[BISHOP - 1] | queens) & own);
  context->discoverers = 0;
  while (snipers) {
    int sniper = __builtin_ctzll(snipers);
    snipers &= snipers - 1;
    Bitboard between = kAttack.between[king][sniper] & occupied;
    if (between && !(between & (between - 1))) context->discoverers |= between & own;
  }
  ReadLeafTotals(parent, context);
  ReadFreeMovers(parent, next, king, context);
}

int ScoreAfterMove(const Game* parent, const Move& move, int withMoves, int bound,
                   const LeafContext* context) {
  int ff = move.from.file, fr = move.from.rank, tf = move.to.file, tr = move.to.rank;
  PieceCode moving = parent->board[ff][fr];
  PieceCode target = parent->board[tf][tr];
  int kind = moving > 0 ? moving : -moving;
  if (IsSpecialMove(kind, target, ff, tf, tr)) {  // castling, promotion, en passant: on a copy
    Game child;
    PlayOnCopy(parent, move, &child);
    return withMoves ? QuickEvaluate(&child) : QuickEvaluateM(&child);
  }
  int ply = parent->ply + 1;
  if (ply > 0 && ply < HISTORY_SIZE) historie[ply] = move;  // as MakeMove records it

  int white = parent->sideToMove == 0;
  int from = SquareOf(ff, fr), to = SquareOf(tf, tr);
  int lost = RightsLost(white, kind, ff, target, tf, tr);
  int castlingTerms;
  if (context != nullptr && lost == 0) {
    castlingTerms = context->castlingTerms;
  } else {
    castlingTerms =
        2 * ((parent->whiteShortCastle & !(lost & 1)) - (parent->blackShortCastle & !(lost & 4))) +
        ((parent->whiteLongCastle & !(lost & 2)) - (parent->blackLongCastle & !(lost & 8))) +
        (parent->whiteCastled - parent->blackCastled);
  }
  // The first bishop of a colour counts 30, the balance says 31: a captured
  // bishop may take that away.
  Bitboard bishops = parent->kindBits[BISHOP - 1];
  if (target == BISHOP || target == -BISHOP) bishops &= ~(Bitboard(1) << to);
  int balance = parent->materialBalance + kBalance.values[moving + KING][to] -
                kBalance.values[moving + KING][from] - kBalance.values[target + KING][to];
  int total = balance + castlingTerms - ((bishops & parent->colourBits[0]) != 0) +
              ((bishops & parent->colourBits[1]) != 0);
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
      !KingAttackedOn(colours, kinds, side, nextKingSquare, moverKing))
    return score;
  int inCheck;
  if (AnyLegalMove(colours, kinds, side, nextKingSquare, moverKing, &inCheck)) return score;
  if (kind == PAWN && (tr - fr == 2 || fr - tr == 2)) {
    // The one reply may be an en-passant capture of this pawn: ask a copy.
    Game child;
    PlayOnCopy(parent, move, &child);
    return QuickEvaluate(&child);
  }
  return inCheck ? -MATE_SCORE : 0;
}

void MakeMove(Move move, Game* game) {
  PieceCode moving = game->board[move.from.file][move.from.rank];
  int kind = moving > 0 ? moving : -moving;
  if (!IsSpecialMove(kind, game->board[move.to.file][move.to.rank], move.from.file, move.to.file,
                     move.to.rank)) {
    PlayOnCopy(game, move, game);  // the ordinary move is made in place
    return;
  }
  const Game before = *game;
  PlayAnyOnCopy(&before, move, game);
}

void MakeMoveStr(const char* text, Game* game) {
  Move move;
  StrToSqr(text, &move.from);
  StrToSqr(text + 2, &move.to);
  move.promotion = (uint8_t)(text[4] != 0 ? StrToPrm(text + 4) : 0);
  MakeMove(move, game);
}

// ---------------------------------------------------------------- move choice

// The clock can stop the deepening inside any iteration: the iteration is then
// thrown away and the best move of the last completed one is played (when the
// first is cut, the best of its root moves searched so far, or the first move
// of the list when none was).
IterationReport iterationReport = nullptr;

// The root moves the plan allows, in the generator's order.
static int AllowedRootMoves(Move* moves, int n) {
  if (moveBudget.onlyCount <= 0) return n;
  int kept = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < moveBudget.onlyCount; j++)
      if (memcmp(&moves[i], &moveBudget.onlyMoves[j], sizeof(Move)) == 0) {
        moves[kept++] = moves[i];
        break;
      }
  return kept;
}

// The line of the iteration that chose move: the root move and its child's line.
static void KeepLine(const LineTable* table, const Move& move, Move* line, int* length) {
  line[0] = move;
  int child = table->length[1];
  if (child > LINE_PLIES - 1) child = LINE_PLIES - 1;
  for (int i = 0; i < child; i++) line[i + 1] = table->moves[1][i];
  *length = child + 1;
}

// Reads the deepest iteration allowed now: a ponder hit may change the plan.
static int DepthCap(int maxDepth) {
  if (maxDepth > MAX_SEARCH_DEPTH) maxDepth = MAX_SEARCH_DEPTH;
  if (moveBudget.maxDepth > 0 && moveBudget.maxDepth < maxDepth) maxDepth = moveBudget.maxDepth;
  return maxDepth;
}

int BestMove2(const Game* game, char* moveText, int verbose, int maxDepth) {
  static Game lGame;
  static LineTable table;
  StartThinking();
  ResetSearchStop();
  lastSearch.depth = 0;
  lastSearch.score = 0;
  lastSearch.lineLength = 0;
  lastSearch.searchingDepth = 0;
  Move moves[MOVE_LIST_SIZE];
  int scores[MOVE_LIST_SIZE];
  int n = AllowedRootMoves(moves, MoveGen(game, moves, 0));
  lastSearch.rootCount = n;
  if (n <= 1) EndThinking();
  if (n == 0) return -1;
  if (n == 1) {
    MoveToStr(moves[0], moveText);
    lastSearch.line[0] = moves[0];
    lastSearch.lineLength = 1;
    return 1;
  }
  table.rootPly = game->ply;
  GatherLine(&table);

  long elapsed = 0;
  int bestIndex = 0;
  Move chosen = moves[0];
  Move line[LINE_PLIES];  // the line of the best root move of the running iteration
  int lineLength = 0;

  for (int depth = 1;; depth++) {
    int best = -MATE_SCORE - 1;
    bestIndex = -1;
    lastSearch.searchingDepth = depth;
    for (int i = 0; i < n; i++) {
      lastSearch.rootIndex = i;
      lastSearch.rootMove = moves[i];
      PlayOnCopy(game, moves[i], &lGame);
      searchNodes++;
      int score = -AlphaBeta(&lGame, depth - 1, -MATE_SCORE, -best);
      if (searchAborted) break;
      scores[i] = score;
      if (score > best) {
        best = score;
        bestIndex = i;
        KeepLine(&table, moves[i], line, &lineLength);
      }
    }
    elapsed = (long)ThinkingMs();
    if (searchAborted) {
      if (depth == 1 && bestIndex >= 0) {
        chosen = moves[bestIndex];
        memcpy(lastSearch.line, line, sizeof line);
        lastSearch.lineLength = lineLength;
      }
      break;
    }
    chosen = moves[bestIndex];
    lastSearch.depth = depth;
    lastSearch.score = best;
    lineLength = CompleteLine(game, line, lineLength, depth);
    memcpy(lastSearch.line, line, sizeof line);
    lastSearch.lineLength = lineLength;
    char text[6] = {0};
    MoveToStr(moves[bestIndex], text);
    if (verbose) printf("%d %d %ld %d %s\n", depth, best, elapsed, n, text);
    if (iterationReport != nullptr) iterationReport(depth, best, elapsed, text);
    double share = moveBudget.shareSeconds;
    snprintf(logBuffer, sizeof logBuffer, "time available: %f; time elapsed: %f", share,
             elapsed / 1000.0);
    ToLog(logBuffer, 1);
    if (best == MATE_SCORE || elapsed / 1000.0 > share / 5.0 || depth >= DepthCap(maxDepth)) break;
    if (ThinkingMustStop()) break;
    Sort(moves, scores, n);
  }
  GatherLine(nullptr);
  EndThinking();
  searchAborted = 0;
  MoveToStr(chosen, moveText);
  return (int)(elapsed + 1);
}
