// test - the two speed tests of the "test" command: list the moves, play
// each on a copy and evaluate it, for about six seconds.
#include <ctime>

#include "game.h"

// Counts moves made and evaluated per second; byText sends each move
// through its coordinate text as a typed move would travel.
static int RunBenchmark(const Game* game, int byText, int minSeconds) {
  if (minSeconds < 1) minSeconds = 1;  // the divisor is never 0
  time_t start = time(nullptr);
  long total = 0;
  long elapsed;
  do {
    Move list[MOVE_LIST_SIZE];
    int n = MoveGen(game, list, 0);
    for (int i = 0; i < n; i++) {
      Game copy = *game;
      if (byText) {
        char text[6];
        MoveToStr(list[i], text);
        MakeMoveStr(text, &copy);
      } else {
        MakeMove(list[i], &copy);
      }
      Evaluate(&copy);
    }
    total += n;
    elapsed = (long)(time(nullptr) - start);
  } while (elapsed < minSeconds);
  return (int)(total / elapsed);
}

int Benchmark(const Game* game, int minSeconds) {
  return RunBenchmark(game, 1, minSeconds);
}

int Benchmark2(const Game* game, int minSeconds) {
  return RunBenchmark(game, 0, minSeconds);
}
