// Thinking besides choosing a move, through the real binary driven line by
// line: XBoard analysis, pondering in both protocols, the limits "sd", "st",
// "?" and UCI's nodes, mate and searchmoves, commands that arrive during a
// search, and bad input for each.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

using namespace velmo_test;
using Clock = std::chrono::steady_clock;

const char* kItalian = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
const char* kMateInOne = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";  // Ra8 mates
const char* kOneMoveWhite = "7k/8/8/8/8/8/6q1/7K w - - 0 1";     // only Kxg2

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// An engine in a fresh folder (no book) and everything it said so far.
struct Session {
  TempDir dir;
  Engine engine{dir};
  std::vector<std::string> seen;

  void Send(const std::string& line) { engine.Send(line); }
  // Reads until a line starting with prefix; false when none comes in time.
  bool Until(const std::string& prefix, std::string* found = nullptr, int timeoutMs = 10000) {
    return ReadUntil(&engine, prefix, &seen, timeoutMs, found);
  }
  // Every line that comes within ms.
  std::vector<std::string> Quiet(int ms) {
    std::vector<std::string> out;
    std::string line;
    while (engine.ReadLine(&line, ms)) out.push_back(line), seen.push_back(line);
    return out;
  }
  int Quit() {
    Send("quit");
    return engine.WaitForExit(5000);
  }
};

// The thinking lines of a list of lines.
std::vector<std::string> ThinkingLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (IsThinkingLine(l)) out.push_back(l);
  return out;
}

std::string Word(const std::string& line, size_t n) {
  std::vector<std::string> w = Split(line);
  return n < w.size() ? w[n] : "";
}

// ---------------------------------------------------------------- analysis

// "analyze" searches the set-up position without end and never moves; "."
// reports where it stands; a move, "undo", "new" and "setboard" start it
// again on the new position (the fourth field of a thinking line counts its
// moves); "exit" ends it.
TEST(Analysis, FollowsThePositionUntilExit) {
  Session s;
  s.Send("xboard");
  s.Send("protover 2");
  ASSERT_TRUE(s.Until("feature analyze=1"));
  s.Send("force");
  s.Send(std::string("setboard ") + kItalian);
  s.Send("post");
  s.Send("analyze");
  std::string line;
  ASSERT_TRUE(s.Until("4 ", &line)) << "no fourth iteration";
  EXPECT_EQ(Word(line, 3), "27");  // White's moves in the Italian position
  s.Send(".");
  ASSERT_TRUE(s.Until("stat01:", &line));
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(stat01: \d+ \d+ \d+ \d+ 27 [a-h][1-8][a-h][1-8])")))
      << line;
  Game italian = FromFen(kItalian), afterBc4 = italian;
  Play(&afterBc4, "f1c4");
  struct Step {
    const char* command;
    Game next;  // the position analysed next
  };
  const Step steps[] = {{"f1c4", afterBc4},
                        {"undo", italian},
                        {"new", StartGame()},
                        {"setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", FromFen("4k3/8/8/8/8/8/4P3/4K3")}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    s.Send(step.command);
    // The first line of the new analysis is its first iteration.
    ASSERT_TRUE(s.Until("1 ", &line));
    EXPECT_EQ(Word(line, 3), std::to_string(GeneratedMoves(step.next).size()));
  }
  s.Send("exit");
  s.Send("ping 3");
  ASSERT_TRUE(s.Until("pong 3"));
  EXPECT_TRUE(ThinkingLines(s.Quiet(300)).empty());  // analysis is over
  EXPECT_EQ(CountStarting(s.seen, "move "), 0);
  EXPECT_EQ(s.Quit(), 0);
}

