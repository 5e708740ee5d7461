// file_guard - forced into every engine unit of the fuzz builds: each call
// that names a file goes through a check that refuses any path with a '/', so
// a fuzzed "save", "open" or book can only touch files of the folder the
// harness runs in, however the name was spelt.
#ifndef VELMO_FILE_GUARD_H
#define VELMO_FILE_GUARD_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

FILE* GuardedFopen(const char* path, const char* mode);
FILE* GuardedFreopen(const char* path, const char* mode, FILE* stream);
int GuardedRemove(const char* path);
int GuardedRename(const char* from, const char* to);
int GuardedUnlink(const char* path);
int GuardedOpen(const char* path, int flags, ...);
int GuardedMkstemp(char* pattern);
int GuardedTruncate(const char* path, off_t length);

// So that std::fopen and the like, spelt with their namespace, are guarded too.
namespace std {
using ::GuardedFopen;
using ::GuardedFreopen;
using ::GuardedMkstemp;
using ::GuardedOpen;
using ::GuardedRemove;
using ::GuardedRename;
using ::GuardedTruncate;
using ::GuardedUnlink;
}  // namespace std

#define fopen(path, mode) GuardedFopen(path, mode)
#define freopen(path, mode, stream) GuardedFreopen(path, mode, stream)
#define remove(path) GuardedRemove(path)
#define rename(from, to) GuardedRename(from, to)
#define unlink(path) GuardedUnlink(path)
#define open(path, ...) GuardedOpen(path, __VA_ARGS__)
#define mkstemp(pattern) GuardedMkstemp(pattern)
#define truncate(path, length) GuardedTruncate(path, length)

#endif
