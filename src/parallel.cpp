// parallel - the threads that share the front end's search (see parallel.h).
#include "parallel.h"

static int searchThreads = 1;

void SetSearchThreads(int count) {
  if (count < 1) count = 1;
  if (count > MAX_SEARCH_THREADS) count = MAX_SEARCH_THREADS;
  searchThreads = count;
}

int SearchThreads() {
  return searchThreads;
}

void ResetThreadTimes() {}

ThreadTimes ReadThreadTimes() {
  return {0, 0};
}
