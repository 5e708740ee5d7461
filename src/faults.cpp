// faults - how the engine ends when it finds its own records inconsistent:
// the report on the standard error stream, and the end of the program.
#include <cstdio>
#include <cstdlib>

#include "game.h"

ProgramEnd internalErrorEnd = exit;
BoardView boardOfFault = nullptr;

[[noreturn]] void EndAfterInternalError() {
  internalErrorEnd(0);
  exit(0);  // a hook that returned still ends the program
}

[[noreturn]] void InternalError(const char* format, const char* unit, int line) {
  fprintf(stderr, format, unit, line);
  EndAfterInternalError();
}

void ShowBoardOfFault(const Game* game) {
  if (boardOfFault != nullptr) boardOfFault(*game);
}