// The depth cap ends an analysis that then waits without a sound, with the
// capture search on as well; "ping" is answered during analysis at once.
TEST(Analysis, TheDepthCapEndsItQuietly) {
  for (const char* sply : {"sply 0", "sply -4"}) {
    SCOPED_TRACE(sply);
    Session s;
    s.Send(sply);
    s.Send("sd 3");
    s.Send("force");
    s.Send(std::string("setboard ") + kItalian);
    s.Send("analyze");
    ASSERT_TRUE(s.Until("3 "));
    std::vector<std::string> after = s.Quiet(300);
    EXPECT_TRUE(after.empty()) << after[0];
    auto start = Clock::now();
    s.Send("ping 8");
    ASSERT_TRUE(s.Until("pong 8"));
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(CountStarting(s.seen, "move "), 0);
    EXPECT_EQ(s.Quit(), 0);
  }
}

TEST(Analysis, PingDuringAnalysisIsAnsweredAtOnceAndItGoesOn) {
  Session s;
  s.Send("force");
  s.Send("analyze");
  ASSERT_TRUE(s.Until("3 "));
  s.Send("ping 4");
  ASSERT_TRUE(s.Until("pong 4", nullptr, 1000));
  std::string line;
  ASSERT_TRUE(s.Until("", &line, 5000));
  EXPECT_TRUE(IsThinkingLine(line)) << line;  // the same analysis goes on
  EXPECT_NE(Word(line, 0), "1");
  EXPECT_EQ(s.Quit(), 0);
}

// ---------------------------------------------------------------- the engine's own search

// "?" plays at once the move of the last finished iteration; a "ping" sent
// during the search is answered only after the move.
TEST(MoveNow, PlaysTheLastIterationsMoveAndAnswersPingAfterIt) {
  Session s;
  s.Send("new");
  s.Send("level 40 60 0");  // a share of 90 s: the search would go on for long
  s.Send("go");
  ASSERT_TRUE(s.Until("5 "));
  s.Send("ping 6");
  auto start = Clock::now();
  s.Send("?");
  std::string move;
  ASSERT_TRUE(s.Until("move ", &move, 2000));
  EXPECT_LT(MsSince(start), 1000);
  std::vector<std::string> thinking = ThinkingLines(s.seen);
  ASSERT_FALSE(thinking.empty());
  EXPECT_EQ(move.substr(5), Word(thinking.back(), 4));
  EXPECT_EQ(CountStarting(s.seen, "pong"), 0);  // not before the move
  ASSERT_TRUE(s.Until("pong 6", nullptr, 1000));
  EXPECT_EQ(s.Quit(), 0);
}

// Commands typed while the engine thinks run after its move, in order, each
// once; "quit" too, after the move.
TEST(OwnSearch, CommandsWaitForTheMoveAndRunInOrder) {
  RunResult r = RunEngine("new\nlevel 40 0:4 0\ngo\nping 1\nforce\nping 2\nboard\nquit\n");
  std::vector<std::string> lines = Lines(r.out);
  auto at = [&](const std::string& prefix) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
           lines.begin();
  };
  EXPECT_EQ(CountStarting(lines, "move "), 1);
  EXPECT_EQ(CountStarting(lines, "pong 1"), 1);
  EXPECT_EQ(CountStarting(lines, "pong 2"), 1);
  EXPECT_LT(at("move "), at("pong 1"));
  EXPECT_LT(at("pong 1"), at("pong 2"));
  EXPECT_EQ(r.status, 0);
}

// ---------------------------------------------------------------- sd and st

TEST(Limits, SdCapsTheDepthAndNewClearsIt) {
  RunResult r = RunEngine("new\nsd 2\nsd x\ngo\nforce\nnew\nlevel 40 0:4 0\nwhite\ngo\nquit\n");
  std::vector<std::string> lines = Lines(r.out);
  auto firstMove = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("move ", 0) == 0; });
  ASSERT_NE(firstMove, lines.end()) << r.out;
  std::vector<std::string> first(lines.begin(), firstMove), second(firstMove + 1, lines.end());
  EXPECT_EQ(ThinkingLines(first).size(), 2u) << r.out;  // "sd x" left the cap of 2 as it was
  EXPECT_GT(ThinkingLines(second).size(), 2u) << r.out;
  EXPECT_EQ(CountStarting(lines, "# Error parsing sd command"), 1);
}

