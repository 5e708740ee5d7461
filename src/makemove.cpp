// makemove - playing a half-move on a position, and the engine's move choice.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boardcore.h"
#include "game.h"
#include "line.h"
#include "parallel.h"
#include "search.h"

Move historie[HISTORY_SIZE];
SearchSummary lastSearch;

static const char* const kMoveError = "# Internal error (%s, line %d)\n";

// Moves the castling rook from its corner to the square beside the king.
static void MoveCastlingRook(Game* game, PieceEntry* list, int fromFile, int toFile, int rank,
                             InternalErrorCode missing) {
  Square corner = {(uint8_t)fromFile, (uint8_t)rank};
  int index;
  if (!FindPiece(corner, game, list, &index)) InternalError(kMoveError, "makemove", missing);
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
[[gnu::noinline]] static void PlayAnyOnCopy(const Game* parent, const Move& move, Game* child,
                                            Move* history) {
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
    fprintf(stderr, kMoveError, "makemove", white ? kWhiteMoverMissing : kBlackMoverMissing);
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
    if (j < 0)
      InternalError(kMoveError, "makemove", white ? kWhiteCaptureMissing : kBlackCaptureMissing);
    TakeEntry(enemyBefore, enemy, j);
    takenSquare = to;
    taken = target;
  } else if (tf == parent->epFile && (moving == PAWN || moving == -PAWN) && ff != tf) {
    int victimRank = white ? 4 : 3;
    PieceCode victim = parent->board[tf][victimRank];
    int j = FindEntry(enemyBefore, victim, tf, victimRank);
    if (j < 0)
      InternalError(kMoveError, "makemove",
                    white ? kWhiteEnPassantMissing : kBlackEnPassantMissing);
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
      if (move.promotion == 0) InternalError(kMoveError, "makemove", kPromotionMissing);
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
        MoveCastlingRook(child, child->whitePieces, 7, 5, 0, kWhiteShortRookMissing);
      } else if (tf == 2 && fr == 0) {
        child->whiteCastled = 1;
        MoveCastlingRook(child, child->whitePieces, 0, 3, 0, kWhiteLongRookMissing);
      } else if (tf == 6 && fr == 7) {
        child->blackCastled = 1;
        MoveCastlingRook(child, child->blackPieces, 7, 5, 7, kBlackShortRookMissing);
      } else if (tf == 2 && fr == 7) {
        child->blackCastled = 1;
        MoveCastlingRook(child, child->blackPieces, 0, 3, 7, kBlackLongRookMissing);
      }
    }
  }

  child->ply = parent->ply + 1;
  // The history has room for every line we play; never write past it.
  if (child->ply > 0 && child->ply < HISTORY_SIZE) history[child->ply] = move;
  child->sideToMove = (int8_t)(white ? 1 : 0);
}

void PlayOnCopy(const Game* parent, const Move& move, Game* child, Move* history) {
  int ff = move.from.file, fr = move.from.rank, tf = move.to.file, tr = move.to.rank;
  PieceCode moving = parent->board[ff][fr];
  PieceCode target = parent->board[tf][tr];
  int kind = moving > 0 ? moving : -moving;
  if (IsSpecialMove(kind, target, ff, tf, tr)) {
    PlayAnyOnCopy(parent, move, child, history);
    return;
  }
  int white = parent->sideToMove == 0;
  const PieceEntry* ownBefore = white ? parent->whitePieces : parent->blackPieces;
  int i = FindEntry(ownBefore, moving, ff, fr);
  if (i < 0) {  // the general path reports it, from a copy when the records are one
    Game before = *parent;
    PlayAnyOnCopy(&before, move, child, history);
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
    if (j < 0)
      InternalError(kMoveError, "makemove", white ? kWhiteCaptureMissing : kBlackCaptureMissing);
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
  if (child->ply > 0 && child->ply < HISTORY_SIZE) history[child->ply] = move;
  child->sideToMove = (int8_t)(white ? 1 : 0);
}

void MakeMove(Move move, Game* game) {
  PieceCode moving = game->board[move.from.file][move.from.rank];
  int kind = moving > 0 ? moving : -moving;
  if (!IsSpecialMove(kind, game->board[move.to.file][move.to.rank], move.from.file, move.to.file,
                     move.to.rank)) {
    PlayOnCopy(game, move, game, historie);  // the ordinary move is made in place
    return;
  }
  const Game before = *game;
  PlayAnyOnCopy(&before, move, game, historie);
}

void MakeMoveStr(const char* text, Game* game) {
  MakeMove(StrToMove(text), game);
}

// ---------------------------------------------------------------- move choice

// The clock can stop the deepening inside any iteration: the iteration is then
// thrown away and the best move of the last completed one is played (when the
// first is cut, the best of its root moves searched so far, or the first move
// of the list when none was).
IterationReport iterationReport = nullptr;

// The root moves the plan allows, in the generator's order.
static int AllowedRootMoves(const MoveBudget& plan, Move* moves, int n) {
  if (plan.onlyCount <= 0) return n;
  int kept = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < plan.onlyCount; j++)
      if (memcmp(&moves[i], &plan.onlyMoves[j], sizeof(Move)) == 0) {
        moves[kept++] = moves[i];
        break;
      }
  return kept;
}

