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

Game historyStart;

void SetHistoryStart(const Game* start) {
  historyStart = *start;
}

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

// What the iteration just completed tells the search's caller.
static void ReportIteration(const SearchState* search, int depth, int best, int64_t elapsed,
                            int n, const Move& bestMove) {
  if (search->listener.iterationDone == nullptr) return;
  IterationReport report = {depth, best, elapsed, n, {0}, search->clock.plan.shareSeconds,
                            NodesSoFar(search), &search->summary};
  MoveToStr(bestMove, report.bestMove);
  search->listener.iterationDone(report);
}

// Whether the iteration after this one will most likely be searched: one is
// left before the depth limit, and the time spent so far is at most half of
// what lets a new iteration begin. Threads with nothing else to do may then
// start its first move early.
static int NextIterationLikely(const SearchState* search, int depth, int maxDepth) {
  const MoveBudget& plan = search->clock.plan;
  double beginsUntilMs = plan.shareSeconds * 1000 / SOFT_STOP_PARTS;
  return depth < DepthCap(plan, maxDepth) && SearchClockMs(&search->clock) * 2 <= beginsUntilMs;
}

int ChooseMove(SearchState* search, const Game* game, char* moveText, int maxDepth) {
  Game lGame;
  LineTable table;
  int live = search->live;
  StartSearchClock(&search->clock, search->clock.plan);
  SearchSummary& summary = search->summary;
  search->aborted = 0;
  summary.depth = 0;
  summary.score = 0;
  summary.lineLength = 0;
  summary.searchingDepth = 0;
  Move moves[MOVE_LIST_SIZE];
  int scores[MOVE_LIST_SIZE];
  int n = AllowedRootMoves(search->clock.plan, moves, MoveGen(game, moves, 0));
  summary.rootCount = n;
  if (n == 0) return -1;
  if (n == 1) {
    MoveToStr(moves[0], moveText);
    summary.line[0] = moves[0];
    summary.lineLength = 1;
    return 1;
  }
  table.rootPly = game->ply;
  search->line = &table;

  int64_t elapsed = 0;
  int bestIndex = 0;
  Move chosen = moves[0];
  Move line[LINE_PLIES];  // the line of the best root move of the running iteration
  int lineLength = 0;

  for (int depth = 1;; depth++) {
    int best = -MATE_SCORE - 1;
    bestIndex = -1;
    summary.searchingDepth = depth;
    long long nodesBefore = search->nodes;
    for (int i = 0; i < n; i++) {
      if (search->helped && i >= RootMovesAlone(search) &&
          ShouldSplit(search, depth, i, search->nodes - nodesBefore)) {
        RootProgress root = {scores, best, bestIndex, line, lineLength};
        int next = NextIterationLikely(search, depth, maxDepth) ? depth + 1 : 0;
        SearchRootTogether(search, game, depth, moves, n, i, &root, next);
        best = root.best;
        bestIndex = root.bestIndex;
        lineLength = root.lineLength;
        break;
      }
      summary.rootIndex = i;
      summary.rootMove = moves[i];
      if (i == 0 && search->helped) {  // the team may have started it already
        RootProgress root = {scores, best, bestIndex, line, lineLength};
        if (TakeEarlyFirstMove(search, depth, moves[0], &root)) {
          if (search->aborted) break;
          best = root.best;
          bestIndex = root.bestIndex;
          lineLength = root.lineLength;
          continue;
        }
      }
      PlayOnCopy(game, moves[i], &lGame, search->history);
      search->nodes++;
      if (search->helped) EnterRootChild(search, depth, i);
      int score = -AlphaBeta(search, &lGame, depth - 1, -MATE_SCORE, -best);
      if (search->aborted) break;
      scores[i] = score;
      if (score > best) {
        best = score;
        bestIndex = i;
        KeepLine(&table, moves[i], line, &lineLength);
      }
    }
    elapsed = SearchClockMs(&search->clock);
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
    ReportIteration(search, depth, best, elapsed, n, moves[bestIndex]);
    if (IterationEndsSearch(&search->clock, depth, best, elapsed, maxDepth)) break;
    if (live && CallerStopsSearch(search)) break;
    Sort(moves, scores, n);
  }
  if (search->helped) DropEarlyFirstMove(search);
  search->line = nullptr;
  MoveToStr(chosen, moveText);
  return (int)(elapsed + 1);
}

int BestMove2(const SearchRequest& request, SearchResult* result) {
  SearchState search;
  BeginLiveSearch(&search, request);
  result->status = ChooseMove(&search, &request.position, result->move, request.maxDepth);
  EndLiveSearch(&search);
  result->summary = search.summary;
  result->nodes = search.nodes;  // with helpers too, what one thread would have counted
  result->reply[0] = 0;
  if (search.summary.lineLength >= 2) MoveToStr(search.summary.line[1], result->reply);
  return result->status;
}
