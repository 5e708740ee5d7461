// harness - the shared side of the fuzz targets: the temporary folder each
// input runs in, the file guard that keeps the engine inside it, a fast fake
// clock, short speed tests, and an abort for every internal error.
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game.h"
#include "logs.h"
#include "testonly.h"

static char folder[64];  // the harness's temporary folder, absolute
static int folderFd = -1;
static int homeFd = -1;  // the folder the fuzzer was started in

// ---------------------------------------------------------------- the file guard

// Only a plain name can be touched: it lies in the current folder, which is
// the temporary folder while the engine runs.
static int PlainName(const char* path) {
  if (path == nullptr || path[0] == 0 || strchr(path, '/') != nullptr) return 0;
  return strcmp(path, ".") != 0 && strcmp(path, "..") != 0;
}

static int Refuse() {
  errno = EACCES;
  return -1;
}

FILE* GuardedFopen(const char* path, const char* mode) {
  if (!PlainName(path)) return Refuse(), nullptr;
  return fopen(path, mode);
}

FILE* GuardedFreopen(const char* path, const char* mode, FILE* stream) {
  if (!PlainName(path)) return Refuse(), nullptr;
  return freopen(path, mode, stream);
}

int GuardedRemove(const char* path) {
  return PlainName(path) ? remove(path) : Refuse();
}

int GuardedRename(const char* from, const char* to) {
  return PlainName(from) && PlainName(to) ? rename(from, to) : Refuse();
}

int GuardedUnlink(const char* path) {
  return PlainName(path) ? unlink(path) : Refuse();
}

int GuardedOpen(const char* path, int flags, ...) {
  if (!PlainName(path)) return Refuse();
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
  va_end(args);
  return open(path, flags, mode);
}

int GuardedMkstemp(char* pattern) {
  return PlainName(pattern) ? mkstemp(pattern) : Refuse();
}

int GuardedTruncate(const char* path, off_t length) {
  return PlainName(path) ? truncate(path, length) : Refuse();
}

// ---------------------------------------------------------------- hooks

static int clockReads = 0;  // reads during the current input
static int64_t fakeNow = 0;

// The nearest and the farthest limit of the planned move in milliseconds
// (0 when it has none): where the deepening stops and the hard limit.
static void PlannedLimits(int64_t* nearest, int64_t* farthest) {
  *nearest = *farthest = 0;
  const MoveBudget* plan = PlanInForce();
  if (plan == nullptr) return;
  double part = plan->shareSeconds * 1000 / SOFT_STOP_PARTS;  // the deepening stops past it
  int64_t limits[2] = {part < 1e15 ? (int64_t)part : -1, plan->hardMs};
  for (int64_t limit : limits) {
    if (limit <= 0) continue;
    if (*nearest == 0 || limit < *nearest) *nearest = limit;
    if (limit > *farthest) *farthest = limit;
  }
}

// Every read moves on a quarter of the planned move's nearest limit, so a
// search deepens a few times and ends after a few clock checks, whatever the
// time control; after the first reads of an input it jumps past every limit
// at once, so that a long script of "go" lines stays fast.
static int64_t FakeClockMs() {
  int64_t nearest, farthest;
  PlannedLimits(&nearest, &farthest);
  fakeNow += (++clockReads <= 8 ? nearest / 4 : farthest) + 1;
  if (fakeNow > ((int64_t)1 << 60)) fakeNow = 0;
  return fakeNow;
}

// One round instead of seconds of rounds.
static int ShortSpeedTestByText(const Game* game, int) {
  return (int)BenchmarkRounds(game, 1, 1);
}

static int ShortSpeedTestByRecord(const Game* game, int) {
  return (int)BenchmarkRounds(game, 0, 1);
}

[[noreturn]] static void AbortOnInternalError(int) {
  abort();  // the fuzzer reports it with the input that led there
}

// Empties the temporary folder: only the engine's plain files can be there.
static void EmptyFolder() {
  DIR* dir = fdopendir(dup(folderFd));
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      unlinkat(folderFd, entry->d_name, 0);
  closedir(dir);
}

// A fresh temporary folder for one input, made current. libFuzzer often ends
// the process without running exit handlers, so each input removes its own.
static void EnterFolder() {
  snprintf(folder, sizeof folder, "/tmp/velmo-fuzz-XXXXXX");
  if (mkdtemp(folder) == nullptr || (folderFd = open(folder, O_RDONLY | O_DIRECTORY)) < 0 ||
      fchdir(folderFd) != 0) {
    perror("velmo fuzz harness: temporary folder");
    abort();
  }
}

static void LeaveFolder() {
  EmptyFolder();
  if (fchdir(homeFd) != 0) abort();
  close(folderFd);
  folderFd = -1;
  rmdir(folder);
}

void SetUpHarness() {
  if (homeFd >= 0) return;
  if ((homeFd = open(".", O_RDONLY | O_DIRECTORY)) < 0) {
    perror("velmo fuzz harness: current folder");
    abort();
  }
  readClock = FakeClockMs;
  internalErrorEnd = AbortOnInternalError;
  speedTests[0] = ShortSpeedTestByText;
  speedTests[1] = ShortSpeedTestByRecord;
  f1 = f2 = nullptr;  // no logs
}

void RunSessionOn(const uint8_t* data, size_t size, const char* const* names,
                  const std::string* contents, int fileCount) {
  SetUpHarness();
  EnterFolder();
  for (int i = 0; i < fileCount; i++) {
    FILE* file = fopen(names[i], "wb");
    if (file == nullptr) abort();
    fwrite(contents[i].data(), 1, contents[i].size(), file);
    fclose(file);
  }
  // fmemopen wants at least one byte; an empty session reads one blank line.
  static const uint8_t blank[1] = {'\n'};
  FILE* input = size > 0 ? fmemopen((void*)data, size, "r") : fmemopen((void*)blank, 1, "r");
  if (input == nullptr) abort();
  commandInput = input;
  srand(1);
  clockReads = 0;
  RunSession();
  commandInput = stdin;
  fclose(input);
  LeaveFolder();
}
