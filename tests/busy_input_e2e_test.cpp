// Commands that arrive while the engine searches, as a hostile or hurried
// front end sends them: none is lost or run out of turn, the ones a front
// end means at once are heard at once, pipelined searches keep the stack
// flat, and a position the engine refused is never searched.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "helpers.h"

using namespace velmo_test;

namespace {

const char* kItalian = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
// Black to move, with a long search ahead at the default control.
const char* kRookEnding = "6k1/5ppp/8/8/8/8/8/K3R3 b - - 0 1";
const char* kRefusedFen = "6k1/5ppp/8/8/8/8/8/K3R3 w - 0 1";  // five fields

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool StartsWith(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0;
}

// Every line that comes within ms.
std::vector<std::string> LinesWithin(Engine* engine, int ms) {
  std::vector<std::string> lines;
  std::string line;
  auto start = Clock::now();
  while (MsSince(start) < ms && engine->ReadLine(&line, ms - (int)MsSince(start)))
    lines.push_back(line);
  return lines;
}

// A field of /proc/PID/status in kB, -1 when it cannot be read.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (StartsWith(line, field + ":")) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// ---------------------------------------------------------------- UCI

// Commands piped behind a running search all run, in order, after it.
TEST(BusyInput, UciRunsEveryCommandThatWaitsBehindASearch) {
  std::vector<std::string> manyGoes = {"setoption name OwnBook value false", "position startpos",
                                       "go depth 7"};
  for (int i = 0; i < 12; i++) {
    manyGoes.push_back("position startpos moves e2e4");
    manyGoes.push_back("go depth 2");
  }
  std::vector<std::string> optionsThenGo = {"position startpos", "go movetime 500"};
  for (int i = 0; i < 16; i++) optionsThenGo.push_back("setoption name CaptureDepth value 0");
  optionsThenGo.push_back("position startpos moves e2e4");
  optionsThenGo.push_back("go depth 3");
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    int bestmoves;
  };
  const Case cases[] = {{"twelve searches behind one", manyGoes, 13},
                        {"sixteen options, a position and a search", optionsThenGo, 2}};
  Game afterE4 = StartGame();
  Play(&afterE4, "e2e4");
  std::vector<std::string> blackMoves = GeneratedMoves(afterE4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Engine engine(dir);
    ASSERT_TRUE(engine.Started());
    engine.Send("uci");
    for (const std::string& command : c.commands) engine.Send(command);
    std::vector<std::string> seen;
    for (int i = 0; i < c.bestmoves; i++)
      ASSERT_TRUE(ReadUntil(&engine, "bestmove", &seen, 30000)) << "bestmove " << i + 1;
    for (const std::string& line : seen) EXPECT_EQ(line.find("dropped"), std::string::npos) << line;
    // The last search is for the position after 1. e4: a move of Black's.
    std::string last = seen.back().substr(9, 4);
    EXPECT_NE(std::find(blackMoves.begin(), blackMoves.end(), last), blackMoves.end()) << last;
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(5000), 0);
  }
}

// The memory a long session may gain: none in a plain build (a leak of a few
// hundred bytes per search would pass 2 MB); AddressSanitizer's own
// bookkeeping grows by a megabyte or two over the same run.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryGrowthKb = 8192;
#else
constexpr long kMemoryGrowthKb = 2048;
#endif

// 5,000 searches, each asked for while the one before runs: every one is
// answered, and the engine's stack and memory stay where they were.
TEST(BusyInput, UciPipelinedSearchesKeepStackAndMemoryFlat) {
  TempDir dir;
  Engine engine(dir);
  ASSERT_TRUE(engine.Started());
  engine.Send("uci");
  engine.Send("setoption name OwnBook value false");
  const int total = 5000;
  auto ask = [&] {
    engine.Send("position startpos moves e2e4");
    engine.Send("go depth 4");
  };
  ask();
  ask();
  int sent = 2;
  long stackEarly = -1, memoryEarly = -1;
  for (int answered = 1; answered <= total; answered++) {
    ASSERT_TRUE(ReadUntil(&engine, "bestmove", nullptr, 30000)) << "after " << answered - 1 << " answers";
    if (sent < total) {
      ask();
      sent++;
    }
    if (answered == 500) {
      stackEarly = StatusKb(engine.Pid(), "VmStk");
      memoryEarly = StatusKb(engine.Pid(), "VmRSS");
    }
  }
  long stackLate = StatusKb(engine.Pid(), "VmStk");
  long memoryLate = StatusKb(engine.Pid(), "VmRSS");
  ASSERT_GT(stackEarly, 0);
  EXPECT_LE(stackLate - stackEarly, 64) << "stack kB " << stackEarly << " then " << stackLate;
  EXPECT_LE(memoryLate - memoryEarly, kMemoryGrowthKb)
      << "memory kB " << memoryEarly << " then " << memoryLate;
  std::printf("stack %ld kB then %ld kB, memory %ld kB then %ld kB\n", stackEarly, stackLate,
              memoryEarly, memoryLate);
  engine.Send("quit");
  EXPECT_EQ(engine.WaitForExit(5000), 0);
}

