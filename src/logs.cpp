// logs - the two log files: their names, never taken from another engine
// started in the same second, and the lines written to them.
#include "logs.h"

#include <cerrno>

#include "files.h"

FILE* f1 = nullptr;
FILE* f2 = nullptr;
char logBuffer[LINE_SIZE + 64];

void ToLog(const char* text, int toSecond) {
  FILE* file = toSecond ? f2 : f1;
  if (file == nullptr) return;
  time_t now = time(nullptr);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%d/%m/%Y %H:%M:%S", localtime(&now));
  fprintf(file, "%s %s\n", stamp, text);
  fflush(file);
}

void CloseLogs() {
  if (f1) fclose(f1);
  if (f2) fclose(f2);
  f1 = f2 = nullptr;
}

// The pair of log names for one start-up second and counter: "STAMP-1.log"
// and "STAMP-2.log", then "STAMP_1-1.log" and so on.
static void LogName(char* name, size_t size, const char* stamp, int counter, int which) {
  if (counter == 0) snprintf(name, size, "%s-%d.log", stamp, which);
  else snprintf(name, size, "%s_%d-%d.log", stamp, counter, which);
}

// Opens both logs under names no other file holds. Engines started in the
// same second in one folder (self-play, tournaments) would otherwise write
// over each other's logs, so a log is only ever created, never reopened, and
// a taken name moves both logs on to the next counter.
void OpenLogs(const struct tm* when) {
  const int maxCounter = 1000;
  char stamp[32], first[64], second[64];
  strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", when);
  for (int counter = 0; counter < maxCounter; counter++) {
    LogName(first, sizeof first, stamp, counter, 1);
    LogName(second, sizeof second, stamp, counter, 2);
    f1 = CreateNewFile(first);
    if (f1 == nullptr && errno == EEXIST) continue;
    f2 = CreateNewFile(second);
    if (f1 != nullptr && f2 == nullptr && errno == EEXIST) {
      fclose(f1);  // ours and still empty: give the whole pair up
      f1 = nullptr;
      remove(first);
      continue;
    }
    break;
  }
  if (f1 == nullptr) printf("# Warning: cannot open log file %s\n", first);
  if (f2 == nullptr) printf("# Warning: cannot open log file %s\n", second);
}

void LogIteration(const IterationReport& report) {
  snprintf(logBuffer, sizeof logBuffer, "time available: %f; time elapsed: %f",
           report.shareSeconds, report.elapsedMs / 1000.0);
  ToLog(logBuffer, 1);
}
