// Long runs of the real engine. Two engines play each other through the
// protocol: a small referee relays every move, checks that it is accepted
// and legal, follows both clocks, and ends the game at mate, stalemate or a
// move limit. It keeps the clocks as a front end does, from the time each
// move takes, and can send them with "time" and "otim". And one search long
// enough to cost the clock seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "helpers.h"
#include "reference.h"

namespace {

using namespace velmo_test;
using reference::Position;

// What one side printed for its turn, up to its move line or its error.
struct Turn {
  std::string text;  // every line read, each with its line end
  std::string move;  // empty when the side had no move
  bool error = false;
};

Turn ReadTurn(Engine* engine, int timeoutMs) {
  Turn t;
  std::string line;
  while (engine->ReadLine(&line, timeoutMs)) {
    t.text += line + "\n";
    if (line.rfind("move ", 0) == 0) {
      t.move = line.substr(5);
      return t;
    }
    if (line == "# Engine error") {
      t.error = true;
      return t;
    }
    if (line.find("Illegal move") != std::string::npos) return t;
  }
  return t;
}

// One side's clocks. The engine charges its own clock at least the
// milliseconds of its last thinking line (more when it abandoned an
// iteration) and at most the time the referee saw it take, so the referee
// knows that clock within bounds; the front end's clock it keeps itself.
struct Side {
  int movesPerControl;
  long long baseMs, incrementMs;
  long long lowMs, highMs;     // the engine's own clock lies between these
  long long frontEndMs;        // the clock as a front end keeps it
  int moves = 0;               // the side's moves so far
  long long shownSeconds = 0;  // the last "Time left"
};

Side Clock(int movesPerControl, long long baseMs, long long incrementMs) {
  return {movesPerControl, baseMs, incrementMs, baseMs, baseMs, baseMs};
}

// The increment after every move and the base time after every control.
long long Refill(const Side& side) {
  bool controlEnds = side.movesPerControl > 0 && side.moves % side.movesPerControl == 0;
  return side.incrementMs + (controlEnds ? side.baseMs : 0);
}

long long RoundedSeconds(long long ms) {
  return ms >= -500 ? (ms + 500) / 1000 : -((499 - ms) / 1000);
}

// Checks one move: the thinking lines, the board after it, the clock line
// and the move line, in that order. wallMs is the time the referee saw the
// move take. Updates the side's clocks and returns the milliseconds of the
// last thinking line, -1 when there was none. The referee's positions come
// from the independent model.
long CheckMoveText(const std::string& text, const Position& before, Side* side,
                   const std::string& move, int halfMove, long long wallMs) {
  SCOPED_TRACE("half-move " + std::to_string(halfMove) + " " + move);
  const std::string head = "# Thinking\n";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  std::string rest = text.substr(std::min(head.size(), text.size()));
  static const std::regex thinking(R"((\d+) (-?\d+) (\d+) (\d+) ([a-h][1-8][a-h][1-8][bnrq]?)\n)");
  std::smatch m;
  int depth = 0;
  long ms = -1;
  std::string best;
  std::vector<std::string> legal = reference::LegalTexts(before);
  while (std::regex_search(rest, m, thinking, std::regex_constants::match_continuous)) {
    EXPECT_EQ(std::stoi(m[1]), ++depth);
    EXPECT_EQ(std::stoi(m[4]), (int)legal.size());
    ms = std::stol(m[3]);
    best = m[5];
    rest = m.suffix();
  }
  if (legal.size() == 1) {
    EXPECT_EQ(depth, 0) << "a single legal move needs no search";
  } else if (depth > 0) {
    EXPECT_EQ(best, move);
  } else {
    // The hard limit cut the first iteration (a slow build on a short clock):
    // a move searched so far, or the generator's first, but a legal one.
    EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << text;
  }
  side->moves++;
  side->highMs += Refill(*side) - (ms < 0 ? 0 : ms);
  side->lowMs += Refill(*side) - wallMs;
  side->frontEndMs += Refill(*side) - wallMs;
  Position after = reference::After(before, move);
  const std::string board = reference::Diagram(after) + "# Time left: ";
  const std::string tail = " seconds\nmove " + move + "\n";
  EXPECT_EQ(rest.substr(0, board.size()), board) << rest;
  std::string shown = rest.substr(std::min(board.size(), rest.size()));
  size_t end = shown.find(tail);
  EXPECT_NE(end, std::string::npos) << rest;
  EXPECT_EQ(end + tail.size(), shown.size()) << rest;
  shown = shown.substr(0, end);
  EXPECT_TRUE(IsNumber(shown, true)) << rest;
  if (IsNumber(shown, true)) {
    long long seconds = side->shownSeconds = std::stoll(shown);
    EXPECT_GE(seconds, RoundedSeconds(side->lowMs)) << "charged more than the move took";
    EXPECT_LE(seconds, RoundedSeconds(side->highMs)) << "charged less than the search took";
    // What the line says narrows the bounds for the next move.
    side->lowMs = std::max(side->lowMs, seconds * 1000 - 500);
    side->highMs = std::min(side->highMs, seconds * 1000 + 499);
  }
  return ms;
}

struct GameEnd {
  int halfMoves = 0;
  bool noMoveLeft = false;
  Position last{};              // the final position
  long long smallestClockMs{};  // the least either front-end clock held after a move
};

// Plays one game between two fresh engines from the start position, or from
// fen (White to move) when it is given. Each engine gets its settings after
// the set-up; the clock is the one those settings give. With reportClocks
// the referee sends both clocks before every move, as xboard does.
GameEnd PlayGame(const std::string& fen, const std::string& whiteSettings,
                 const std::string& blackSettings, const Side& clock, int maxHalfMoves,
                 bool reportClocks = false) {
  signal(SIGPIPE, SIG_IGN);  // a dead engine must fail the test, not end it
  const int kTimeoutMs = 20000;
  GameEnd end;
  TempDir whiteDir, blackDir;
  Engine white(whiteDir), black(blackDir);
  if (!white.Started() || !black.Started()) {
    ADD_FAILURE() << "cannot start the engines";
    return end;
  }
  Engine* engines[2] = {&white, &black};
  Side sides[2] = {clock, clock};
  std::string line;
  for (Engine* e : engines) {
    EXPECT_TRUE(e->ReadLine(&line, kTimeoutMs));
    EXPECT_EQ(line + "\n", kBanner);
    EXPECT_TRUE(e->ReadLine(&line, kTimeoutMs));
    EXPECT_EQ(line + "\n", kNoBook);
  }
  // "white" leaves White to move and gives the engine Black.
  std::string setup = fen.empty() ? "new" : "new\nforce\nsetboard " + fen;
  white.Send(setup + "\n" + whiteSettings);
  black.Send(setup + "\n" + blackSettings + (fen.empty() ? "" : "\nwhite"));

  Position game = fen.empty() ? reference::Start() : reference::FromFen(fen);
  int toMove = 0;
  std::string lastMove;
  end.smallestClockMs = clock.frontEndMs;
  for (;;) {
    Engine* mover = engines[toMove];
    Side* side = &sides[toMove];
    if (reportClocks) {
      long long own = side->frontEndMs / 10, other = sides[1 - toMove].frontEndMs / 10;
      mover->Send("time " + std::to_string(own) + "\notim " + std::to_string(other));
      side->lowMs = side->highMs = own * 10;
    }
    std::string expectedStart;
    auto sent = std::chrono::steady_clock::now();
    if (lastMove.empty()) {
      mover->Send("go");
    } else {
      mover->Send(lastMove);
      expectedStart = "# Move accepted\n" + reference::Diagram(game);
    }
    Turn turn = ReadTurn(mover, kTimeoutMs);
    long long wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - sent)
                           .count() +
                       1;
    EXPECT_EQ(turn.text.substr(0, expectedStart.size()), expectedStart)
        << "move " << lastMove << " not accepted:\n"
        << turn.text;
    if (turn.text.compare(0, expectedStart.size(), expectedStart) != 0) break;
    std::string own = turn.text.substr(expectedStart.size());
    if (turn.error) {
      // Mate or stalemate: nothing but the error after "# Thinking".
      EXPECT_EQ(own, "# Thinking\n# Engine error\n");
      EXPECT_TRUE(reference::LegalTexts(game).empty()) << "the engine gave up with moves left";
      end.noMoveLeft = true;
      break;
    }
    if (turn.move.empty()) {
      ADD_FAILURE() << "no move from " << (toMove ? "Black" : "White") << ":\n" << turn.text;
      break;
    }
    bool legal = reference::Accepts(game, turn.move);
    EXPECT_TRUE(legal) << "illegal " << turn.move;
    if (!legal) break;
    CheckMoveText(own, game, side, turn.move, end.halfMoves + 1, wallMs);
    end.smallestClockMs = std::min(end.smallestClockMs, side->frontEndMs);
    if (testing::Test::HasFatalFailure()) break;
    reference::Play(&game, turn.move);
    lastMove = turn.move;
    end.halfMoves++;
    toMove = 1 - toMove;
    if (end.halfMoves >= maxHalfMoves) break;
  }
  end.last = game;
  for (Engine* e : engines) e->Send("quit");
  for (Engine* e : engines) {
    EXPECT_EQ(e->WaitForExit(kTimeoutMs), 0);
    EXPECT_FALSE(e->FailedWrite());
  }
  return end;
}

