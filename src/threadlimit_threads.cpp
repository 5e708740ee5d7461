// threadlimit_threads - the thread limit of a build with threads: none of its
// own, so the pool's maximum holds.
#include <limits>

#include "threadlimit.h"

int SearchThreadLimit() {
  return std::numeric_limits<int>::max();
}