// "st" thinks for its seconds whatever the level's share; the level's own
// hard limit still applies; "new" brings the level's share back.
TEST(Limits, StFixesTheTimePerMove) {
  Session s;
  s.Send("new");
  s.Send("level 40 60 0");  // a share of 90 s
  s.Send("st 1");
  auto start = Clock::now();
  s.Send("go");
  ASSERT_TRUE(s.Until("move ", nullptr, 5000));
  long long ms = MsSince(start);
  EXPECT_GT(ms, 500);  // the whole second is spent, not a fifth of a share
  EXPECT_LT(ms, 3000);
  // The clock of a minute allows a quarter of it at most.
  s.Send("new");
  s.Send("level 40 0:2 0");
  s.Send("st 100");
  start = Clock::now();
  s.Send("go");
  ASSERT_TRUE(s.Until("move ", nullptr, 5000));
  EXPECT_LT(MsSince(start), 1500);
  EXPECT_EQ(s.Quit(), 0);
  // The timing records: "st 1" plans 0.95 s of hard limit (a share of 4.75 s).
  std::vector<std::string> logs = s.dir.FilesEndingWith("-2.log");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(s.dir.Read(logs[0]).find("time available: 4.750000"), std::string::npos);
}

TEST(Limits, BadSdAndStAreRefusedAndChangeNothing) {
  const char* bad[] = {"sd", "sd -1", "sd 0", "sd x", "sd 3x", "st", "st x", "st -3", "st 0",
                       "st 1.5"};
  for (const char* command : bad) {
    SCOPED_TRACE(command);
    RunResult r = RunEngine(std::string("new\nsd 1\n") + command + "\ngo\nquit\n");
    std::string refusal = std::string("# Error parsing ") + (command[1] == 'd' ? "sd" : "st") +
                          " command\n";
    EXPECT_NE(r.out.find(refusal), std::string::npos) << r.out;
    EXPECT_EQ(ThinkingLines(Lines(r.out)).size(), 1u) << r.out;  // still the cap of "sd 1"
  }
  RunResult r = RunEngine("force\n.\nquit\n");
  EXPECT_EQ(r.out, std::string(kBanner) + kNoBook + "# Not analysing, ignored: .\n");
}

// ---------------------------------------------------------------- pondering (XBoard)

// The engine plays, names the reply it expects with "Hint:", and thinks on
// it. The reply turns that into its move; another move abandons it and the
// engine thinks afresh; pondering never plays a move by itself.
TEST(Ponder, HitBecomesTheMoveAndMissSearchesAgain) {
  for (bool hit : {true, false}) {
    SCOPED_TRACE(hit ? "hit" : "miss");
    Session s;
    s.Send("hard");
    s.Send("new");
    s.Send("level 40 1 0");
    s.Send("e2e4");
    ASSERT_TRUE(s.Until("move "));
    std::string hint;
    ASSERT_TRUE(s.Until("Hint: ", &hint, 2000));
    std::string reply = Word(hint, 1);
    std::vector<std::string> pondering = s.Quiet(500);
    EXPECT_EQ(CountStarting(pondering, "move "), 0);
    std::string sent = reply;
    if (!hit) sent = reply == "a2a3" ? "h2h3" : "a2a3";
    s.Send(sent);
    size_t before = s.seen.size();
    ASSERT_TRUE(s.Until("move ", nullptr, 5000));
    std::vector<std::string> turn(s.seen.begin() + before, s.seen.end());
    ASSERT_GE(turn.size(), 2u);
    EXPECT_EQ(turn[0], "# Move accepted");
    auto thinking = std::find(turn.begin(), turn.end(), "# Thinking");
    ASSERT_NE(thinking, turn.end());
    std::vector<std::string> after(thinking + 1, turn.end());
    // A hit goes on with the ponder search's depths (and may play the move
    // of its last one before another ends); a miss starts again at 1.
    std::vector<std::string> lines = ThinkingLines(after);
    if (hit) {
      if (!lines.empty()) {
        EXPECT_GT(std::stoi(Word(lines[0], 0)), 1);
      }
    } else {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(Word(lines[0], 0), "1");
    }
    EXPECT_EQ(s.Quit(), 0);
  }
}