// A position line is read whatever its length in characters up to the game
// limit; a longer game, or a line beyond what the engine reads, is refused
// like an illegal position, so the next go answers for no old position.
TEST(BusyInput, UciRefusesAPositionItCannotRead) {
  auto shuffle = [](int plies, const std::string& gap) {
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string moves;
    for (int i = 0; i < plies; i++) moves += gap + cycle[i % 4];
    return moves;
  };
  struct Case {
    const char* name;
    std::string position;
    bool accepted;
  };
  const Case cases[] = {
      {"7,000 blanks between two moves", "position startpos moves e2e4" +
                                             std::string(7000, ' ') + "e7e5",
       true},
      {"a game of 1,000 plies, ten blanks apart",
       "position startpos moves" + shuffle(1000, std::string(10, ' ')), true},
      {"a game of 1,200 plies", "position startpos moves" + shuffle(1200, " "), false},
      {"a line of 2 MB", "position startpos moves e2e4" + std::string(2 << 20, ' ') + "e7e5",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Engine engine(dir);
    ASSERT_TRUE(engine.Started());
    engine.Send("uci");
    engine.Send("setoption name OwnBook value false");
    engine.Send("position startpos moves d2d4");
    engine.Send(c.position);
    engine.Send("go depth 3");
    std::vector<std::string> seen;
    ASSERT_TRUE(ReadUntil(&engine, "bestmove", &seen, 30000));
    std::string move = seen.back().substr(9);
    // Both accepted games leave White to move, in a position where d2d4 is legal;
    // the old position after 1. d4 would give a Black move.
    Game expected = StartGame();
    if (StartsWith(c.name, "7,000")) Play(&expected, "e2e4 e7e5");
    std::vector<std::string> legal = GeneratedMoves(expected);
    if (c.accepted) {
      EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << move;
      EXPECT_EQ(CountStarting(seen, "info string position refused"), 0);
    } else {
      EXPECT_EQ(move, "0000");
      EXPECT_EQ(CountStarting(seen, "info string position refused"), 1);
    }
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(5000), 0);
  }
}

// After a refused position, "go ponder" and "go infinite" answer only when
// the front end ends them, as a search would.
TEST(BusyInput, UciRefusedPositionStillWaitsForTheEndOfPonderOrInfinite) {
  struct Case {
    const char* go;
    const char* ender;
  };
  const Case cases[] = {{"go ponder wtime 10000 btime 10000", "stop"},
                        {"go ponder wtime 10000 btime 10000", "ponderhit"},
                        {"go infinite", "stop"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.go) + " then " + c.ender);
    TempDir dir;
    Engine engine(dir);
    ASSERT_TRUE(engine.Started());
    engine.Send("uci");
    engine.Send("position startpos moves e2e5");
    engine.Send(c.go);
    std::vector<std::string> early = LinesWithin(&engine, 400);
    EXPECT_EQ(CountStarting(early, "bestmove"), 0);
    engine.Send(c.ender);
    std::vector<std::string> seen;
    ASSERT_TRUE(ReadUntil(&engine, "bestmove", &seen, 2000));
    EXPECT_EQ(seen.back(), "bestmove 0000");
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(5000), 0);
  }
}

// ---------------------------------------------------------------- XBoard

