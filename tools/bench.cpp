// bench - the performance tool: fixed positions searched to fixed depths with
// no book, a deep search of one opening position, and fixed-count runs of the
// two speed tests. The position set prints, for each position, the depth, the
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

#include "game.h"

namespace {

struct BenchPosition {
  const char* name;
  const char* fen[6];
  int depth;
  int siq;
};

const char* const kItalian[6] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R", "w", "KQkq", "-", "4", "4"};

const BenchPosition kPositions[] = {
    {"start", {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-", "0", "1"}, 6, 0},
    {"italian",
     {kItalian[0], kItalian[1], kItalian[2], kItalian[3], kItalian[4], kItalian[5]},
     6,
     0},
    {"castled",
     {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1", "w", "-", "-", "0", "10"},
     5,
     0},
    {"both-castlings",
     {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", "w", "KQkq", "-", "0", "1"},
     5,
     0},
    {"captures",
     {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", "w", "KQkq", "-", "0", "1"},
     4,
     -2},
    {"endgame", {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", "w", "-", "-", "0", "1"}, 8, 0},
    {"promotions", {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N", "b", "-", "-", "0", "1"}, 6, -1},
    {"en-passant", {"8/8/3k4/8/1p1pP3/8/2P1PK2/8", "w", "-", "-", "0", "1"}, 8, -2},
    {"threat",
     {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR", "w", "KQkq", "-", "4", "4"},
     3,
     -2},
};

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// FNV-1a over the decimal text of each value, so the signature does not
// depend on the machine's integer layout.
unsigned long long Mix(unsigned long long hash, const char* text) {
  for (const char* c = text; *c; c++) hash = (hash ^ (unsigned char)*c) * 1099511628211ULL;
  return (hash ^ ' ') * 1099511628211ULL;
}

struct Outcome {
  char move[6];
  long long nodes;
  double ms;
};

Outcome Search(const char* const fen[6], int depth, int siq) {
  Game game;
  InitGameFromFen(&game, fen[0], fen[1], fen[2], fen[3], fen[4], fen[5]);
  SIQ = siq;
  Outcome out = {{0}, 0, 0};
  long long before = searchNodes;
  auto start = std::chrono::steady_clock::now();
  BestMove2(&game, out.move, 0, depth);
  out.ms = Milliseconds(start);
  out.nodes = searchNodes - before;
  SIQ = 0;
  return out;
}

int RunPositionSet() {
  unsigned long long signature = 14695981039346656037ULL;
  long long totalNodes = 0;
  double totalMs = 0;
  printf("%-15s %5s %6s %-6s %12s %10s\n", "position", "depth", "score", "move", "nodes", "ms");
  for (const BenchPosition& p : kPositions) {
    Outcome o = Search(p.fen, p.depth, p.siq);
    printf("%-15s %5d %6d %-6s %12lld %10.1f\n", p.name, lastSearch.depth, lastSearch.score, o.move,
           o.nodes, o.ms);
    char text[64];
    snprintf(text, sizeof text, "%d %d %s %lld", lastSearch.depth, lastSearch.score, o.move,
             o.nodes);
    signature = Mix(signature, text);
    totalNodes += o.nodes;
    totalMs += o.ms;
  }
  printf("total nodes %lld\n", totalNodes);
  printf("time %.0f ms\n", totalMs);
  printf("nodes per second %.0f\n", totalMs > 0 ? totalNodes * 1000.0 / totalMs : 0.0);
  printf("signature %016llx\n", signature);
  return 0;
}

int RunDeep() {
  Outcome o = Search(kItalian, 7, 0);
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
  } positions[] = {{"start", kStart}, {"italian", kItalian}};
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
