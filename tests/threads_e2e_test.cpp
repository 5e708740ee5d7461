// The thread count end to end, through the real binary in both protocols:
// the same thinking lines, moves and hints at any count, a parallel search
// that "quit", the end of input, "stop" and "?" end at once, and bad counts
// refused without a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

using namespace velmo_test;
using Clock = std::chrono::steady_clock;

const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* kItalian = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
// A middlegame full of captures, checks and castling on both sides.
const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Reads until a thinking line of the xboard protocol.
bool ReadThinkingLine(Engine* engine, int timeoutMs) {
  return ReadUntilMatch(engine, IsThinkingLine, nullptr, timeoutMs);
}

// A thinking line without its milliseconds (the third field).
std::string UntimedThinking(const std::string& line) {
  std::vector<std::string> w = Split(line);
  return w[0] + " " + w[1] + " " + w[3] + " " + w[4];
}

// ---------------------------------------------------------------- the same results at any count

// One search of the table: a position to a fixed depth, with a capture
// search of captureDepth plies below the leaves (0 none). The capture
// searches go one ply less deep, as they cost many times more.
struct FixedSearch {
  const char* fen;
  int depth;
  int captureDepth;
};

const FixedSearch kSearches[] = {
    {kStart, 5, 0},    {kStart, 4, -4},   {kItalian, 5, 0},
    {kItalian, 4, -2}, {kKiwipete, 5, 0}, {kKiwipete, 4, -1},
};

// Every search of the table in one UCI session at the given thread count:
// the info lines without time, nodes and nps, and the bestmoves.
std::vector<std::string> UciResults(int threads) {
  TempDir dir;
  Engine engine(dir);
  engine.Send("uci");
  engine.Send("setoption name Threads value " + std::to_string(threads));
  std::vector<std::string> seen;
  for (const FixedSearch& s : kSearches) {
    engine.Send("setoption name CaptureDepth value " + std::to_string(s.captureDepth));
    engine.Send(std::string("position fen ") + s.fen);
    engine.Send("go depth " + std::to_string(s.depth));
    EXPECT_TRUE(ReadUntil(&engine, "bestmove", &seen, 60000)) << s.fen;
  }
  engine.Send("quit");
  EXPECT_EQ(engine.WaitForExit(5000), 0);
  std::vector<std::string> results;
  for (const std::string& line : seen)
    if (line.rfind("info", 0) == 0 || line.rfind("bestmove", 0) == 0)
      results.push_back(Without(line, {"time", "nodes", "nps"}));
  return results;
}

// The same searches as an xboard script, each move followed by "hint" (a
// search of the opponent's reply): the thinking lines without their time,
// the moves, the hints and any error line.
std::vector<std::string> XBoardResults(int threads) {
  std::string script = "cores " + std::to_string(threads) + "\n";
  for (const FixedSearch& s : kSearches)
    script += std::string("new\nforce\nsetboard ") + s.fen + "\nsd " + std::to_string(s.depth) +
              "\nsply " + std::to_string(s.captureDepth) + "\ngo\nhint\n";
  RunResult r = RunEngine(script + "quit\n");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> results;
  for (const std::string& line : Lines(r.out)) {
    if (IsThinkingLine(line)) results.push_back(UntimedThinking(line));
    else if (line.rfind("move ", 0) == 0 || line.rfind("Hint:", 0) == 0 ||
             line.rfind("# Error", 0) == 0 || line.rfind("# Unknown", 0) == 0)
      results.push_back(line);
  }
  return results;
}

// Every search of the table reaches its depth, one line per iteration.
int IterationsOfTheTable() {
  int iterations = 0;
  for (const FixedSearch& s : kSearches) iterations += s.depth;
  return iterations;
}

TEST(ThreadsIdentical, UciInfoLinesAndBestMovesMatchOneThread) {
  std::vector<std::string> one = UciResults(1);
  ASSERT_EQ(CountStarting(one, "info depth"), IterationsOfTheTable());
  ASSERT_EQ(CountStarting(one, "bestmove"), (int)std::size(kSearches));
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    EXPECT_EQ(UciResults(threads), one);
  }
}