// During the engine's own search (or a hint), "?" moves now however many
// lines wait before it; after "protover 2", quit ends the program and force,
// new and result end the search without a move. The lines that waited run
// after, in order. Without "protover 2" the move comes first.
TEST(BusyInput, XBoardHearsTheFrontEndsCommandsAtOnce) {
  struct Case {
    const char* name;
    bool protover;
    const char* search;    // "go" or "hint"
    const char* position;  // set with force and setboard
    const char* level;     // after setboard, or ""
    const char* command;   // sent a moment after the search began, behind pings
    const char* answer;    // what comes at once: a line prefix, "exit", or "" for nothing
  };
  const Case cases[] = {
      {"? behind twenty pings", true, "go", kItalian, "st 8", "?", "move "},
      {"? without a front end", false, "go", kItalian, "st 8", "?", "move "},
      {"quit", true, "go", kRookEnding, "", "quit", "exit"},
      {"force", true, "go", kRookEnding, "", "force", ""},
      {"new", true, "go", kRookEnding, "", "new", ""},
      {"result", true, "go", kRookEnding, "", "result 1-0 {White resigns}", ""},
      {"? during a hint", true, "hint", kItalian, "level 40 5 0", "?", "Hint: "},
      {"quit during a hint", true, "hint", kItalian, "", "quit", "exit"},
      {"force during a hint", true, "hint", kItalian, "", "force", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Engine engine(dir);
    ASSERT_TRUE(engine.Started());
    if (c.protover) {
      engine.Send("xboard");
      engine.Send("protover 2");
    }
    engine.Send("force");
    engine.Send(std::string("setboard ") + c.position);
    if (*c.level) engine.Send(c.level);
    engine.Send(c.search);
    std::vector<std::string> before = LinesWithin(&engine, 300);
    for (int i = 1; i <= 20; i++) engine.Send("ping " + std::to_string(i));
    auto sent = Clock::now();
    engine.Send(c.command);
    std::vector<std::string> seen;
    std::string answer = c.answer;
    if (answer == "exit") {
      EXPECT_EQ(engine.WaitForExit(2000), 0);
      EXPECT_LT(MsSince(sent), 2000);
      continue;
    }
    if (!answer.empty()) {
      ASSERT_TRUE(ReadUntil(&engine, answer, &seen, 2000));
      EXPECT_LT(MsSince(sent), 2000);
    }
    // Then the pings, in order, at once.
    ASSERT_TRUE(ReadUntil(&engine, "pong 20", &seen, 2000));
    EXPECT_LT(MsSince(sent), 3000);
    std::vector<std::string> pongs;
    for (const std::string& line : seen)
      if (StartsWith(line, "pong ")) pongs.push_back(line);
    ASSERT_EQ(pongs.size(), 20u);
    for (int i = 1; i <= 20; i++) EXPECT_EQ(pongs[i - 1], "pong " + std::to_string(i));
    if (answer.empty()) {  // ended without a move, and the engine does not start again
      std::vector<std::string> after = LinesWithin(&engine, 500);
      seen.insert(seen.end(), after.begin(), after.end());
      EXPECT_EQ(CountStarting(seen, "move "), 0);
      EXPECT_EQ(CountStarting(seen, "Hint: "), 0);
    }
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(5000), 0);
  }
}

// A script without "protover 2" keeps today's order: the move, then quit.
TEST(BusyInput, XBoardScriptGetsItsMoveBeforeQuit) {
  TempDir dir;
  RunResult r = RunEngineIn(dir, std::string("force\nsetboard ") + kItalian + "\nst 1\ngo\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nmove "), std::string::npos) << r.out;
}

// A refused setboard leaves no position to think about: hint says nothing,
// analyze waits for a position and says so, and starts once one is set.
TEST(BusyInput, XBoardRefusedPositionIsNeitherHintedNorAnalysed) {
  TempDir dir;
  Engine engine(dir);
  ASSERT_TRUE(engine.Started());
  for (const char* line : {"xboard", "protover 2", "force"}) engine.Send(line);
  engine.Send(std::string("setboard ") + kItalian);
  engine.Send(std::string("setboard ") + kRefusedFen);
  engine.Send("hint");
  engine.Send("analyze");
  engine.Send("ping 1");
  std::vector<std::string> seen;
  ASSERT_TRUE(ReadUntil(&engine, "pong 1", &seen, 5000));
  std::vector<std::string> later = LinesWithin(&engine, 300);
  seen.insert(seen.end(), later.begin(), later.end());
  EXPECT_EQ(CountStarting(seen, "Hint: "), 0);
  EXPECT_EQ(CountStarting(seen, "# Analysis waits for a position"), 1);
  for (const std::string& line : seen) EXPECT_FALSE(IsThinkingLine(line)) << line;
  // An accepted position starts the analysis.
  engine.Send(std::string("setboard ") + kItalian);
  std::string line;
  bool thinking = false;
  while (!thinking && engine.ReadLine(&line, 5000)) thinking = IsThinkingLine(line);
  EXPECT_TRUE(thinking);
  engine.Send("exit");
  engine.Send("quit");
  EXPECT_EQ(engine.WaitForExit(5000), 0);
}

// "nopost" silences the thinking lines, "post" brings them back.
TEST(BusyInput, XBoardPostAndNopostSwitchTheThinkingLines) {
  TempDir dir;
  std::string position = std::string("force\nsetboard ") + kItalian + "\nsd 3\n";
  RunResult r = RunEngineIn(dir, "xboard\n" + position + "nopost\ngo\n" + position +
                                     "post\ngo\nquit\n");
  EXPECT_EQ(r.out.find("Unknown command"), std::string::npos) << r.out;
  std::vector<std::string> lines = Lines(r.out);
  int thinking = 0, moves = 0, thinkingBeforeFirstMove = -1;
  for (const std::string& line : lines) {
    thinking += IsThinkingLine(line);
    if (StartsWith(line, "move ") && moves++ == 0) thinkingBeforeFirstMove = thinking;
  }
  EXPECT_EQ(moves, 2) << r.out;
  EXPECT_EQ(thinkingBeforeFirstMove, 0) << r.out;
  EXPECT_EQ(thinking, 3) << r.out;
}

}  // namespace
