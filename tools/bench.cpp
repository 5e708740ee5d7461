// bench - the performance tool: the benchmark's position set (benchset), a
// deep search of one opening position, and fixed-count runs of the two speed
// tests. The position set prints, for each position, the depth, the
// score, the best move, the nodes and the milliseconds, then the totals and a
// signature over every position's depth, score, move and nodes, which
// changes whenever the engine's choices or its tree change. Quote the
// signature in commits that touch generation, evaluation or search.
//
//   velmo_bench              the position set
//   velmo_bench deep         the Italian position to depth 7, no capture search
//   velmo_bench speed [N]    N rounds (default 200000) of each speed test's loop
//
// "threads N" (before or after "deep") searches with N threads; the results
// and the signature are those of one thread, and a line after them says where
// the helper threads' time went.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "benchset.h"
#include "game.h"
#include "parallel.h"

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// With more than one thread: the helpers' working and waiting time since
// the run began, summed over the helpers, and the nodes all threads visited
// against the one-thread count (the rest was work thrown away).
// The model's projection follows: a search on T threads whose helpers wait
// a share w of their time and visit o times the one-thread nodes runs about
// T (1 - w) / o times as fast as one thread, on T free cores.
void PrintThreadTimes(int threads) {
  if (threads == 1) return;
  ThreadTimes t = ReadThreadTimes();
  double total = t.workingMs + t.waitingMs;
  double wait = total > 0 ? t.waitingMs / total : 0.0;
  double overhead = t.treeNodes > 0 ? (double)t.searchedNodes / t.treeNodes : 0.0;
  printf("threads %d: helpers working %.0f ms, waiting %.0f ms (wait share %.1f%%), "
         "searched %lld nodes (overhead %.3f)\n",
         threads, t.workingMs, t.waitingMs, wait * 100.0, t.searchedNodes, overhead);
  printf("searching thread waiting %.0f ms; first moves taken over from an early start: %d\n",
         t.searcherWaitingMs, t.earlyTaken);
  if (overhead > 0)
    printf("projected speed-up on %d free cores: %.2f (threads x (1 - wait share) / overhead)\n",
           threads, threads * (1.0 - wait) / overhead);
}

int RunPositionSet(int threads) {
  ResetThreadTimes();
  BenchTotals totals = RunBenchSet(threads);
  printf("total nodes %lld\n", totals.nodes);
  printf("time %.0f ms\n", totals.ms);
  printf("nodes per second %.0f\n", totals.ms > 0 ? totals.nodes * 1000.0 / totals.ms : 0.0);
  PrintThreadTimes(threads);
  printf("signature %016llx\n", totals.signature);
  return 0;
}

int RunDeep(int threads) {
  ResetThreadTimes();
  BenchOutcome o = BenchSearch(kBenchItalian, 7, 0, threads);
  printf("italian depth %d score %d move %s nodes %lld time %.0f ms\n", o.depth, o.score,
         o.move, o.nodes, o.ms);
  PrintThreadTimes(threads);
  return 0;
}

int RunSpeed(long rounds) {
  static const char* const kStart[6] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-", "0", "1"};
  struct {
    const char* name;
    const char* const* fen;
  } positions[] = {{"start", kStart}, {"italian", kBenchItalian}};
  for (const auto& p : positions) {
    Game game;
    InitGameFromFen(&game, p.fen[0], p.fen[1], p.fen[2], p.fen[3], p.fen[4], p.fen[5]);
    for (int byText = 1; byText >= 0; byText--) {
      auto start = std::chrono::steady_clock::now();
      long positionsDone = BenchmarkRounds(&game, byText, rounds);
      double ms = Milliseconds(start);
      printf("%-8s v%d %10ld positions %8.0f ms %10.0f per second\n", p.name, byText ? 1 : 2,
             positionsDone, ms, ms > 0 ? positionsDone * 1000.0 / ms : 0.0);
    }
  }
  return 0;
}

// A thread count from 1 to MAX_SEARCH_THREADS; 0 for anything else.
int ThreadCount(const char* text) {
  char* end;
  long n = strtol(text, &end, 10);
  int whole = *text >= '0' && *text <= '9' && *end == 0;
  return whole && n >= 1 && n <= MAX_SEARCH_THREADS ? (int)n : 0;
}

// The position set or the deep search, each with an optional "threads N";
// 0 when the words are neither.
int ReadSearchRun(int argc, char** argv, int* deep, int* threads) {
  *deep = 0;
  *threads = 1;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "deep") == 0 && !*deep) *deep = 1;
    else if (strcmp(argv[i], "threads") == 0 && i + 1 < argc && ThreadCount(argv[i + 1]))
      *threads = ThreadCount(argv[++i]);
    else return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "speed") == 0)
    return RunSpeed(argc >= 3 ? atol(argv[2]) : 200000);
  int deep, threads;
  if (!ReadSearchRun(argc, argv, &deep, &threads)) {
    fprintf(stderr, "usage: velmo_bench [deep] [threads N] | velmo_bench speed [ROUNDS]\n");
    fprintf(stderr, "       N from 1 to %d\n", MAX_SEARCH_THREADS);
    return 2;
  }
  // The threads start before the clocks, as the engine's do when its thread
  // count is set.
  StartSearchThreads(threads);
  return deep ? RunDeep(threads) : RunPositionSet(threads);
}
