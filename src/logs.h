// logs.h - the engine's two log files: every command line received, and one
// timing record per search iteration, each line time-stamped and flushed.
#ifndef VELMO_LOGS_H
#define VELMO_LOGS_H

#include <cstdio>
#include <ctime>

#include "game.h"

extern FILE* f1;  // the command lines
extern FILE* f2;  // the timing records
extern char logBuffer[LINE_SIZE + 64];

// Writes text as one time-stamped line to the second log when toSecond is
// set, else to the first; nothing when that log is not open.
void ToLog(const char* text, int toSecond);
// Opens both logs under names no other file holds, named by when, with a
// warning for a log that cannot be opened.
void OpenLogs(const struct tm* when);
void CloseLogs();
// The timing record of one search iteration.
void LogIteration(const IterationReport& report);

#endif