// Pondering stops, without a move, for "easy", "force", "new", "result" and
// "quit"; "ping" is answered at once and pondering goes on.
TEST(Ponder, StopsForCommandsThatEndItAndAnswersPing) {
  for (const char* command : {"easy", "force", "new", "result 1-0 {White mates}", "quit", "ping 2"}) {
    SCOPED_TRACE(command);
    Session s;
    s.Send("hard");
    s.Send("new");
    s.Send("level 40 1 0");
    s.Send("d2d4");
    std::string hint;
    ASSERT_TRUE(s.Until("Hint: ", &hint));
    s.Quiet(200);
    auto start = Clock::now();
    s.Send(command);
    if (std::string(command) == "quit") {
      EXPECT_EQ(s.engine.WaitForExit(2000), 0);
      EXPECT_LT(MsSince(start), 1000);
      continue;
    }
    s.Send("ping 9");
    ASSERT_TRUE(s.Until("pong 9", nullptr, 2000));
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(CountStarting(s.seen, "move "), 1);  // the engine's first move only
    // After ping, pondering goes on, and the reply is a hit: the search goes
    // on past its first iteration. After the others no search runs.
    if (command[0] == 'p') {
      s.Send(Word(hint, 1));
      ASSERT_TRUE(s.Until("# Thinking"));
      size_t before = s.seen.size();
      ASSERT_TRUE(s.Until("move ", nullptr, 10000));
      for (size_t i = before; i < s.seen.size(); i++) EXPECT_NE(Word(s.seen[i], 0), "1");
    } else {
      EXPECT_TRUE(ThinkingLines(s.Quiet(300)).empty());
    }
    EXPECT_EQ(s.Quit(), 0);
  }
}

// With one legal move there is no line beyond it, so a short search finds
// the reply to ponder on.
TEST(Ponder, AReplyIsFoundWhenTheLineHasNone) {
  Session s;
  s.Send("hard");
  s.Send("force");
  s.Send(std::string("setboard ") + kOneMoveWhite);
  s.Send("go");
  ASSERT_TRUE(s.Until("move h1g2"));
  std::string hint;
  ASSERT_TRUE(s.Until("Hint: ", &hint, 2000));
  Game game = FromFen(kOneMoveWhite);
  Play(&game, "h1g2");
  EXPECT_TRUE(IsLegal(hint.substr(6).c_str(), &game, 0)) << hint;
  EXPECT_EQ(s.Quit(), 0);
}

