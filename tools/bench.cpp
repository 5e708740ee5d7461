// bench - a deterministic search benchmark: fixed positions searched to
// fixed depths with no book. Prints each best move and a signature that
// changes whenever the engine's choices change, then the time taken.
// Quote the signature in commits that touch the search.
#include <sys/time.h>

#include <cstdio>
#include <cstring>

#include "game.h"

struct BenchPosition {
  const char* fen[6];
  int depth;
  int siq;
};

static const BenchPosition kPositions[] = {
    {{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-", "0", "1"}, 5, 0},
    {{"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1", "w", "-", "-", "0", "10"},
     5,
     0},
    {{"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", "w", "KQkq", "-", "0", "1"},
     3,
     -2},
    {{"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", "w", "-", "-", "0", "1"}, 6, 0},
    {{"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR", "w", "KQkq", "-", "4", "4"}, 3, -2},
};

static long Now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (long)tv.tv_sec * 1000 + tv.tv_usec / 1000;
}

// BestMove2 writes its timing records through ToLog; the bench keeps no logs.
int main() {
  unsigned long signature = 5381;
  long start = Now();
  for (const BenchPosition& p : kPositions) {
    Game game;
    InitGameFromFen(&game, p.fen[0], p.fen[1], p.fen[2], p.fen[3], p.fen[4], p.fen[5]);
    SIQ = p.siq;
    char move[6] = {0};
    BestMove2(&game, move, 1, p.depth);
    printf("best %s\n", move);
    for (const char* c = move; *c; c++) signature = signature * 33 + (unsigned char)*c;
  }
  SIQ = 0;
  printf("signature %lu\n", signature);
  printf("time %ld ms\n", Now() - start);
  return 0;
}
