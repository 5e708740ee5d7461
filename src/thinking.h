// thinking.h - the ways of thinking besides choosing a move: pondering on the
// reply the engine expects, endless analysis, and where a running search
// stands. The protocols decide which command does what; this unit
// knows no protocol word.
#ifndef VELMO_THINKING_H
#define VELMO_THINKING_H

#include "game.h"

// Pondering's state between the engine's moves and during a ponder search.
struct PonderState {
  int on;                 // the front end allows it ("hard" until "easy")
  int due;                // the engine has just moved and may ponder on the reply
  int afterCommand;       // pondering waits for the command that interrupted it
  int hit;                // the running ponder search became the engine's move
  char expectedReply[6];  // the reply of the engine's last searched line, or ""
  char ponderedReply[6];  // the reply the running ponder search assumes
};

// Endless analysis's state.
struct AnalysisState {
  int active;       // until the front end ends it
  int due;          // the analysis is to (re)start
  int64_t startMs;  // when the running or last analysis began
  int64_t endMs;    // when the last analysis ended by itself
};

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
// The short search captures to captureDepth, as the engine's own.
int ExpectedReply(const Game* game, const char* expected, int captureDepth, char* reply);

// The thinking line of an iteration: depth, score, milliseconds, root moves
// and the best move.
void PrintThinkingLine(const IterationReport& report);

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
// The status of a search from its summary: the one running now, or the last
// one when none runs (running 0), with its nodes and milliseconds.
SearchStatus ReadSearchStatus(const SearchSummary& summary, int running, long long nodes,
                              long long ms);

#endif
