// makemove - playing a half-move on a position, and the engine's move choice.
#include <cstdio>
#include <cstdlib>

#include "game.h"

Move historie[HISTORY_SIZE];
SearchSummary lastSearch;

static const char* const kMoveError = "# Internal error (%s, line %d)\n";

static void ClearRightsOnCapture(Game* game, int file, int rank) {
  if (file == 0 && rank == 0) game->whiteLongCastle = 0;
  if (file == 7 && rank == 0) game->whiteShortCastle = 0;
  if (file == 0 && rank == 7) game->blackLongCastle = 0;
  if (file == 7 && rank == 7) game->blackShortCastle = 0;
}

// Moves the castling rook from its corner to the square beside the king.
static void MoveCastlingRook(Game* game, PieceEntry* list, int fromFile, int toFile, int rank,
                             int errorLine) {
  Square corner = {(uint8_t)fromFile, (uint8_t)rank};
  int index;
  if (!FindPiece(corner, game, list, &index)) InternalError(kMoveError, "makemove", errorLine);
  list[index].file = (uint8_t)toFile;
  game->board[toFile][rank] = game->board[fromFile][rank];
  game->board[fromFile][rank] = 0;
}

void MakeMove(Move move, Game* game) {
  int white = game->sideToMove == 0;
  PieceEntry* own = white ? game->whitePieces : game->blackPieces;
  PieceEntry* enemy = white ? game->blackPieces : game->whitePieces;
  int ff = move.from.file, fr = move.from.rank, tf = move.to.file, tr = move.to.rank;

  int i;
  if (!FindPiece(move.from, game, own, &i)) {
    fprintf(stderr, kMoveError, "makemove", white ? 38 : 48);
    PrintBoard(*game);
    exit(0);
  }
  own[i].file = (uint8_t)tf;
  own[i].rank = (uint8_t)tr;

  PieceCode kind = own[i].kind;
  if (kind == KING || kind == -KING) {
    if (white) game->whiteShortCastle = game->whiteLongCastle = 0;
    else game->blackShortCastle = game->blackLongCastle = 0;
  } else if (kind == ROOK || kind == -ROOK) {
    // Any rook of the side leaving the a- or h-file clears that side's right.
    if (ff == 7) (white ? game->whiteShortCastle : game->blackShortCastle) = 0;
    if (ff == 0) (white ? game->whiteLongCastle : game->blackLongCastle) = 0;
  }

  if (game->board[tf][tr] != 0) {
    ClearRightsOnCapture(game, tf, tr);
    int j;
    if (!FindPiece(move.to, game, enemy, &j))
      InternalError(kMoveError, "makemove", white ? 115 : 107);
    enemy[j].kind = 0;
    RemovePiece(enemy);
  } else if (tf == game->epFile && (game->board[ff][fr] == PAWN || game->board[ff][fr] == -PAWN) &&
             ff != tf) {
    Square victim = {(uint8_t)game->epFile, (uint8_t)(white ? 4 : 3)};
    int j;
    if (!FindPiece(victim, game, enemy, &j))
      InternalError(kMoveError, "makemove", white ? 163 : 155);
    enemy[j].kind = 0;
    RemovePiece(enemy);
    game->board[victim.file][victim.rank] = 0;
  }

  game->board[tf][tr] = game->board[ff][fr];
  game->board[ff][fr] = 0;

  if (kind == PAWN || kind == -PAWN) {
    game->epFile = (int8_t)(tr - fr == (white ? 2 : -2) ? tf : -1);
    if (tr == (white ? 7 : 0)) {
      if (move.promotion == 0) InternalError(kMoveError, "makemove", 312);
      PieceCode promoted = (PieceCode)(white ? move.promotion : -move.promotion);
      own[i].kind = promoted;
      game->board[tf][tr] = promoted;
    }
  } else {
    game->epFile = -1;
    if ((kind == KING || kind == -KING) && ff == 4) {
      if (tf == 6 && fr == 0) {
        game->whiteCastled = 1;
        MoveCastlingRook(game, game->whitePieces, 7, 5, 0, 217);
      } else if (tf == 2 && fr == 0) {
        game->whiteCastled = 1;
        MoveCastlingRook(game, game->whitePieces, 0, 3, 0, 237);
      } else if (tf == 6 && fr == 7) {
        game->blackCastled = 1;
        MoveCastlingRook(game, game->blackPieces, 7, 5, 7, 257);
      } else if (tf == 2 && fr == 7) {
        game->blackCastled = 1;
        MoveCastlingRook(game, game->blackPieces, 0, 3, 7, 277);
      }
    }
  }

  game->ply++;
  // The history has room for every line we play; never write past it.
  if (game->ply > 0 && game->ply < HISTORY_SIZE) historie[game->ply] = move;
  game->sideToMove = (int8_t)(white ? 1 : 0);
}

