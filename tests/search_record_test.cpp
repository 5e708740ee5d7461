// A search is a value: each runs on a record of its own, so two searches on
// two threads give what each gives alone and leave the front end's history
// alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "helpers.h"
#include "search.h"

namespace {

using velmo_test::DepthSearch;
using velmo_test::FromFen;
using velmo_test::NoLimitPlan;

struct Outcome {
  std::string move;
  int result;
  SearchSummary summary;
  long long nodes;
  Move deepest;  // the history entry one ply below the root: the last line's first move
  bool operator==(const Outcome& o) const {
    return move == o.move && result == o.result && summary.depth == o.summary.depth &&
           summary.score == o.summary.score && nodes == o.nodes &&
           std::memcmp(&deepest, &o.deepest, sizeof deepest) == 0;
  }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << o.move << " depth " << o.summary.depth << " score " << o.summary.score << " nodes "
             << o.nodes;
}

struct Job {
  const char* fen;
  int siq;
  int depth;
};

// Neither search stops by time; the first lists its leaf nodes, so that the
// two also differ in their walk switch.
const Job kJobs[2] = {
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", -2, 3},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 0, 6},
};
const int kWalk[2] = {0, 1};

Outcome RunOnRecord(const Job& job, int walk) {
  Game game = FromFen(job.fen);
  SearchState search;
  OpenSearch(&search, {job.siq, walk}, NoLimitPlan(), {}, 0);
  char text[6] = {0};
  int result = ChooseMove(&search, &game, text, job.depth);
  return {text, result, search.summary, search.nodes, search.history[game.ply + 1]};
}

// The requested one-thread search of the same job, which walks the nodes
// above its leaves: a record that lists them must come to the same.
Outcome RunLive(const Job& job) {
  Game game = FromFen(job.fen);
  static SearchResult result;
  int status = BestMove2(DepthSearch(game, job.depth, job.siq), &result);
  return {result.move, status, result.summary, result.nodes, historie[game.ply + 1]};
}

TEST(SearchRecord, TwoSearchesSideBySideGiveTheirOneThreadResults) {
  // Every search times itself on its own clock: with the clock standing
  // still each takes 0 ms, so that the results compare whole.
  const ClockReader savedClock = readClock;
  readClock = [] { return (int64_t)0; };
  Outcome alone[2];
  for (int j = 0; j < 2; j++) {
    Outcome live = RunLive(kJobs[j]);
    alone[j] = RunOnRecord(kJobs[j], kWalk[j]);
    EXPECT_EQ(alone[j].result, 1) << "job " << j;
    EXPECT_EQ(live, alone[j]) << "job " << j;
    EXPECT_GT(alone[j].nodes, 1000) << "job " << j;
  }

  Move history[HISTORY_SIZE];
  std::memcpy(history, historie, sizeof history);
  for (int round = 0; round < 3; round++) {
    Outcome side[2];
    std::thread first([&] { side[0] = RunOnRecord(kJobs[0], kWalk[0]); });
    std::thread second([&] { side[1] = RunOnRecord(kJobs[1], kWalk[1]); });
    first.join();
    second.join();
    for (int j = 0; j < 2; j++) EXPECT_EQ(side[j], alone[j]) << "round " << round << " job " << j;
  }
  // Side searches write nothing of the front end's.
  EXPECT_EQ(0, std::memcmp(history, historie, sizeof history));
  readClock = savedClock;
}

}  // namespace
