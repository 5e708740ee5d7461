// searchstate.h - a search as a value: everything one search writes while it
// runs (its node count, the lines it plays beyond the root in a history of
// its own, its abort flag, its summary) and the settings, clock and listener
// it works to are one record passed down the search, so that searches can run
// side by side. Read-only tables stay global.
#ifndef VELMO_SEARCHSTATE_H
#define VELMO_SEARCHSTATE_H

#include "game.h"

struct LineTable;

// What a search reads and never changes.
struct SearchSettings {
  int siq;         // the capture search's limit, as SIQ: 0 none, -k up to k plies
  // 1: the nodes above the leaves are walked without lists (frontier); the
  // front end's searches always walk them, a test may compare with 0.
  int walkLeaves = 1;
};

struct SearchState {
  SearchSettings settings;
  SearchClock clock;        // its plan, and when its time began
  SearchListener listener;  // whom it asks whether to stop, and tells of its iterations
  // Whether this record asks its clock and its listener at its clock checks:
  // the search a caller asked for does, a helper thread's record does not
  // (the search it helps asks for every thread).
  int live;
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

// A fresh record for a search of plan: no nodes, no lines, no summary.
void OpenSearch(SearchState* search, SearchSettings settings, const MoveBudget& plan,
                const SearchListener& listener, int live);

#endif