TEST(SelfPlay, TwoEnginesPlayAGame) {
  // Short searches on both sides, Black's with the capture search, on the
  // engines' own clocks. The clocks are refilled after every 40th move of
  // each side.
  GameEnd end = PlayGame("", "level 40 0:1 0", "level 40 0:1 0\nsply\n-1", Clock(40, 1000, 0), 100);
  if (!end.noMoveLeft) {
    EXPECT_EQ(end.halfMoves, 100);
  }
}

TEST(SelfPlay, StrongerSideMates) {
  // Queen and rook against a bare king: White mates well within the limit,
  // and Black, the side to move, answers its turn with the error.
  GameEnd end = PlayGame("4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", "level 40 0:1 0", "level 40 0:1 0",
                         Clock(40, 1000, 0), 60);
  EXPECT_TRUE(end.noMoveLeft) << end.halfMoves;
  EXPECT_EQ(end.last.board.side, 1);
  EXPECT_TRUE(reference::InCheck(end.last));
}

TEST(SelfPlay, SuddenDeathOnTheFrontEndsClockNeverRunsOut) {
  // 20 s each for the whole game, as xboard plays it: the referee counts the
  // time every move takes and sends both clocks before the move. After 60
  // moves each both clocks still hold time.
  GameEnd end = PlayGame("", "level 0 0:20 0", "level 0 0:20 0", Clock(0, 20000, 0), 120, true);
  if (!end.noMoveLeft) {
    EXPECT_EQ(end.halfMoves, 120);
  }
  EXPECT_GT(end.smallestClockMs, 0);
  std::printf("smallest clock after a move: %lld ms in %d half-moves\n", end.smallestClockMs,
              end.halfMoves);
}

TEST(EngineClock, ALongSearchIsChargedItsMilliseconds) {
  // 2 moves in 10 s: the deepening stops after the first iteration that ends
  // more than 1 s after the start, or at the hard limit, a quarter of the
  // clock; either way the move costs more than a second, and its fraction
  // counts. No refill at White's first move.
  const std::string fen = "8/8/4k3/8/8/4K3/4P3/8 w - - 0 1";
  auto start = std::chrono::steady_clock::now();
  RunResult r = RunEngine("force\nsetboard " + fen + "\nlevel 2 0:10 0\ngo\nquit\n");
  long long wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count() +
                     1;
  std::string prefix = std::string(kBanner) + kNoBook;
  ASSERT_EQ(r.out.substr(0, prefix.size()), prefix) << r.out;
  std::string text = r.out.substr(prefix.size());
  std::string move = Lines(text).empty() ? "" : Lines(text).back();
  ASSERT_EQ(move.substr(0, 5), "move ") << text;
  move = move.substr(5);
  Side side = Clock(2, 10000, 0);
  EXPECT_GT(CheckMoveText(text, reference::FromFen(fen), &side, move, 1, wallMs), 0) << text;
  EXPECT_LE(side.shownSeconds, 9) << text;
}

}  // namespace
