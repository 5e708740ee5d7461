// threadlimit_threads - the thread limit of a build with threads: the pool's own.
#include "parallel.h"
#include "threadlimit.h"

int SearchThreadLimit() {
  return MAX_SEARCH_THREADS;
}
