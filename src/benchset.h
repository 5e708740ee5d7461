// benchset.h - the fixed positions and depths of the search benchmark, shared
// by "velmo bench" and the performance tool.
#ifndef VELMO_BENCHSET_H
#define VELMO_BENCHSET_H

// The Italian opening after 4 moves, searched deeper by the tool's "deep" run.
extern const char* const kBenchItalian[6];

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