// The line of the iteration that chose move: the root move and its child's line.
static void KeepLine(const LineTable* table, const Move& move, Move* line, int* length) {
  *length = JoinLine(line, move, table->moves[1], table->length[1], LINE_PLIES);
}

// The plan a search works to. The live search follows the front end's plan,
// which a ponder hit may change while it runs; any other keeps its own.
static const MoveBudget& PlanOf(const SearchState* search) {
  return search->live ? moveBudget : search->budget;
}

// Reads the deepest iteration allowed now.
static int DepthCap(const SearchState* search, int maxDepth) {
  const MoveBudget& plan = PlanOf(search);
  if (maxDepth > MAX_SEARCH_DEPTH) maxDepth = MAX_SEARCH_DEPTH;
  if (plan.maxDepth > 0 && plan.maxDepth < maxDepth) maxDepth = plan.maxDepth;
  return maxDepth;
}

int ChooseMove(SearchState* search, const Game* game, char* moveText, int verbose, int maxDepth) {
  Game lGame;
  LineTable table;
  int live = search->live;
  if (live) StartThinking();
  SearchSummary& summary = search->summary;
  search->aborted = 0;
  summary.depth = 0;
  summary.score = 0;
  summary.lineLength = 0;
  summary.searchingDepth = 0;
  Move moves[MOVE_LIST_SIZE];
  int scores[MOVE_LIST_SIZE];
  int n = AllowedRootMoves(search->budget, moves, MoveGen(game, moves, 0));
  summary.rootCount = n;
  if (n <= 1 && live) EndThinking();
  if (n == 0) return -1;
  if (n == 1) {
    MoveToStr(moves[0], moveText);
    summary.line[0] = moves[0];
    summary.lineLength = 1;
    return 1;
  }
  table.rootPly = game->ply;
  search->line = &table;

  long elapsed = 0;
  int bestIndex = 0;
  Move chosen = moves[0];
  Move line[LINE_PLIES];  // the line of the best root move of the running iteration
  int lineLength = 0;

  for (int depth = 1;; depth++) {
    int best = -MATE_SCORE - 1;
    bestIndex = -1;
    summary.searchingDepth = depth;
    for (int i = 0; i < n; i++) {
      if (i >= ROOT_MOVES_ALONE && search->helped && ShouldSplit(search, depth)) {
        RootProgress root = {scores, best, bestIndex, line, lineLength};
        SearchRootTogether(search, game, depth, moves, n, i, &root);
        best = root.best;
        bestIndex = root.bestIndex;
        lineLength = root.lineLength;
        break;
      }
      summary.rootIndex = i;
      summary.rootMove = moves[i];
      PlayOnCopy(game, moves[i], &lGame, search->history);
      search->nodes++;
      int score = -AlphaBeta(search, &lGame, depth - 1, -MATE_SCORE, -best);
      if (search->aborted) break;
      scores[i] = score;
      if (score > best) {
        best = score;
        bestIndex = i;
        KeepLine(&table, moves[i], line, &lineLength);
      }
    }
    elapsed = live ? (long)ThinkingMs() : 0;
    if (search->aborted) {
      if (depth == 1 && bestIndex >= 0) {
        chosen = moves[bestIndex];
        memcpy(summary.line, line, sizeof line);
        summary.lineLength = lineLength;
      }
      break;
    }
    chosen = moves[bestIndex];
    summary.depth = depth;
    summary.score = best;
    lineLength = CompleteLine(game, line, lineLength, depth, search->history);
    memcpy(summary.line, line, sizeof line);
    summary.lineLength = lineLength;
    memcpy(summary.rootMoves, moves, (size_t)n * sizeof moves[0]);
    memcpy(summary.rootScores, scores, (size_t)n * sizeof scores[0]);
    char text[6] = {0};
    MoveToStr(moves[bestIndex], text);
    if (verbose) printf("%d %d %ld %d %s\n", depth, best, elapsed, n, text);
    double share = PlanOf(search).shareSeconds;
    if (live) {
      if (iterationReport != nullptr) iterationReport(depth, best, elapsed, text);
      snprintf(logBuffer, sizeof logBuffer, "time available: %f; time elapsed: %f", share,
               elapsed / 1000.0);
      ToLog(logBuffer, 1);
    }
    if (best == MATE_SCORE || elapsed / 1000.0 > share / 5.0 || depth >= DepthCap(search, maxDepth))
      break;
    if (live && ThinkingMustStop()) break;
    Sort(moves, scores, n);
  }
  search->line = nullptr;
  if (live) EndThinking();
  MoveToStr(chosen, moveText);
  return (int)(elapsed + 1);
}

int BestMove2(const Game* game, char* moveText, int verbose, int maxDepth) {
  SearchState search;
  BeginLiveSearch(&search);
  int result = ChooseMove(&search, game, moveText, verbose, maxDepth);
  lastSearch = search.summary;
  EndLiveSearch(&search);
  return result;
}
