// threadlimit_none - the thread limit of a build without threads (the
// browser page's one-thread build): every search runs on the calling thread,
// whatever count a front end sets.
#include "threadlimit.h"

int SearchThreadLimit() {
  return 1;
}
