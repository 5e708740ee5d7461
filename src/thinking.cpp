// thinking - pondering's expected reply, the plan of an endless search, and
// where a running search stands.
#include "thinking.h"

#include <cstdio>
#include <cstring>

#include "input.h"
#include "search.h"

MoveBudget EndlessPlan(int maxDepth) {
  SearchLimits limits = {0, 0, 0, 0, maxDepth, 1};
  return PlanMove(&limits);
}

void PrintThinkingLine(const IterationReport& report) {
  printf("%d %d %lld %d %s\n", report.depth, report.score, (long long)report.elapsedMs,
         report.rootCount, report.bestMove);
}

// The reply search gives way to any line that waits.
static int InputStopsReplySearch(RunningSearch*) {
  return InputWaiting();
}

int ExpectedReply(const Game* game, const char* expected, int captureDepth, char* reply) {
  if (IsPlayableMoveStr(expected, game)) {
    snprintf(reply, 6, "%s", expected);
    return 1;
  }
  // A short search on a record of its own, which nobody sees and which leaves
  // the front end's search and its figures alone. With a deep capture search
  // it can take minutes, so the next command stops it: that command comes
  // first, and the search starts again after it if pondering is still due.
  static SearchState search;
  OpenSearch(&search, {captureDepth}, EndlessPlan(REPLY_SEARCH_DEPTH), {InputStopsReplySearch, nullptr},
             1);
  int r = ChooseMove(&search, game, reply, REPLY_SEARCH_DEPTH);
  if (search.aborted) return -1;
  return r > 0;
}

SearchStatus ReadSearchStatus(const SearchSummary& now, int running, long long nodes,
                              long long ms) {
  SearchStatus s = {};
  s.ms = ms;
  s.nodes = nodes;
  s.movesTotal = now.rootCount;
  if (running && now.searchingDepth > 0) {
    s.depth = now.searchingDepth;
    s.movesLeft = now.rootCount - now.rootIndex - 1;
    MoveToStr(now.rootMove, s.move);
  } else {
    s.depth = now.depth;
    if (now.lineLength > 0) MoveToStr(now.line[0], s.move);
  }
  return s;
}
