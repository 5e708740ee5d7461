// parallel.h - the threads that share the front end's search: a pool created
// once and resized on request, split points where idle threads take later
// moves of a node, and the in-order folding of their results that makes the
// search give exactly what one thread gives.
#ifndef VELMO_PARALLEL_H
#define VELMO_PARALLEL_H

#include "game.h"

constexpr int MAX_SEARCH_THREADS = 128;

// The threads the next search uses, the calling thread included (a search
// sets it from its request); clamped to 1..MAX_SEARCH_THREADS, or to the
// build's limit (threadlimit.h) when lower. One thread is the plain
// sequential search.
void SetSearchThreads(int count);
int SearchThreads();
// Sets the thread count and starts (or ends) the helpers now, so that the
// next search does not wait for them to start: a front end calls it when its
// count is set. While a search runs (a command read at one of its clock
// checks) it does nothing; the next search's request sizes the pool then.
void StartSearchThreads(int count);

// Where the helper threads' time went since the last reset, summed over the
// helpers: searching a move they took, or waiting, for a move to take or for
// the moves other threads took at a split point of their own. Each moment of
// a helper counts once, also inside a move taken within another. Then the
// nodes every thread visited in searches with helpers, against the nodes one
// thread would have visited (the rest is work thrown away). Apart from the
// helpers: the searching thread's own waits for them, and how many first
// moves of an iteration it took over from an early start.
struct ThreadTimes {
  double workingMs;
  double waitingMs;
  long long searchedNodes;
  long long treeNodes;
  double searcherWaitingMs;
  int earlyTaken;
};
void ResetThreadTimes();
ThreadTimes ReadThreadTimes();

// ---------------------------------------------------------------- for the search

struct SearchState;
struct MoveStream;
struct SplitPoint;

// A move of a split point being searched by one thread, with the bound it
// was given; the move's work is wasted once a cut-off or a better score
// before it in move order makes that bound wrong.
struct Task {
  SplitPoint* split;
  int index;
  int bound;  // the node's alpha the move was searched under
};

// How the team searches a move and asks whether to stop: the search's own
// functions, handed over by the search that takes the helpers.
struct TeamSearch {
  int (*searchMove)(SearchState* s, const Game* game, int depth, int alpha, int beta);
  int (*callerStops)(SearchState* s);
};
// A caller's search takes threads - 1 of the pool's helpers (none with one
// thread); at its end their nodes join its count.
void JoinHelpers(SearchState* master, int threads, const TeamSearch& team);
void ReleaseHelpers(SearchState* master);
// The helpers' nodes counted so far in the running search.
long long HelperNodes();

// Whether a node of this depth, whose movesDone moves searched so far took
// movesNodes nodes, should hand its later moves to idle helpers.
int ShouldSplit(const SearchState* s, int depth, int movesDone, long long movesNodes);
// Whether a node of this depth, and so every node below it, keeps all its
// moves whatever the team does: such a node need not list them.
int NeverSplits(int depth);
// A thread of a team goes down to move index of its node of this depth (of
// the root, with EnterRootChild): what the child is expected to do, which
// decides how far ahead its moves are handed out once it splits.
void EnterChild(SearchState* s, int depth, int index);
void EnterRootChild(SearchState* s, int depth, int index);
// How many of the root's first moves are searched one at a time (each shared
// inside) before the rest are handed out: the best of the last iteration,
// and in a big tree also the next, the likeliest to change the root's best,
// since moves handed out before a new best would all be searched again.
int RootMovesAlone(const SearchState* s);
// The rest of an alpha-beta node, from move from on, searched by every
// thread that is free, its results folded in move order: returns what the
// node's loop would have returned, with the node's line kept the same way.
int SearchRestTogether(SearchState* s, const Game* game, int depth, int alpha, int beta,
                       int best, Move* list, int from, int count, MoveStream* stream);

// The root's moves from from on, searched the same way; scores, best,
// bestIndex and the line of the best move are updated as the root's loop
// would update them.
struct RootProgress {
  int* scores;
  int best;
  int bestIndex;
  Move* line;  // LINE_PLIES moves
  int lineLength;
};
// With nextDepth above 0, threads with nothing else to take may meanwhile
// start the next iteration's first move at that depth: the best so far.
void SearchRootTogether(SearchState* s, const Game* game, int depth, const Move* moves,
                        int count, int from, RootProgress* root, int nextDepth);
// The first move of the iteration of depth, from the early start when it was
// started for this move and depth: searched to its end by the team, it leaves
// scores[0], best, bestIndex and the line as a search of the move alone would
// (0: not started for it; 1 also when the search stopped meanwhile).
int TakeEarlyFirstMove(SearchState* s, int depth, Move first, RootProgress* root);
// The search ends: an early start not taken is dropped once its threads leave.
void DropEarlyFirstMove(SearchState* s);

// Asked at a search's clock checks: whether the search's stop has been
// raised or the move it works on has become wasted work.
int TaskAbandoned(SearchState* s);
// The live search's clock ran out or the front end stopped it: every thread stops.
void StopHelpers();

#endif
