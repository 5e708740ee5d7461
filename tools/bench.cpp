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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "benchset.h"
#include "game.h"

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

int RunPositionSet() {
  BenchTotals totals = RunBenchSet();
  printf("total nodes %lld\n", totals.nodes);
  printf("time %.0f ms\n", totals.ms);
  printf("nodes per second %.0f\n", totals.ms > 0 ? totals.nodes * 1000.0 / totals.ms : 0.0);
  printf("signature %016llx\n", totals.signature);
  return 0;
}

int RunDeep() {
  BenchOutcome o = BenchSearch(kBenchItalian, 7, 0);
  printf("italian depth %d score %d move %s nodes %lld time %.0f ms\n", lastSearch.depth,
         lastSearch.score, o.move, o.nodes, o.ms);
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

}  // namespace

// BestMove2 writes its timing records through ToLog; the bench keeps no logs.
int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "deep") == 0) return RunDeep();
  if (argc >= 2 && strcmp(argv[1], "speed") == 0)
    return RunSpeed(argc >= 3 ? atol(argv[2]) : 200000);
  if (argc >= 2) {
    fprintf(stderr, "usage: velmo_bench [deep | speed [ROUNDS]]\n");
    return 2;
  }
  return RunPositionSet();
}