TEST(ThreadsIdentical, XBoardThinkingMovesAndHintsMatchOneThread) {
  std::vector<std::string> one = XBoardResults(1);
  // The move's search and the hint's, each to the table's depth.
  ASSERT_EQ((int)one.size(), 2 * IterationsOfTheTable() + 2 * (int)std::size(kSearches));
  ASSERT_EQ(CountStarting(one, "move "), (int)std::size(kSearches));
  ASSERT_EQ(CountStarting(one, "Hint: "), (int)std::size(kSearches));
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    EXPECT_EQ(XBoardResults(threads), one);
  }
}

// ---------------------------------------------------------------- ending a parallel search

// An endless search on four threads, then its end: "quit" or the end of
// input. Either ends the program at once, with status 0.
TEST(ThreadsEnding, QuitAndEndOfInputEndAnEndlessSearch) {
  struct Case {
    const char* name;
    std::vector<std::string> start;  // the last line starts the search
    bool uci;
  };
  const Case cases[] = {
      {"uci go infinite",
       {"uci", "setoption name Threads value 4", std::string("position fen ") + kItalian,
        "go infinite"},
       true},
      {"xboard analyze",
       {"xboard", "protover 2", "cores 4", "force", std::string("setboard ") + kItalian, "post",
        "analyze"},
       false},
  };
  for (const Case& c : cases) {
    for (bool quit : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (quit ? ", quit" : ", end of input"));
      TempDir dir;
      Engine engine(dir);
      for (const std::string& line : c.start) engine.Send(line);
      bool thinking = c.uci ? ReadUntil(&engine, "info depth 3", nullptr, 10000)
                            : ReadThinkingLine(&engine, 10000);
      ASSERT_TRUE(thinking);
      auto start = Clock::now();
      if (quit) engine.Send("quit");
      else engine.CloseInput();
      EXPECT_EQ(engine.WaitForExit(2000), 0);
      EXPECT_LT(MsSince(start), 2000);
    }
  }
}

// "stop" ends a parallel "go infinite" with exactly one bestmove, at once.
TEST(ThreadsEnding, StopGivesOneBestMovePromptly) {
  TempDir dir;
  Engine engine(dir);
  for (const char* line :
       {"uci", "setoption name Threads value 4", "position startpos", "go infinite"})
    engine.Send(line);
  ASSERT_TRUE(ReadUntil(&engine, "info depth 3", nullptr, 10000));
  auto start = Clock::now();
  engine.Send("stop");
  std::vector<std::string> seen;
  ASSERT_TRUE(ReadUntil(&engine, "bestmove", &seen, 2000));
  EXPECT_LT(MsSince(start), 1000);
  engine.Send("isready");
  ASSERT_TRUE(ReadUntil(&engine, "readyok", &seen, 2000));
  EXPECT_EQ(CountStarting(seen, "bestmove"), 1);
  engine.Send("quit");
  EXPECT_EQ(engine.WaitForExit(2000), 0);
}

// On its own move the engine finishes the move before "quit" or the end of
// input; "?" is what ends that search, and every thread with it: at a
// level of an hour, the move comes at once and the program then ends.
TEST(ThreadsEnding, MoveNowEndsAParallelMoveSearch) {
  for (bool quit : {true, false}) {
    SCOPED_TRACE(quit ? "quit" : "end of input");
    TempDir dir;
    Engine engine(dir);
    for (const std::string& line :
         {std::string("new"), std::string("cores 4"), std::string("level 0 60 0"),
          std::string("force"), std::string("setboard ") + kItalian, std::string("go")})
      engine.Send(line);
    ASSERT_TRUE(ReadThinkingLine(&engine, 10000));
    auto start = Clock::now();
    engine.Send("?");
    std::vector<std::string> seen;
    ASSERT_TRUE(ReadUntil(&engine, "move ", &seen, 2000));
    EXPECT_LT(MsSince(start), 1000);
    if (quit) engine.Send("quit");
    else engine.CloseInput();
    EXPECT_EQ(engine.WaitForExit(2000), 0);
  }
}

// ---------------------------------------------------------------- bad counts

