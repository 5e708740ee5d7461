// The search pinned on the positions of the benchmark tool: for every
// iteration its depth, score, root move count and best move as the thinking
// line prints them, and the nodes a search needs to finish it. A rewrite of
// generation, validation, evaluation or move execution that is meant only to
// be faster leaves every figure as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "game.h"
#include "helpers.h"
#include "thinking.h"

namespace {

using velmo_test::DepthSearch;
using velmo_test::FromFen;
using velmo_test::Lines;

struct Iteration {
  int depth, score, moves;
  const char* best;
  long long nodes;  // the nodes of a whole search that stops after this iteration
};

struct Case {
  const char* name;
  const char* fen;
  int depth;  // the deepest iteration asked for
  int siq;
  std::vector<Iteration> iterations;
};

// What one search printed and spent.
struct Searched {
  struct Line {
    int depth, score, moves;
    std::string best;
  };
  std::vector<Line> lines;  // the thinking lines, their elapsed time left out
  std::string move;
  long long nodes = 0;
};

Searched Search(const Case& c, int maxDepth) {
  // An endless plan: only the depth limit or a mate ends the deepening,
  // however slow the build or busy the machine.
  SearchRequest request = DepthSearch(FromFen(c.fen), maxDepth, c.siq);
  request.listener.iterationDone = PrintThinkingLine;
  static SearchResult result;
  testing::internal::CaptureStdout();
  BestMove2(request, &result);
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  Searched s;
  s.nodes = result.nodes;
  s.move = result.move;
  static const std::regex line(R"((\d+) (-?\d+) \d+ (\d+) ([a-h][1-8][a-h][1-8][bnrq]?))");
  for (const std::string& l : Lines(out)) {
    std::smatch m;
    if (std::regex_match(l, m, line))
      s.lines.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), m[4]});
    else ADD_FAILURE() << "not a thinking line: '" << l << "'";
  }
  return s;
}

// One row of the table as it is written below.
std::string Row(const Searched::Line& l, long long nodes) {
  char text[96];
  std::snprintf(text, sizeof text, "{%d, %d, %d, \"%s\", %lld}", l.depth, l.score, l.moves,
                l.best.c_str(), nodes);
  return text;
}

// The positions, depths and capture-search settings of tools/bench.cpp. The
// figures were taken once from the engine as it stands; they must never
// change unless the engine's moves or scores are meant to change. When that
// is intended, run this test: its failure message prints each position's
// rows as they now are, to be pasted below. The searches of one position to
// ever greater depths repeat the shallower ones, so each depth's own nodes
// are the difference between two rows.
// clang-format off
const Case kCases[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 0, {
         {1, 2, 20, "d2d4", 20},
         {2, 0, 20, "d2d4", 79},
         {3, 2, 20, "d2d4", 651},
         {4, 0, 20, "b1c3", 4407},
         {5, 10, 20, "e2e3", 82288},
         {6, -8, 20, "b1c3", 1097958}}},
    {"italian", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 6, 0, {
         {1, 12, 33, "f3e5", 33},
         {2, -12, 33, "d2d4", 902},
         {3, 12, 33, "b1c3", 4385},
         {4, -12, 33, "d2d3", 76148},
         {5, 17, 33, "f3g5", 374692},
         {6, -5, 33, "f3g5", 2525393}}},
    {"castled", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 0,
     {
         {1, 33, 46, "g5f6", 46},
         {2, 0, 46, "g5f6", 199},
         {3, 22, 46, "c3d5", 14068},
         {4, -12, 46, "c3d5", 236122},
         {5, 14, 46, "c3d5", 2191717}}},
    {"both-castlings", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5,
     0, {
         {1, 38, 48, "f3f6", 48},
         {2, 5, 48, "e2a6", 378},
         {3, 37, 48, "e2a6", 6487},
         {4, 2, 48, "e2a6", 102452},
         {5, 29, 48, "d5e6", 4071756}}},
    {"captures", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, -2,
     {
         {1, 37, 48, "e2a6", 1155},
         {2, 2, 48, "e2a6", 7655},
         {3, 26, 48, "d5e6", 418007},
         {4, -18, 48, "e2a6", 8451152}}},
    {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 8, 0, {
         {1, 11, 14, "b4f4", 14},
         {2, 11, 14, "b4f4", 43},
         {3, 13, 14, "b4f4", 302},
         {4, 0, 14, "b4f4", 1370},
         {5, 10, 14, "b4f4", 19958},
         {6, -1, 14, "b4f4", 89012},
         {7, 10, 14, "b4f4", 554501},
         {8, 1, 14, "b4f4", 1562144}}},
    {"promotions", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 6, -1, {
         {1, 20, 15, "g2f1q", 57},
         {2, 60, 15, "g2h1q", 199},
         {3, 22, 15, "g2h1q", 1031},
         {4, 49, 15, "g2h1q", 3879},
         {5, 72, 15, "g2h1q", 19112},
         {6, 98, 15, "g2h1q", 79929}}},
    {"en-passant", "8/8/3k4/8/1p1pP3/8/2P1PK2/8 w - - 0 1", 8, -2, {
         {1, 10, 10, "e2e3", 52},
         {2, 8, 10, "e2e3", 226},
         {3, 9, 10, "e2e3", 1560},
         {4, 9, 10, "e2e3", 4217},
         {5, 10, 10, "e2e3", 20177},
         {6, 9, 10, "e2e3", 64118},
         {7, 10, 10, "e2e3", 323112},
         {8, 9, 10, "f2f3", 956816}}},
    {"threat", "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 3, -2, {
         {1, 40, 43, "h5f7", 421},
         {2, 10000, 43, "h5f7", 464}}},
};
// clang-format on

// The benchmark tool's node total over the whole set, at the full depths.
constexpr long long kBenchNodes = 20937329;

TEST(SearchPinned, EveryIterationOfTheBenchmarkPositions) {
  long long total = 0, tableTotal = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string rows;  // the figures as they now are, for the message
    bool same = true;
    Searched previous;
    for (int depth = 1; depth <= c.depth; depth++) {
      Searched s = Search(c, depth);
      ASSERT_FALSE(s.lines.empty());
      if ((int)s.lines.size() < depth) {
        // A mate ended the deepening: asking for more changes nothing.
        EXPECT_EQ(s.lines.size(), previous.lines.size());
        EXPECT_EQ(s.nodes, previous.nodes);
        EXPECT_EQ(s.lines.back().score, MATE_SCORE);
        break;
      }
      // Each search repeats the iterations of the shallower one before it.
      for (size_t i = 0; i + 1 < s.lines.size(); i++)
        EXPECT_EQ(Row(s.lines[i], 0), Row(previous.lines[i], 0)) << "depth " << depth;
      EXPECT_EQ(s.move, s.lines.back().best);
      size_t last = s.lines.size() - 1;
      rows += "         " + Row(s.lines[last], s.nodes) + ",\n";
      if (last < c.iterations.size()) {
        const Iteration& want = c.iterations[last];
        Searched::Line pinned = {want.depth, want.score, want.moves, want.best};
        same = same && Row(s.lines[last], s.nodes) == Row(pinned, want.nodes);
      } else {
        same = false;
      }
      previous = s;
    }
    same = same && previous.lines.size() == c.iterations.size();
    EXPECT_TRUE(same) << "iterations now:\n" << rows;
    total += previous.nodes;
    if (!c.iterations.empty()) tableTotal += c.iterations.back().nodes;
  }
  EXPECT_EQ(tableTotal, kBenchNodes);
  EXPECT_EQ(total, kBenchNodes);
}

}  // namespace
