// Sessions run inside the test process on a stream of commands in memory:
// both protocols read their commands, and the arguments on later lines, from
// that stream, a second session starts from nothing the first one changed,
// a search that waits for "stop" ends at the end of the stream, and the speed
// test and internal errors go through their replaceable hooks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "game.h"
#include "helpers.h"

using namespace velmo_test;

namespace {

// Runs one session on script inside dir and returns what it printed.
std::string Session(const TempDir& dir, const std::string& script) {
  char home[4096];
  EXPECT_NE(getcwd(home, sizeof home), nullptr);
  EXPECT_EQ(chdir(dir.path.c_str()), 0);
  std::string text = script;
  FILE* input = fmemopen(text.data(), text.size(), "r");
  EXPECT_NE(input, nullptr);
  commandInput = input;
  testing::internal::CaptureStdout();
  RunSession();
  std::string out = testing::internal::GetCapturedStdout();
  commandInput = stdin;
  fclose(input);
  EXPECT_EQ(chdir(home), 0);
  return out;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SessionTest, ASecondSessionStartsFromNothingTheFirstChanged) {
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 e7e5 #\n");
  std::string first = Session(dir, "book\nsply\n-3\nforce\ne2e4\nhist\n");
  EXPECT_TRUE(Has(first, " (0) e2e4 -> 1\n")) << first;
  EXPECT_TRUE(Has(first, "1. e2-e4")) << first;
  EXPECT_EQ(SIQ, -3);

  std::remove((dir.path / "velmo.bk").c_str());
  // The game, the history, the capture depth, the book and the engine's side
  // are all fresh: Black is the engine again, so e2e4 is answered.
  std::string second = Session(dir, "book\nhist\nlevel 40 0:01 0\ne2e4\nhist\nquit\n");
  EXPECT_EQ(SIQ, 0);
  EXPECT_FALSE(Has(second, " -> ")) << second;
  EXPECT_TRUE(Has(second, "1. e2-e4  ")) << second;  // White's move and a reply
  EXPECT_TRUE(Has(second, "\nmove ")) << second;
}

TEST(SessionTest, ArgumentsAreReadFromTheCommandStream) {
  struct Case {
    const char* script;
    const char* expected;
    const char* absent;
  } cases[] = {
      // The argument is the next line that holds anything, blanks and tabs skipped.
      {"ply\n\n \t\n5\nping 4\n", "pong 4\n", "Unknown command: 5"},
      {"sply\n\n-2\nping 6\n", "pong 6\n", "Unknown command: -2"},
      {"save\n\n\t game.txt\nping 7\n", "# game.txt written.\n", "Unknown command: game.txt"},
      // An argument missing at the end of the stream ends the session quietly.
      {"ping 8\nopen\n\n \n", "pong 8\n", "opened"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string out = Session(dir, c.script);
    EXPECT_TRUE(Has(out, c.expected)) << c.script << "\n" << out;
    EXPECT_FALSE(Has(out, c.absent)) << c.script << "\n" << out;
  }
  EXPECT_EQ(SIQ, 0);  // the last session reset what "sply" set
}

TEST(SessionTest, UciSearchesWaitingForStopEndAtTheEndOfTheStream) {
  struct Case {
    const char* script;
    const char* bestmove;  // "" for any move
  } cases[] = {
      {"uci\nposition startpos\ngo infinite\n", ""},
      {"uci\nposition startpos moves e2e4\ngo\n", ""},
      {"uci\nposition startpos\ngo depth 40\nisready\n", ""},
      // No move at all: the answer waits for "stop" too.
      {"uci\nposition fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo infinite\n", "0000"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string out = Session(dir, c.script);
    size_t at = out.rfind("bestmove ");
    ASSERT_NE(at, std::string::npos) << c.script << "\n" << out;
    std::string move = out.substr(at + 9);
    ASSERT_FALSE(move.empty()) << out;
    EXPECT_EQ(move.back(), '\n');
    move.pop_back();
    if (c.bestmove[0]) EXPECT_EQ(move, c.bestmove);
    else EXPECT_TRUE(IsMoveStr(move.c_str())) << move;
  }
}

TEST(SessionTest, UciCommandsQueuedBehindTheEndOfInputAreNotRun) {
  TempDir dir;
  dir.Write("velmo.bk", "");
  std::string out = Session(
      dir, "uci\nposition startpos\ngo infinite\nposition startpos moves e2e4\ngo depth 1\n");
  EXPECT_TRUE(Has(out, "bestmove ")) << out;
  // The end of input is a "quit": the queued "go depth 1" never searches.
  EXPECT_EQ(out.find("bestmove "), out.rfind("bestmove ")) << out;
  // A new session speaks xboard again and does not carry the quit over.
  std::string next = Session(dir, "ping 3\n");
  EXPECT_EQ(next, "pong 3\n");
}

int FixedSpeed(const Game*, int minSeconds) {
  return 1000 + minSeconds;
}

TEST(SessionTest, TheSpeedTestRunsThroughItsHooks) {
  SpeedTestRun saved[2] = {speedTests[0], speedTests[1]};
  speedTests[0] = speedTests[1] = FixedSpeed;
  TempDir dir;
  dir.Write("velmo.bk", "");
  std::string out = Session(dir, "test\n");
  speedTests[0] = saved[0];
  speedTests[1] = saved[1];
  EXPECT_EQ(out,
            "Benchmark v1:   1006 positions per second\n"
            "Benchmark v2:   1006 positions per second\n");
}

}  // namespace