// A bad Threads value gets one "info string" and the count stays at one:
// the session, node counts included, is the one without the line. A valid
// count says nothing and changes no line but the node counts.
TEST(ThreadsBadInput, UciRefusesBadThreadsAndKeepsTheCount) {
  struct Case {
    const char* line;
    const char* says;  // nullptr: a valid count, accepted without a word
  };
  const Case cases[] = {
      {"setoption name Threads value 0", "Threads must be a whole number from 1 to 128: 0"},
      {"setoption name Threads value 129", "Threads must be a whole number from 1 to 128: 129"},
      {"setoption name Threads value -2", "Threads must be"},
      {"setoption name Threads value 2x", "Threads must be"},
      {"setoption name Threads value x", "Threads must be"},
      {"setoption name Threads value 99999999999999999999", "Threads must be"},
      {"setoption name Threads", "setoption Threads needs a value"},
      {"setoption name threads value 2", nullptr},
      {"setoption name Threads value 128", nullptr},
  };
  auto session = [](const std::string& line) {
    TempDir dir;
    Engine engine(dir);
    for (const std::string& l :
         {std::string("uci"), std::string("setoption name Threads value 1"), line,
          std::string("position fen ") + kItalian, std::string("go depth 4")})
      engine.Send(l);
    std::vector<std::string> seen;
    EXPECT_TRUE(ReadUntil(&engine, "bestmove", &seen, 30000));
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(5000), 0);
    std::vector<std::string> out;
    for (const std::string& l : seen)
      if (l.rfind("info", 0) == 0 || l.rfind("bestmove", 0) == 0)
        out.push_back(Without(l, {"time", "nps"}));
    return out;
  };
  const std::vector<std::string> clean = session("");
  ASSERT_EQ(CountStarting(clean, "info depth"), 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> lines = session(c.line), said, rest;
    for (const std::string& l : lines) (l.rfind("info string", 0) == 0 ? said : rest).push_back(l);
    if (c.says == nullptr) {
      EXPECT_TRUE(said.empty());
      std::vector<std::string> cleanNoNodes, restNoNodes;
      for (const std::string& l : clean) cleanNoNodes.push_back(Without(l, {"nodes"}));
      for (const std::string& l : rest) restNoNodes.push_back(Without(l, {"nodes"}));
      EXPECT_EQ(restNoNodes, cleanNoNodes);
      continue;
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
    EXPECT_EQ(rest, clean);
  }
}

// A bad "cores" gets its error line and the count stays at one: the
// analysis that follows gives the same lines, and "." the same node count.
TEST(ThreadsBadInput, XBoardRefusesBadCoresAndKeepsTheCount) {
  auto session = [](const std::string& line, std::vector<std::string>* errors) {
    TempDir dir;
    Engine engine(dir);
    for (const std::string& l : {std::string("xboard"), std::string("cores 1"), line,
                                 std::string("force"), std::string("setboard ") + kItalian,
                                 std::string("sd 4"), std::string("post"), std::string("analyze")})
      engine.Send(l);
    std::vector<std::string> seen;
    EXPECT_TRUE(ReadUntil(&engine, "4 ", &seen, 30000));
    std::string extra;
    while (engine.ReadLine(&extra, 200)) seen.push_back(extra);  // the analysis is over
    engine.Send(".");
    EXPECT_TRUE(ReadUntil(&engine, "stat01:", &seen, 5000));
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(5000), 0);
    std::vector<std::string> out;
    for (const std::string& l : seen) {
      if (IsThinkingLine(l)) out.push_back(UntimedThinking(l));
      else if (l.rfind("stat01:", 0) == 0) out.push_back(l.substr(0, 8) + l.substr(l.find(' ', 8)));
      else if (l.rfind("# Error", 0) == 0) errors->push_back(l);
    }
    return out;
  };
  std::vector<std::string> noErrors;
  const std::vector<std::string> clean = session("", &noErrors);
  ASSERT_EQ(clean.size(), 5u);  // four iterations and the status line
  EXPECT_TRUE(noErrors.empty());
  for (const char* bad : {"cores 0", "cores 129", "cores -1", "cores x", "cores", "cores 2 3",
                          "cores 99999999999999999999"}) {
    SCOPED_TRACE(bad);
    std::vector<std::string> errors;
    EXPECT_EQ(session(bad, &errors), clean);
    EXPECT_EQ(errors, std::vector<std::string>{"# Error parsing cores command"});
  }
}

// ---------------------------------------------------------------- the bench

// Bad arguments get the usage on the error stream, status 2 and no search.
// (The signature at two threads is a slow test of its own.)
TEST(ThreadsBench, RefusesBadArguments) {
  for (const char* arguments : {"threads", "threads 0", "threads 129", "threads x", "deep deep",
                                "threads 2 threads", "fast"}) {
    SCOPED_TRACE(arguments);
    RunResult r = RunBench(arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("usage: velmo_bench", 0), 0u) << r.err;
  }
}

}  // namespace
