// test - the two speed tests of the "test" command: list the moves, play
// each and evaluate the position it leads to, for about six seconds.
#include <ctime>

#include "frontier.h"
#include "game.h"

// One round of a speed test: lists the moves, plays each and evaluates the
// position it leads to. byText sends each move through its coordinate text
// onto a copy, as a typed move would travel; otherwise the move record is
// played and scored the way the search plays and scores its leaves. Returns
// the number of positions handled.
static int OneRound(const Game* game, int byText) {
  Move list[MOVE_LIST_SIZE];
  int n = MoveGen(game, list, 0);
  LeafContext context;
  if (!byText) ReadLeafContext(game, &context);
  for (int i = 0; i < n; i++) {
    if (byText) {
      char text[6];
      MoveToStr(list[i], text);
      Game copy = *game;
      MakeMoveStr(text, &copy);
      QuickEvaluate(&copy);
    } else {
      ScoreAfterMove(game, list[i], 1, MATE_SCORE + 1, &context, historie);
    }
  }
  return n;
}

// Counts moves made and evaluated per second.
static int RunBenchmark(const Game* game, int byText, int minSeconds) {
  if (minSeconds < 1) minSeconds = 1;  // the divisor is never 0
  time_t start = time(nullptr);
  long total = 0;
  long elapsed;
  do {
    total += OneRound(game, byText);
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

long BenchmarkRounds(const Game* game, int byText, long rounds) {
  long total = 0;
  for (long r = 0; r < rounds; r++) total += OneRound(game, byText);
  return total;
}
