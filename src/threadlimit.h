// threadlimit.h - how many threads a search may run on: as many as it asks
// for on a host with threads, one in a browser page built without them.
#ifndef VELMO_THREADLIMIT_H
#define VELMO_THREADLIMIT_H

// The most threads a search may use in this build, the calling one included
// (a build with threads sets no limit of its own).
int SearchThreadLimit();

#endif