// The short search for the reply to ponder on can take minutes with a deep
// capture search. A command stops it and is answered at once; pondering then
// starts again after it, here once a shallower setting lets the search end.
TEST(Ponder, TheReplySearchGivesWayToCommands) {
  Session s;
  s.Send("hard");
  s.Send("sply -8");
  s.Send("setboard r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
  s.Send("sd 1");  // a one-move line: the reply needs the search
  s.Send("go");
  ASSERT_TRUE(s.Until("move ", nullptr, 5000));
  s.Quiet(300);
  for (const char* ping : {"ping 1", "ping 2"}) {
    auto start = Clock::now();
    s.Send(ping);
    ASSERT_TRUE(s.Until(std::string("pong ") + (ping + 5), nullptr, 2000));
    EXPECT_LT(MsSince(start), 1000);
  }
  EXPECT_EQ(CountStarting(s.seen, "Hint: "), 0);
  s.Send("sply -1");
  ASSERT_TRUE(s.Until("Hint: ", nullptr, 5000));
  EXPECT_EQ(CountStarting(s.seen, "move "), 1);
  EXPECT_EQ(s.Quit(), 0);
}

// ---------------------------------------------------------------- UCI

// A UCI engine in a fresh folder, its handshake done.
struct UciSession : Session {
  UciSession() {
    Send("uci");
    Until("uciok");
  }
};

// "go ponder" answers only after "ponderhit" (then within the go's clock) or
// "stop"; with the option Ponder, bestmove names a legal reply to ponder on.
TEST(UciPonder, HitOrStopEndsIt) {
  for (const char* end : {"ponderhit", "stop"}) {
    SCOPED_TRACE(end);
    UciSession s;
    s.Send("setoption name Ponder value true");
    s.Send("position startpos moves e2e4 e7e5");
    s.Send("go ponder wtime 2000 btime 2000");
    std::vector<std::string> waiting = s.Quiet(500);
    EXPECT_EQ(CountStarting(waiting, "bestmove"), 0);
    auto start = Clock::now();
    s.Send(end);
    std::string best;
    ASSERT_TRUE(s.Until("bestmove ", &best, 2000));
    EXPECT_LT(MsSince(start), 1000);  // at most the hard limit of 2 s / 40 shares
    std::vector<std::string> w = Split(best);
    ASSERT_EQ(w.size(), 4u) << best;
    EXPECT_EQ(w[2], "ponder");
    Game game = StartGame();
    Play(&game, "e2e4 e7e5");
    ASSERT_TRUE(IsLegal(w[1].c_str(), &game, 0));
    Play(&game, w[1]);
    EXPECT_TRUE(IsLegal(w[3].c_str(), &game, 0)) << best;
    EXPECT_EQ(s.Quit(), 0);
  }
}

TEST(UciPonder, WithoutTheOptionBestmoveNamesNoReplyAndStrayPonderhitIsIgnored) {
  UciSession s;
  s.Send("ponderhit");
  s.Send("position startpos");
  s.Send("go depth 3");
  std::string best;
  ASSERT_TRUE(s.Until("bestmove ", &best));
  EXPECT_EQ(Split(best).size(), 2u) << best;
  EXPECT_EQ(CountStarting(s.seen, "info string"), 0);
  EXPECT_EQ(s.Quit(), 0);
}

TEST(UciLimits, SearchmovesMateAndNodes) {
  struct Case {
    std::string position;
    const char* go;
    std::vector<std::string> allowed;  // the bestmove is one of these
    int lastDepth;                     // of the last info line, 0: any
  };
  const Case cases[] = {
      {"startpos", "go depth 3 searchmoves a2a3 h2h3", {"a2a3", "h2h3"}, 3},
      {"startpos moves e2e4", "go depth 2 searchmoves g8h6", {"g8h6"}, 0},  // one move: no search
      {std::string("fen ") + kMateInOne, "go mate 1", {"a1a8"}, 1},
      {std::string("fen ") + kItalian, "go mate 1", {}, 1},  // no mate in one: depth 1 only
      {std::string("fen ") + kItalian, "go mate 2", {}, 3},
      {"startpos", "go nodes 3000", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position + " " + c.go);
    UciSession s;
    s.Send("position " + c.position);
    s.Send(c.go);
    std::string best;
    ASSERT_TRUE(s.Until("bestmove ", &best, 5000));
    if (!c.allowed.empty()) {
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), Word(best, 1)), c.allowed.end());
    }
    std::vector<std::string> info;
    for (const std::string& l : s.seen)
      if (l.rfind("info depth", 0) == 0) info.push_back(l);
    for (const std::string& l : info) {
      std::string pv = l.substr(l.find(" pv ") + 4, 4);
      if (!c.allowed.empty()) {
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), pv), c.allowed.end()) << l;
      }
    }
    if (c.lastDepth > 0) {
      ASSERT_FALSE(info.empty());
      EXPECT_EQ(Word(info.back(), 2), std::to_string(c.lastDepth));
    }
    if (std::string(c.go) == "go nodes 3000") {
      ASSERT_FALSE(info.empty());
      EXPECT_LE(std::stoll(info.back().substr(info.back().find(" nodes ") + 7)), 3000);
    }
    EXPECT_EQ(s.Quit(), 0);
  }
}

}  // namespace
