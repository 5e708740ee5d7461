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

// Searches every position of the set with no book and prints one line per
// position (depth, score, best move, nodes, milliseconds) under a heading.
BenchTotals RunBenchSet();

// A search of one position to depth with capture depth siq; the nodes it took.
struct BenchOutcome {
  char move[6];
  long long nodes;
  double ms;
};
BenchOutcome BenchSearch(const char* const fen[6], int depth, int siq);

#endif