void MakeMoveStr(const char* text, Game* game) {
  Move move;
  StrToSqr(text, &move.from);
  StrToSqr(text + 2, &move.to);
  move.promotion = (uint8_t)(text[4] != 0 ? StrToPrm(text + 4) : 0);
  MakeMove(move, game);
}

// ---------------------------------------------------------------- move choice

// The clock can stop the deepening inside an iteration: the iteration is then
// thrown away and the best move of the last completed one is played (when the
// first is cut, the best of its root moves searched so far).
int BestMove2(const Game* game, char* moveText, int verbose, int maxDepth) {
  static Game lGame;
  StartThinking();
  searchAborted = 0;
  lastSearch.depth = 0;
  lastSearch.score = 0;
  Move moves[MOVE_LIST_SIZE];
  int scores[MOVE_LIST_SIZE];
  int n = MoveGen(game, moves, 0);
  if (n == 0) return -1;
  if (n == 1) {
    MoveToStr(moves[0], moveText);
    return 1;
  }
  double share = moveBudget.shareSeconds;
  if (maxDepth > MAX_SEARCH_DEPTH) maxDepth = MAX_SEARCH_DEPTH;
  if (moveBudget.maxDepth > 0 && moveBudget.maxDepth < maxDepth) maxDepth = moveBudget.maxDepth;

  long elapsed = 0;
  int bestIndex = 0;
  Move chosen = moves[0];

  for (int depth = 1;; depth++) {
    int best = -MATE_SCORE - 1;
    bestIndex = -1;
    for (int i = 0; i < n; i++) {
      lGame = *game;
      MakeMove(moves[i], &lGame);
      searchNodes++;
      int score = -AlphaBeta(&lGame, depth - 1, -MATE_SCORE, -best);
      if (searchAborted) break;
      scores[i] = score;
      if (score > best) {
        best = score;
        bestIndex = i;
      }
    }
    elapsed = (long)ThinkingMs();
    if (searchAborted) {
      if (depth == 1 && bestIndex >= 0) chosen = moves[bestIndex];
      break;
    }
    chosen = moves[bestIndex];
    lastSearch.depth = depth;
    lastSearch.score = best;
    if (verbose) {
      char text[6] = {0};
      MoveToStr(moves[bestIndex], text);
      printf("%d %d %ld %d %s\n", depth, best, elapsed, n, text);
    }
    snprintf(logBuffer, sizeof logBuffer, "time available: %f; time elapsed: %f", share,
             elapsed / 1000.0);
    ToLog(logBuffer, 1);
    if (best == MATE_SCORE || elapsed / 1000.0 > share / 5.0 || depth >= maxDepth) break;
    ArmHardLimit();  // from the second iteration on
    if (ThinkingMustStop()) break;
    Sort(moves, scores, n);
  }
  EndThinking();
  searchAborted = 0;
  MoveToStr(chosen, moveText);
  return (int)(elapsed + 1);
}
