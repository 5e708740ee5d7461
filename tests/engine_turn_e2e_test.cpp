// The engine's turn through the real binary: book and searched moves, the
// lines of one engine move, the clock, the end of the game at the engine's
// turn, "hint", and the search settings "sply" and "ply".
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "helpers.h"
#include "reference.h"

namespace {

using namespace velmo_test;
using reference::After;
using reference::Position;

// The expected positions come from the independent model, so that a fault
// of the engine's move execution cannot hide in its own expectations.
Position Start() {
  return reference::Start();
}
Position ModelOf(const std::string& fen) {
  return reference::FromFen(fen);
}

const std::string kStartNoBook = std::string(kBanner) + kNoBook;

struct Thinking {
  int depth, score;
  long ms;
  int n;
  std::string move;
};

// One engine move as printed: "# Thinking", the thinking lines, then the rest.
struct EngineMove {
  std::vector<Thinking> lines;
  std::string rest;  // everything after the thinking lines
};

// Splits the text that follows "# Thinking\n" (which must come first).
EngineMove SplitEngineMove(const std::string& text) {
  EngineMove m;
  const std::string head = "# Thinking\n";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  size_t at = text.compare(0, head.size(), head) == 0 ? head.size() : 0;
  static const std::regex line(R"((\d+) (-?\d+) (\d+) (\d+) ([a-h][1-8][a-h][1-8][bnrq]?)\n)");
  std::smatch match;
  std::string rest = text.substr(at);
  while (std::regex_search(rest, match, line, std::regex_constants::match_continuous)) {
    m.lines.push_back({std::stoi(match[1]), std::stoi(match[2]), std::stol(match[3]),
                       std::stoi(match[4]), match[5]});
    rest = match.suffix();
  }
  m.rest = rest;
  return m;
}

// The board, time line and move line that end an engine move.
std::string MoveTail(const Position& after, long long timeLeft, const std::string& move) {
  return reference::Diagram(after) + "# Time left: " + std::to_string(timeLeft) +
         " seconds\nmove " + move + "\n";
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Checks a searched move that starts text and returns what follows it.
// game is the position the engine searched; clockMs holds the engine's time
// before the move and receives the time after it.
std::string ExpectSearchedMove(const std::string& text, const Position& game, long long* clockMs,
                               std::string* played = nullptr) {
  EngineMove m = SplitEngineMove(text);
  if (m.lines.empty()) {
    ADD_FAILURE() << "no thinking line in:\n" << text;
    return "";
  }
  const std::vector<std::string> legal = reference::LegalTexts(game);
  for (size_t i = 0; i < m.lines.size(); i++) {
    EXPECT_EQ(m.lines[i].depth, (int)i + 1);
    EXPECT_EQ(m.lines[i].n, (int)legal.size());
    EXPECT_TRUE(Contains(legal, m.lines[i].move)) << m.lines[i].move;
  }
  const Thinking& last = m.lines.back();
  Position after = After(game, last.move);
  // The search's milliseconds are charged, and the clock is shown rounded to
  // whole seconds. The searches here take far less than half a second (an
  // abandoned iteration costs more than the last thinking line shows).
  *clockMs -= last.ms;
  std::string tail = MoveTail(after, (*clockMs + 500) / 1000, last.move);
  EXPECT_EQ(m.rest.substr(0, tail.size()), tail);
  if (played) *played = last.move;
  return m.rest.size() >= tail.size() ? m.rest.substr(tail.size()) : "";
}

const char* kMatedWhite = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
const char* kStalematedBlack = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// White's only move is Kxg2; the same mirrored for Black.
const char* kOneMoveWhite = "7k/8/8/8/8/8/6q1/7K w - - 0 1";
const char* kOneMoveBlack = "7K/8/8/8/8/8/6Q1/7k b - - 0 1";
// Nxc7+ forks king and rook: scored -8 at depth 1 without the capture
// search, 42 with it (Black's best answer is then to pass and lose the rook).
const char* kFork = "r3k2r/ppp2ppp/8/3N4/8/8/PPP2PPP/4K2R w Kkq - 0 1";

// ---------------------------------------------------------------- book moves

TEST(EngineTurn, BookMoveAtTheStartWithoutThinking) {
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 e7e5 #\nd2d4 d7d5 #\n");
  RunResult r = RunEngineIn(dir, "new\ngo\nquit\n");
  EXPECT_EQ(r.status, 0);
  std::string prefix = std::string(kBanner) + "# Thinking\n";
  ASSERT_EQ(r.out.substr(0, prefix.size()), prefix) << r.out;
  // The book chooses at random between its two first moves.
  bool matched = false;
  for (const char* move : {"e2e4", "d2d4"}) {
    Position after = After(Start(), move);
    if (r.out == prefix + MoveTail(after, 7200, move)) matched = true;
  }
  EXPECT_TRUE(matched) << r.out;
  // A book move is not searched: no timing record.
  std::vector<std::string> logs = dir.FilesEndingWith("-2.log");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(dir.Read(logs[0]), "");
}

TEST(EngineTurn, BookAnswerToTheOpponentsMove) {
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 e7e5 #\n");
  RunResult r = RunEngineIn(dir, "new\ne2e4\nquit\n");
  Position afterE4 = After(Start(), "e2e4");
  Position afterE5 = After(afterE4, "e7e5");
  EXPECT_EQ(r.out, std::string(kBanner) + "# Move accepted\n" + reference::Diagram(afterE4) +
                       "# Thinking\n" + MoveTail(afterE5, 7200, "e7e5"));
}

TEST(EngineTurn, HintSearchesEvenInTheBookAndLeavesItInUse) {
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 #\n");
  RunResult r = RunEngineIn(dir, "new\nlevel 40 0:2 0\nhint\ngo\nquit\n");
  std::string prefix = std::string(kBanner);
  ASSERT_EQ(r.out.substr(0, prefix.size()), prefix);
  std::string rest = r.out.substr(prefix.size());
  // The hint: thinking lines, then its line; no "# Thinking", no move.
  EngineMove hint = SplitEngineMove("# Thinking\n" + rest);
  EXPECT_FALSE(hint.lines.empty());
  std::string hintLine = "Hint: " + (hint.lines.empty() ? "" : hint.lines.back().move) + "\n";
  ASSERT_EQ(hint.rest.substr(0, hintLine.size()), hintLine) << r.out;
  // Then "go" plays the book move: the book is still in use.
  EXPECT_EQ(hint.rest.substr(hintLine.size()),
            "# Thinking\n" + MoveTail(After(Start(), "e2e4"), 2, "e2e4"));
}

TEST(EngineTurn, BookMoveThatDoesNotFitIsNotPlayed) {
  // The book's first move is no legal move: the engine searches instead and
  // leaves the book, so the book's answer to e7e5 is not played either.
  TempDir dir;
  dir.Write("velmo.bk", "e2e5 e7e5 g1f3 #\n");
  RunResult r = RunEngineIn(dir, "new\nlevel 40 0:2 0\ngo\ne7e5\nquit\n");
  std::string prefix = std::string(kBanner);
  ASSERT_EQ(r.out.substr(0, prefix.size()), prefix) << r.out;
  std::string first;
  long long clock = 2000;
  std::string rest = ExpectSearchedMove(r.out.substr(prefix.size()), Start(), &clock, &first);
  Position game = After(Start(), first + " e7e5");
  std::string accepted = "# Move accepted\n" + reference::Diagram(game);
  ASSERT_EQ(rest.substr(0, accepted.size()), accepted) << r.out;
  EXPECT_EQ(ExpectSearchedMove(rest.substr(accepted.size()), game, &clock), "");
}

// ---------------------------------------------------------------- searched moves

TEST(EngineTurn, WithoutABookTheEngineSearchesAtOnce) {
  TempDir dir;
  RunResult r = RunEngineIn(dir, "new\nlevel 40 0:2 0\ngo\nquit\n");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.out.substr(0, kStartNoBook.size()), kStartNoBook) << r.out;
  EngineMove m = SplitEngineMove(r.out.substr(kStartNoBook.size()));
  long long clock = 2000;
  EXPECT_EQ(ExpectSearchedMove(r.out.substr(kStartNoBook.size()), Start(), &clock), "")
      << r.out;
  // One timing record per iteration, with the share of 2 s over 40 moves.
  std::vector<std::string> logs = dir.FilesEndingWith("-2.log");
  ASSERT_EQ(logs.size(), 1u);
  std::vector<std::string> records = Lines(dir.Read(logs[0]));
  EXPECT_EQ(records.size(), m.lines.size());
  static const std::regex record(
      R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d time available: 0\.050000; time elapsed: \d+\.\d{6})");
  for (const std::string& line : records) EXPECT_TRUE(std::regex_match(line, record)) << line;
}

TEST(EngineTurn, SearchedAnswerAfterLeavingTheBook) {
  // The opponent's a2a3 is not in the book: the engine searches its reply,
  // and after the level it is charged from the 2 s it was given.
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 e7e5 #\n");
  RunResult r = RunEngineIn(dir, "new\nlevel 40 0:2 0\na2a3\nquit\n");
  Position game = After(Start(), "a2a3");
  std::string prefix = std::string(kBanner) + "# Move accepted\n" + reference::Diagram(game);
  ASSERT_EQ(r.out.substr(0, prefix.size()), prefix) << r.out;
  long long clock = 2000;
  EXPECT_EQ(ExpectSearchedMove(r.out.substr(prefix.size()), game, &clock), "");
}

TEST(EngineTurn, SingleLegalMoveIsSentWithoutThinkingOrCharge) {
  RunResult r =
      RunEngine("force\nsetboard " + std::string(kOneMoveWhite) + "\nlevel 40 0:2 0\ngo\nquit\n");
  EXPECT_EQ(r.out, kStartNoBook + "# Thinking\n" +
                       MoveTail(After(ModelOf(kOneMoveWhite), "h1g2"), 2, "h1g2"));
}

TEST(EngineTurn, NoLegalMoveAtTheEnginesTurn) {
  // Mated or stalemated: an error, force mode, nothing sent; a later "go"
  // in the same position gives the same answer, and other commands are
  // answered without the engine moving.
  for (const char* fen : {kMatedWhite, kStalematedBlack}) {
    RunResult r = RunEngine("force\nsetboard " + std::string(fen) +
                            "\ngo\nping 1\nboard\ngo\nping 2\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kStartNoBook + "# Thinking\n# Engine error\npong 1\n" +
                         reference::Diagram(ModelOf(fen)) + "# Thinking\n# Engine error\npong 2\n")
        << fen;
  }
}

TEST(EngineTurn, NewGameAfterAnEngineError) {
  // "new" gives the engine Black again; it answers White's first move.
  RunResult r = RunEngine("force\nsetboard " + std::string(kStalematedBlack) +
                          "\ngo\nnew\nlevel 40 0:2 0\ne2e4\nquit\n");
  Position game = After(Start(), "e2e4");
  std::string prefix =
      kStartNoBook + "# Thinking\n# Engine error\n# Move accepted\n" + reference::Diagram(game);
  ASSERT_EQ(r.out.substr(0, prefix.size()), prefix) << r.out;
  long long clock = 2000;
  EXPECT_EQ(ExpectSearchedMove(r.out.substr(prefix.size()), game, &clock), "");
}

// ---------------------------------------------------------------- the clock

TEST(EngineTurn, ClockRefillAtTheEndOfEveryControl) {
  // The engine plays a position with one legal move, which costs its clock
  // nothing, and a take-back makes it play it again: every move counts
  // towards the control, and a take-back gives no time back. The level
  // comes first, as front ends send it, and holds through the set-up and
  // the take-backs.
  struct Case {
    const char* fen;
    const char* level;
    const char* takeBack;
    std::vector<long long> timeLeft;  // after each move
  };
  const Case cases[] = {
      // 2 moves in 1 minute: the base comes again after every second move,
      // for either colour.
      {kOneMoveWhite, "level 2 1 0", "undo", {60, 120, 120, 180}},
      {kOneMoveBlack, "level 2 1 0", "undo", {60, 120, 120, 180}},
      {kOneMoveBlack, "level 1 0:30 0", "undo", {60, 90, 120}},
      {kOneMoveWhite, "level 1 0:30 0", "remove", {60, 90}},
      // A whole game in one period; with an increment after every move.
      {kOneMoveBlack, "level 0 1 0", "undo", {60, 60}},
      {kOneMoveWhite, "level 0 1 5", "undo", {65, 70}},
      {kOneMoveBlack, "level 2 1 5", "undo", {65, 130}},
  };
  for (const Case& c : cases) {
    std::string script = std::string(c.level) + "\nforce\nsetboard " + c.fen + "\ngo\n";
    for (size_t i = 1; i < c.timeLeft.size(); i++) script += std::string(c.takeBack) + "\n";
    RunResult r = RunEngine(script + "quit\n");
    Position after = After(ModelOf(c.fen), "h1g2");  // the king takes the queen, for either colour
    std::string expected = kStartNoBook;
    for (long long t : c.timeLeft) expected += "# Thinking\n" + MoveTail(after, t, "h1g2");
    EXPECT_EQ(r.out, expected) << c.fen << " " << c.level << " " << c.takeBack;
  }
}

TEST(EngineTurn, SetboardStartsTheClockAgainUnderTheSameControl) {
  // The front end's "time" is forgotten: a full clock under the control
  // that "level" set before the first set-up.
  RunResult r = RunEngine("level 40 1 0\nforce\nsetboard " + std::string(kOneMoveWhite) +
                          "\ngo\ntime 1234\nforce\nsetboard " + kOneMoveWhite + "\ngo\nquit\n");
  Position after = After(ModelOf(kOneMoveWhite), "h1g2");
  EXPECT_EQ(r.out, kStartNoBook + "# Thinking\n" + MoveTail(after, 60, "h1g2") + "# Thinking\n" +
                       MoveTail(after, 60, "h1g2"));
}

TEST(EngineTurn, AClockOfAFewMillisecondsMovesAtOnce) {
  // 50 ms on the front end's clock leave nothing once the overhead is kept
  // back, and an overdrawn clock nothing either: no iteration, the
  // generator's first move, for a move and for a hint.
  const std::string first = GeneratedMoves(StartGame())[0];
  for (const char* clock : {"time 5", "time -100"}) {
    for (const char* command : {"go", "hint"}) {
      SCOPED_TRACE(std::string(clock) + ", " + command);
      RunResult r = RunEngine(std::string("level 40 5 0\n") + clock + "\n" + command + "\nquit\n");
      ASSERT_EQ(r.out.substr(0, kStartNoBook.size()), kStartNoBook) << r.out;
      std::string text = r.out.substr(kStartNoBook.size());
      bool hint = command[0] == 'h';
      EngineMove m = SplitEngineMove(hint ? "# Thinking\n" + text : text);
      EXPECT_EQ(m.lines.size(), 0u) << r.out;
      long long left = clock[5] == '-' ? -1 : 0;  // whole seconds, rounded
      EXPECT_EQ(m.rest, hint ? "Hint: " + first + "\n" : MoveTail(After(Start(), first), left, first));
    }
  }
}

TEST(EngineTurn, ClockRefillAfterASearchedMove) {
  // A mate in one ends the search at its first iteration. Black to move at
  // ply 1 ends a control of one move.
  const std::string fen = "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1";
  RunResult r = RunEngine("force\nsetboard " + fen + "\nlevel 1 1 0\ngo\nquit\n");
  ASSERT_EQ(r.out.substr(0, kStartNoBook.size()), kStartNoBook);
  std::string text = r.out.substr(kStartNoBook.size());
  EngineMove m = SplitEngineMove(text);
  ASSERT_EQ(m.lines.size(), 1u) << r.out;
  EXPECT_EQ(m.lines[0].score, 10000);
  EXPECT_EQ(m.lines[0].move, "a8a1");
  long long clock = 60000 + 60000;  // the charge, then the refill of the control's 60 s
  EXPECT_EQ(ExpectSearchedMove(text, ModelOf(fen), &clock), "");
}

// ---------------------------------------------------------------- hint

TEST(EngineTurn, HintChangesNothing) {
  const std::string setup = "new\nforce\ne2e4\ne7e5\nlevel 40 0:2 0\n";
  const std::string views = "board\nhist\npieces\n";
  RunResult plain = RunEngine(setup + views + "quit\n");
  RunResult hinted = RunEngine(setup + "hint\n" + views + "quit\n");
  Position afterE4 = After(Start(), "e2e4");
  Position game = After(afterE4, "e7e5");
  std::string prefix = std::string(kBanner) + kNoBook + "# Move accepted\n" +
                       reference::Diagram(afterE4) + "# Move accepted\n" + reference::Diagram(game);
  ASSERT_EQ(plain.out.substr(0, prefix.size()), prefix);
  ASSERT_EQ(hinted.out.substr(0, prefix.size()), prefix);
  EngineMove hint = SplitEngineMove("# Thinking\n" + hinted.out.substr(prefix.size()));
  ASSERT_FALSE(hint.lines.empty()) << hinted.out;
  std::string move = hint.lines.back().move;
  EXPECT_TRUE(reference::Accepts(game, move)) << move;
  // After the hint line the views are exactly those of the game without it.
  EXPECT_EQ(hint.rest, "Hint: " + move + "\n" + plain.out.substr(prefix.size()));
  EXPECT_EQ(hinted.out.find("move "), std::string::npos);
}

TEST(EngineTurn, HintWithoutASearch) {
  struct Case {
    const char* fen;
    const char* reply;
  };
  for (Case c : {Case{kMatedWhite, "Hint: a1a1\n"}, Case{kStalematedBlack, "Hint: a1a1\n"},
                 Case{kOneMoveWhite, "Hint: h1g2\n"}, Case{kOneMoveBlack, "Hint: h1g2\n"}}) {
    RunResult r = RunEngine("force\nsetboard " + std::string(c.fen) + "\nhint\nboard\nquit\n");
    EXPECT_EQ(r.out, kStartNoBook + c.reply + reference::Diagram(ModelOf(c.fen))) << c.fen;
  }
}

// ---------------------------------------------------------------- settings

TEST(EngineTurn, SearchSettingsReadTheirNumberFromTheNextLine) {
  // The depth-1 score of the fork tells whether the capture search is on.
  struct Case {
    const char* name;
    const char* settings;
    int depthOneScore;
  };
  const Case cases[] = {
      {"default", "", -8},
      {"sply -2", "sply\n-2\n", 42},
      {"sply 3 is ignored", "sply\n3\n", -8},
      {"sply back to 0", "sply\n-2\nsply\n0\n", -8},
      {"ply changes nothing", "ply\n4\n", -8},
      {"ply with a number sply would take", "ply\n-2\n", -8},
  };
  for (const Case& c : cases) {
    RunResult r = RunEngine("force\nsetboard " + std::string(kFork) + "\n" + c.settings +
                            "level 40 0:2 0\ngo\nquit\n");
    ASSERT_EQ(r.out.substr(0, kStartNoBook.size()), kStartNoBook) << c.name << "\n" << r.out;
    std::string text = r.out.substr(kStartNoBook.size());
    EngineMove m = SplitEngineMove(text);
    ASSERT_FALSE(m.lines.empty()) << c.name << "\n" << r.out;
    EXPECT_EQ(m.lines[0].score, c.depthOneScore) << c.name;
    EXPECT_EQ(m.lines[0].move, "d5c7") << c.name;
    long long clock = 2000;
    EXPECT_EQ(ExpectSearchedMove(text, ModelOf(kFork), &clock), "") << c.name;
  }
}

}  // namespace
