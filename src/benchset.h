// benchset.h - the fixed positions and depths of the search benchmark, shared
// by "velmo bench" and the performance tool.
#ifndef VELMO_BENCHSET_H
#define VELMO_BENCHSET_H

#include <span>

// The Italian opening after 4 moves, searched deeper by the tool's "deep" run.
extern const char* const kBenchItalian[6];

// One position of the set: its name, its FEN fields, the depth it is searched
// to and the capture depth (as SIQ).
struct BenchPosition {
  const char* name;
  const char* fen[6];
  int depth;
  int siq;
};
// The set in the order the benchmark searches it.
std::span<const BenchPosition> BenchPositions();

struct BenchTotals {
  long long nodes;
  double ms;
  unsigned long long signature;  // over every position's depth, score, move and nodes
};

// Searches every position of the set with no book on threads and prints one
// line per position (depth, score, best move, nodes, milliseconds) under a heading.
BenchTotals RunBenchSet(int threads = 1);

// A search of one position to depth with capture depth siq on threads: its
// move, the nodes it took, and the depth and score it reached.
struct BenchOutcome {
  char move[6];
  long long nodes;
  double ms;
  int depth;
  int score;
};
BenchOutcome BenchSearch(const char* const fen[6], int depth, int siq, int threads = 1);

#endif
