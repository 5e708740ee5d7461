// benchset - the search benchmark: fixed positions searched to fixed depths,
// and the signature over their results, which changes whenever the engine's
// choices or its tree change.
#include "benchset.h"

#include <chrono>
#include <cstdio>
#include <iterator>

#include "game.h"

// The extern declaration in benchset.h gives this constant external linkage; without it, a const
// at namespace scope would be private to this unit.
const char* const kBenchItalian[6] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R", "w", "KQkq", "-", "4", "4"};

namespace {

// After the FEN fields come depth and siq. Order and depths feed the signature, so adding, moving
// or retuning an entry changes it; names do not count.
const BenchPosition kPositions[] = {
    {"start", {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-", "0", "1"}, 6, 0},
    {"italian",
     {kBenchItalian[0], kBenchItalian[1], kBenchItalian[2], kBenchItalian[3], kBenchItalian[4],
      kBenchItalian[5]},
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
  // The cast keeps a char above 127 from sign-extending and flipping the hash's upper bits.
  for (const char* c = text; *c; c++) hash = (hash ^ (unsigned char)*c) * 1099511628211ULL;
  // The closing space marks where a text ends, so "1" then "23" hashes differently from "12" then
  // "3".
  return (hash ^ ' ') * 1099511628211ULL;
}

}  // namespace

std::span<const BenchPosition> BenchPositions() {
  return kPositions;
}

BenchOutcome BenchSearch(const char* const fen[6], int depth, int siq, int threads) {
  SearchRequest request;
  InitGameFromFen(&request.position, fen[0], fen[1], fen[2], fen[3], fen[4], fen[5]);
  request.plan = PlanMove(std::data({SearchLimits{0, 0, 0, 0, 0, 1}}));  // no limit but the depth
  request.captureDepth = siq;
  request.threads = threads;
  request.maxDepth = depth;
  // One result serves every call, so calls must not overlap; what the caller needs is copied into
  // out.
  static SearchResult result;
  // The clock starts after the position and plan are ready, so ms covers the search alone.
  auto start = std::chrono::steady_clock::now();
  BestMove2(request, &result);
  BenchOutcome out = {{0}, result.nodes, Milliseconds(start), result.summary.depth,
                      result.summary.score};
  // Five characters and the terminator fit, enough for a promotion such as e7e8q; anything longer
  // is cut.
  snprintf(out.move, sizeof out.move, "%s", result.move);
  return out;
}

BenchTotals RunBenchSet(int threads) {
  BenchTotals totals = {0, 0, 14695981039346656037ULL};
  printf("%-15s %5s %6s %-6s %12s %10s\n", "position", "depth", "score", "move", "nodes", "ms");
  for (const BenchPosition& p : kPositions) {
    BenchOutcome o = BenchSearch(p.fen, p.depth, p.siq, threads);
    printf("%-15s %5d %6d %-6s %12lld %10.1f\n", p.name, o.depth, o.score, o.move,
           o.nodes, o.ms);
    // Two ints of up to 11 characters, a move of 5, a count of 20 and three spaces make 50, so 64
    // bytes suffice.
    char text[64];
    // The time stays out because it varies from run to run.
    snprintf(text, sizeof text, "%d %d %s %lld", o.depth, o.score, o.move,
             o.nodes);
    // Each hash seeds the next, so the signature depends on the order of the positions too.
    totals.signature = Mix(totals.signature, text);
    totals.nodes += o.nodes;
    totals.ms += o.ms;
  }
  return totals;
}
