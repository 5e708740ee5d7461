// thinking.h - the ways of thinking besides choosing a move: pondering on the
// reply the engine expects, endless analysis, and where a running search
// stands. The protocols decide which command does what; this unit
// knows no protocol word.
#ifndef VELMO_THINKING_H
#define VELMO_THINKING_H

#include "game.h"

// The plies of the short search that finds a reply to ponder on when the
// last search left no line beyond its own move.
constexpr int REPLY_SEARCH_DEPTH = 3;

// The plan of a search that only its commands end (pondering, analysis),
// deepened at most to maxDepth (0: no cap).
MoveBudget EndlessPlan(int maxDepth);

// The reply the engine expects in game, where the opponent is to move: the
// second move of the line of the engine's last search when it gave one
// (expected, possibly empty), else the choice of a short silent search.
// 0 when the opponent has no legal move; -1 when a command waiting on the
// input cut the search short (it comes first; ask again after it).
int ExpectedReply(const Game* game, const char* expected, char* reply);

// The second move of the line the last search expects, or "" when it has none.
void LineReply(char* reply);

// Where a running search stands: milliseconds and nodes since it began, the
// depth it is on, the root moves left and in all, and the one it searches.
struct SearchStatus {
  long long ms;
  long long nodes;
  int depth;
  int movesLeft;
  int movesTotal;
  char move[6];
};
// The status of the running search, or of the last one when none runs
// (running 0), given its start.
SearchStatus ReadSearchStatus(int running, long long startNodes, long long ms);

#endif
