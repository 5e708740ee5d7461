// parallel.h - the threads that share the front end's search: a pool created
// once and resized on request, split points where idle threads take later
// moves of a node, and the in-order folding of their results that makes the
// search give exactly what one thread gives.
#ifndef VELMO_PARALLEL_H
#define VELMO_PARALLEL_H

constexpr int MAX_SEARCH_THREADS = 128;

// The threads the front end's searches use, the calling thread included;
// clamped to 1..MAX_SEARCH_THREADS. One thread is the plain sequential search.
void SetSearchThreads(int count);
int SearchThreads();

// Where the helper threads' time went since the last reset, summed over the
// helpers: searching a move they took, or waiting for one to take.
struct ThreadTimes {
  double workingMs;
  double waitingMs;
};
void ResetThreadTimes();
ThreadTimes ReadThreadTimes();

#endif
