// thinking - pondering's expected reply, the plan of an endless search, and
// where a running search stands.
#include "thinking.h"

#include <cstdio>
#include <cstring>

#include "search.h"

MoveBudget EndlessPlan(int maxDepth) {
  SearchLimits limits = {0, 0, 0, 0, maxDepth, 1};
  return PlanMove(&limits);
}

void LineReply(char* reply) {
  reply[0] = 0;
  if (lastSearch.lineLength >= 2) MoveToStr(lastSearch.line[1], reply);
}

int ExpectedReply(const Game* game, const char* expected, char* reply) {
  if (IsPlayableMoveStr(expected, game)) {
    snprintf(reply, 6, "%s", expected);
    return 1;
  }
  // A short search on a record of its own, which nobody sees and which leaves
  // the front end's search and its figures alone. With a deep capture search
  // it can take minutes, so the next command stops it: that command comes
  // first, and the search starts again after it if pondering is still due.
  static SearchState search;
  OpenSearch(&search, {SIQ}, EndlessPlan(REPLY_SEARCH_DEPTH), 0);
  search.yieldsToInput = 1;
  int r = ChooseMove(&search, game, reply, 0, REPLY_SEARCH_DEPTH);
  if (search.aborted) return -1;
  return r > 0;
}

SearchStatus ReadSearchStatus(int running, long long startNodes, long long ms) {
  const SearchSummary& now = *RunningSummary();
  SearchStatus s = {};
  s.ms = ms;
  s.nodes = searchNodes - startNodes;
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
