// makemove - the moves of the live game, played in place and recorded in its
// history, and the engine's move choice.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "copymake.h"
#include "game.h"
#include "line.h"
#include "parallel.h"
#include "search.h"

Move historie[HISTORY_SIZE];

void MakeMove(Move move, Game* game) {
  if (!IsSpecialMoveOn(game, move)) {
    PlayOnCopy(game, move, game, historie);  // the ordinary move is made in place
    return;
  }
  const Game before = *game;
  PlayOnCopy(&before, move, game, historie);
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
