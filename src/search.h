// search.h - a search as a value: everything one search writes while it runs
// (its node count, the lines it plays beyond the root in a history of its
// own, its abort flag, its summary) and the settings and budget it works to
// are one record passed down the search, so that searches can run side by
// side. Read-only tables stay global.
#ifndef VELMO_SEARCH_H
#define VELMO_SEARCH_H

#include "game.h"
#include "line.h"

// What a search reads and never changes.
struct SearchSettings {
  int siq;         // the capture search's limit, as SIQ: 0 none, -k up to k plies
  // 1: the nodes above the leaves are walked without lists (frontier); the
  // front end's searches always walk them, a test may compare with 0.
  int walkLeaves = 1;
};

struct SearchState {
  SearchSettings settings;
  MoveBudget budget;  // the plan of the move it chooses
  // The front end's search of the live game: timed by the thinking clock,
  // reported in the logs and counted in searchNodes. Any other search runs
  // to its depth and touches nothing outside its record.
  int live;
  // A search on the engine's own behalf (the reply to ponder on): a command
  // waiting on the input stops it, so the front end is never kept waiting.
  int yieldsToInput;
  int aborted;      // the clock or a command stopped it: every node returns at once
  // Threads sharing the front end's search (parallel.h): whether this one
  // is part of a team, its place in the pool, and the move of a split point
  // it works on (nullptr: the search's own root line).
  int helped;
  int slot;
  const struct Task* task;
  // With helpers, nodes holds the one-thread count: a move searched by
  // another thread adds its count when it is folded in (adopted), and work
  // thrown away adds none. spent is what this thread visited in moves it
  // took and finished.
  long long adopted;
  long long spent;
  long long nodes;  // moves played on copies, root included, plus every pass
  int untilClockCheck;  // nodes to enter before the clock is asked again
  SearchSummary summary;  // its last completed iteration, and where it stands
  LineTable* line;        // where it keeps the line it expects; nullptr: none
  // The moves of the lines it plays, by ply, as MakeMove records them in
  // historie; only the entries beyond the root's ply are written.
  Move history[HISTORY_SIZE];
};

// A fresh record: no nodes, no lines, no summary.
void OpenSearch(SearchState* search, SearchSettings settings, const MoveBudget& budget, int live);

int AlphaBeta(SearchState* search, const Game* game, int depth, int alpha, int beta);
int SilentAlphaBeta(SearchState* search, const Game* game, int depth, int alpha, int beta,
                    int passed);
// BestMove2 on a record of its own.
int ChooseMove(SearchState* search, const Game* game, char* moveText, int verbose, int maxDepth);

// The front end's searches: a record from the global settings (SIQ,
// moveBudget) that searchNodes counts while it runs; at its end its
// nodes join the count and its lines the shared history, as if the search
// had written them there.
void BeginLiveSearch(SearchState* search);
void EndLiveSearch(SearchState* search);
// Where the front end's search stands while it runs (for a status report),
// else what the last one reached.
const SearchSummary* RunningSummary();

#endif
