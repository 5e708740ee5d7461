// End-to-end tests of the UCI mode: the real binary driven through pipes,
// whole scripts for the plain commands and a live engine for what happens
// while it thinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

using namespace velmo_test;

const char* kMateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

// The lines after the start-up lines, which come before "uci" is read.
std::vector<std::string> SessionLines(const std::string& out) {
  std::vector<std::string> lines = Lines(out);
  size_t i = 0;
  while (i < lines.size() && lines[i].rfind("id name", 0) != 0) i++;
  return std::vector<std::string>(lines.begin() + i, lines.end());
}

// An info line without its time and speed, which vary from run to run, and
// without its node count when withNodes is false.
std::string WithoutTiming(const std::string& line, bool withNodes = true) {
  return withNodes ? Without(line, {"time", "nps"}) : Without(line, {"time", "nps", "nodes"});
}

std::vector<std::string> UntimedSession(const std::string& out, bool withNodes = true) {
  std::vector<std::string> lines;
  for (const std::string& line : SessionLines(out)) lines.push_back(WithoutTiming(line, withNodes));
  return lines;
}

// The words of the last "info depth" line of a session, empty when none.
std::vector<std::string> LastInfo(const std::vector<std::string>& lines) {
  for (size_t i = lines.size(); i-- > 0;)
    if (lines[i].rfind("info depth ", 0) == 0) return Split(lines[i]);
  return {};
}

std::string ValueAfter(const std::vector<std::string>& words, const std::string& key) {
  for (size_t i = 0; i + 1 < words.size(); i++)
    if (words[i] == key) return words[i + 1];
  return "";
}

std::vector<std::string> BestMoves(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.rfind("bestmove ", 0) == 0) out.push_back(line.substr(9));
  return out;
}

// Plays a script line by line through a live engine in dir, letting each
// "go" finish (its bestmove, or the info string of a refusal) before the
// next line, as a front end does; then "quit". A whole script piped at once
// would end every search at its "quit". Returns all the engine printed.
std::string RunSessionIn(const TempDir& dir, const std::string& script) {
  Engine engine(dir);
  std::string out, line;
  auto take = [&](int timeoutMs) {
    bool got = engine.ReadLine(&line, timeoutMs);
    if (got) out += line + "\n";
    return got;
  };
  for (const std::string& command : Lines(script)) {
    if (command.rfind("go", 0) == 0) {
      // Everything before the go is answered first, so that what follows is its own.
      engine.Send("isready");
      while (engine.ReadLine(&line, 60000) && line != "readyok") out += line + "\n";
    }
    engine.Send(command);
    if (command.rfind("go", 0) != 0) continue;
    while (take(60000) && line.rfind("bestmove ", 0) != 0 && line.rfind("info string", 0) != 0) {
    }
  }
  engine.Send("quit");
  while (take(10000)) {
  }
  EXPECT_EQ(engine.WaitForExit(10000), 0);
  return out;
}

std::string RunSession(const std::string& script) {
  TempDir dir;
  return RunSessionIn(dir, script);
}

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// ---------------------------------------------------------------- the handshake

TEST(UciHandshake, IdentifiesItselfWithItsOptions) {
  RunResult r = RunEngine("uci\nisready\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kBanner) + kNoBook +
                       "id name Velmo 0.2.0.4\n"
                       "id author the Velmo developers\n"
                       "option name CaptureDepth type spin default 0 min -24 max 0\n"
                       "option name OwnBook type check default true\n"
                       "option name Ponder type check default false\n"
                       "option name Threads type spin default 1 min 1 max 128\n"
                       "uciok\n"
                       "readyok\n");
}

TEST(UciHandshake, OnlyAFirstCommandUciStartsTheMode) {
  RunResult r = RunEngine("new\nuci\nquit\n");
  EXPECT_NE(r.out.find("# Unknown command: uci\n"), std::string::npos);
  EXPECT_EQ(r.out.find("uciok"), std::string::npos);
}

// Everything said after "uci" is UCI, whatever was asked.
TEST(UciHandshake, NothingButUciOutputAfterUci) {
  std::string out = RunSession(
      "uci\nucinewgame\nposition startpos moves e2e4 e7e5 g1f3\ngo depth 3\nboard\n"
      "position startpos moves e2e4 e2e4\nsetoption name OwnBook value false\ngo depth 2\n"
      "e2e4\n");
  std::vector<std::string> lines = SessionLines(out);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    bool uci = line.rfind("id ", 0) == 0 || line.rfind("option ", 0) == 0 || line == "uciok" ||
               line == "readyok" || line.rfind("info ", 0) == 0 || line.rfind("bestmove ", 0) == 0;
    EXPECT_TRUE(uci) << line;
  }
  EXPECT_EQ(BestMoves(lines).size(), 2u);
}

// ---------------------------------------------------------------- positions

// The lines of a session with each pv cut to its first move.
std::vector<std::string> FirstMoveOfEachPv(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    size_t pv = line.find(" pv ");
    if (pv != std::string::npos) line = line.substr(0, line.find(' ', pv + 4));
  }
  return lines;
}

// Moves sent with "position" reach the position that the FEN after them
// describes: the same search to depth 3, and a follow-up move that is legal
// only there (the castled rook, the pawn that took en passant, the piece
// promoted to). Node counts may differ: a FEN cannot tell that a king has
// castled, which the evaluation rewards. So may the pv after its first move:
// among replies of equal score the first in the generator's order is kept,
// and a FEN lists the pieces in another order than the moves leave them.
TEST(UciPosition, MovesReachTheSamePositionAsTheirFen) {
  struct Case {
    const char* name;
    std::string start;  // "startpos" or "fen ..."
    const char* moves;
    const char* fen;
    const char* onlyHere;  // legal after the moves, not without them being right
  };
  const Case cases[] = {
      {"castling", "startpos", "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
       "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4", "f8e7 f1e1"},
      {"black castles long", "fen r3k2r/pppq1ppp/2np1n2/4p3/4P3/2NP1N2/PPPQ1PPP/R3K2R b KQkq - 0 1",
       "e8c8", "2kr3r/pppq1ppp/2np1n2/4p3/4P3/2NP1N2/PPPQ1PPP/R3K2R w KQ - 1 2", "e1c1 d8e8"},
      {"en passant", "startpos", "e2e4 a7a6 e4e5 d7d5 e5d6",
       "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3", "a6a5 d6c7"},
      {"promotion to a queen", "fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8q",
       "4Q3/6k1/8/8/8/8/8/4K3 b - - 0 1", "g7h6 e8a4"},
      {"promotion to a knight", "fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8n",
       "4N3/6k1/8/8/8/8/8/4K3 b - - 0 1", "g7g6 e8d6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string viaMoves = "position " + c.start + " moves " + c.moves;
    std::string moved = RunSession("uci\n" + viaMoves + "\ngo depth 3\n" + viaMoves + " " +
                                   c.onlyHere + "\ngo depth 1\n");
    std::string fen = RunSession("uci\nposition fen " + std::string(c.fen) + "\ngo depth 3\n");
    std::vector<std::string> a = FirstMoveOfEachPv(UntimedSession(moved, false));
    std::vector<std::string> b = FirstMoveOfEachPv(UntimedSession(fen, false));
    EXPECT_EQ(moved.find("info string"), std::string::npos) << moved;
    ASSERT_GE(a.size(), b.size());
    EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + b.size()), b);
    EXPECT_EQ(BestMoves(a).size(), 2u);
  }
}

// ---------------------------------------------------------------- searching

// "go depth N" reports the move and score of the engine's own search to that
// depth, with the score in centipawns, and the capture-search option counts.
TEST(UciGo, DepthGivesTheEnginesSearchToThatDepth) {
  struct Case {
    const char* fen;
    int depth;
    int captureDepth;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 0},
      {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 3, 0},
      {"r2qk2r/ppp2ppp/2n1bn2/2bpp3/4P3/2PP1N2/PP1NBPPP/R1BQK2R b KQkq - 0 7", 3, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    std::string out =
        RunSession("uci\nsetoption name CaptureDepth value " + std::to_string(c.captureDepth) +
                   "\nposition fen " + c.fen + "\ngo depth " + std::to_string(c.depth) + "\n");
    std::vector<std::string> info = LastInfo(SessionLines(out));
    ASSERT_FALSE(info.empty()) << out;

    static SearchResult result;
    ASSERT_GT(BestMove2(DepthSearch(FromFen(c.fen), c.depth, c.captureDepth), &result), 0);
    std::string move = result.move;
    EXPECT_EQ(ValueAfter(info, "depth"), std::to_string(c.depth));
    EXPECT_EQ(ValueAfter(info, "cp"), std::to_string(result.summary.score * 10));
    EXPECT_EQ(ValueAfter(info, "pv"), move);
    EXPECT_EQ(BestMoves(SessionLines(out)), std::vector<std::string>{move});
  }
}

TEST(UciGo, AFoundMateIsReportedAsMate) {
  std::string out = RunSession(std::string("uci\nposition fen ") + kMateInOne + "\ngo depth 5\n");
  std::vector<std::string> info = LastInfo(SessionLines(out));
  EXPECT_EQ(ValueAfter(info, "mate"), "1") << out;
  EXPECT_EQ(BestMoves(SessionLines(out)), std::vector<std::string>{"a1a8"});
}

// Each line is one iteration: depths 1, 2, 3 in order, nodes growing, and a
// pv of one move per ply of the depth that can be played from the position.
TEST(UciGo, OneInfoLinePerIteration) {
  std::vector<std::string> lines =
      SessionLines(RunSession("uci\nposition startpos moves e2e4\ngo depth 3\n"));
  long long nodes = 0;
  int depth = 0;
  for (const std::string& line : lines) {
    if (line.rfind("info depth", 0) != 0) continue;
    std::vector<std::string> w = Split(line);
    ASSERT_EQ(w.size(), 14u + depth) << line;
    EXPECT_EQ(w[3], "score");
    EXPECT_EQ(w[4], "cp");
    EXPECT_EQ(std::stoi(ValueAfter(w, "depth")), ++depth);
    long long n = std::stoll(ValueAfter(w, "nodes"));
    EXPECT_GT(n, nodes);
    nodes = n;
    Game game = StartGame();
    Play(&game, "e2e4");
    for (size_t i = 13; i < w.size(); i++) {
      ASSERT_TRUE(IsMoveStr(w[i].c_str()) && IsPossible(w[i].c_str(), &game, 0) &&
                  IsLegal(w[i].c_str(), &game, 0))
          << line;
      MakeMoveStr(w[i].c_str(), &game);
    }
  }
  EXPECT_EQ(depth, 3);
}

// The clock of the side to move sets the time; the other side's is never
// read. A wrong pick would think for minutes.
TEST(UciGo, TimedSearchesStayWithinTheirBudget) {
  const char* black = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  struct Case {
    std::string position;
    std::string go;
  };
  const Case cases[] = {
      {"startpos", "go movetime 300"},
      {"startpos", "go wtime 2000 btime 100000000 winc 0 binc 0"},
      {std::string("fen ") + black, "go wtime 100000000 btime 2000 winc 0 binc 100"},
      {"startpos", "go wtime 900 btime 900 movestogo 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    TempDir dir;
    Engine engine(dir);
    ASSERT_TRUE(engine.Started());
    engine.Send("uci");
    engine.Send("position " + c.position);
    auto start = std::chrono::steady_clock::now();
    engine.Send(c.go);
    std::string best;
    EXPECT_TRUE(ReadUntil(&engine, "bestmove ", nullptr, 3000, &best));
    EXPECT_LT(MsSince(start), 3000);
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(5000), 0);
  }
}

// ---------------------------------------------------------------- while thinking

TEST(UciThinking, InfiniteSearchAnswersIsreadyAndStops) {
  TempDir dir;
  Engine engine(dir);
  ASSERT_TRUE(engine.Started());
  engine.Send("uci");
  engine.Send("position startpos moves e2e4 e7e5");
  engine.Send("go infinite");
  std::string line;
  EXPECT_FALSE(ReadUntil(&engine, "bestmove", nullptr, 700, &line)) << line;
  engine.Send("isready");
  EXPECT_TRUE(ReadUntil(&engine, "readyok", nullptr, 3000, &line));
  auto stopped = std::chrono::steady_clock::now();
  engine.Send("stop");
  std::string best;
  ASSERT_TRUE(ReadUntil(&engine, "bestmove ", nullptr, 3000, &best));
  EXPECT_LT(MsSince(stopped), 3000);
  EXPECT_TRUE(IsMoveStr(best.substr(9).c_str())) << best;
  engine.Send("quit");
  EXPECT_EQ(engine.WaitForExit(5000), 0);
}

// A search that ends by itself (a mate, one legal move) still waits for "stop".
TEST(UciThinking, InfiniteSearchWaitsForStopAfterItEnds) {
  const char* fens[] = {kMateInOne, "7k/8/8/8/8/8/6q1/7K w - - 0 1"};
  const char* moves[] = {"a1a8", "h1g2"};
  for (int i = 0; i < 2; i++) {
    TempDir dir;
    Engine engine(dir);
    engine.Send("uci");
    engine.Send(std::string("position fen ") + fens[i]);
    engine.Send("go infinite");
    std::string line;
    EXPECT_FALSE(ReadUntil(&engine, "bestmove", nullptr, 500, &line)) << line;
    engine.Send("stop");
    ASSERT_TRUE(ReadUntil(&engine, "bestmove ", nullptr, 3000, &line));
    EXPECT_EQ(line, std::string("bestmove ") + moves[i]);
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(5000), 0);
  }
}

TEST(UciThinking, QuitEndsASearch) {
  TempDir dir;
  Engine engine(dir);
  engine.Send("uci");
  engine.Send("position startpos");
  engine.Send("go infinite");
  std::string line;
  ASSERT_TRUE(ReadUntil(&engine, "info depth 2", nullptr, 3000, &line));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitForExit(3000), 0);
}

// Other commands that come during a search are carried out after its bestmove.
TEST(UciThinking, CommandsDuringASearchWaitForIt) {
  TempDir dir;
  Engine engine(dir);
  engine.Send("uci");
  engine.Send(std::string("position fen ") + kMateInOne);
  engine.Send("go infinite");
  engine.Send("position fen 6k1/8/8/8/8/8/r4PPP/6K1 b - - 0 1");
  engine.Send("go depth 2");
  std::string line;
  EXPECT_FALSE(ReadUntil(&engine, "bestmove", nullptr, 500, &line)) << line;
  engine.Send("stop");
  ASSERT_TRUE(ReadUntil(&engine, "bestmove ", nullptr, 3000, &line));
  EXPECT_EQ(line, "bestmove a1a8");
  ASSERT_TRUE(ReadUntil(&engine, "bestmove ", nullptr, 3000, &line));
  EXPECT_EQ(line, "bestmove a2a1");
  engine.Send("quit");
  EXPECT_EQ(engine.WaitForExit(5000), 0);
}

// ---------------------------------------------------------------- the book

TEST(UciBook, FollowsTheBookAlongTheMovesUntilItIsLeft) {
  struct Case {
    const char* name;
    std::string commands;
    const char* bookMove;  // nullptr: the engine must search
  };
  const Case cases[] = {
      {"in the book", "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5\n", "a7a6"},
      {"left on an unknown move", "position startpos moves a2a3\n", nullptr},
      {"a transposition is not the book's line",
       "position startpos moves g1f3 b8c6 e2e4 e7e5 f1b5\n", nullptr},
      {"not after a FEN", "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n",
       nullptr},
      {"switched off",
       "setoption name OwnBook value false\nposition startpos moves e2e4 e7e5 g1f3 b8c6 f1b5\n",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("velmo.bk", ReadWholeFile(VELMO_SOURCE_DIR "/velmo.bk"));
    std::string out = RunSessionIn(dir, "uci\n" + c.commands + "go depth 2\n");
    std::vector<std::string> lines = SessionLines(out);
    bool searched = !LastInfo(lines).empty();
    if (c.bookMove) {
      EXPECT_FALSE(searched) << out;
      EXPECT_NE(out.find(std::string("info string book move ") + c.bookMove), std::string::npos);
      EXPECT_EQ(BestMoves(lines), std::vector<std::string>{c.bookMove});
    } else {
      EXPECT_TRUE(searched) << out;
      EXPECT_EQ(out.find("book move"), std::string::npos) << out;
    }
  }
}

// ---------------------------------------------------------------- positions the front end has and we lack

// A refused position says why, and every go after it answers "bestmove 0000"
// (never a move of the position before) until a position is accepted.
TEST(UciPosition, ARefusedPositionGetsNoMoveUntilOneIsAccepted) {
  struct Case {
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {"position startpos moves e2e4 e7e5 e1e3", "illegal move e1e3"},
      {"position startpos moves e2e4 e7e5 e4", "illegal move e4"},
      {"position startpos moves a2a3 e2e5", "illegal move e2e5"},
      {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "exactly one king"},
      {"position fen 4k3/8/8/8/8/8/8/4K2r b - - 0 1", "not to move is in check"},
      {"position fen 4k3/8/8/44p/8/8/8/4K3 w - - 0 1", "eight ranks of eight squares"},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", "four fields"},
      {"position fen", "four fields"},
      {"position", "needs startpos or fen"},
      {"position startpos e2e4", "unexpected e2e4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;  // with the book, which must not answer either
    dir.Write("velmo.bk", ReadWholeFile(VELMO_SOURCE_DIR "/velmo.bk"));
    std::string out = RunSessionIn(
        dir, std::string("uci\nposition startpos moves e2e4 e7e5 g1f3 b8c6 f1b5\n") + c.line +
                 "\ngo depth 2\ngo wtime 1000 btime 1000\n"
                 "position fen 8/8/4k3/8/8/3K4/8/5R2 b - - 0 1\ngo depth 2\n");
    std::vector<std::string> lines = SessionLines(out);
    std::vector<std::string> best = BestMoves(lines);
    ASSERT_EQ(best.size(), 3u) << out;
    EXPECT_EQ(best[0], "0000");
    EXPECT_EQ(best[1], "0000");
    std::vector<std::string> legal = GeneratedMoves(FromFen("8/8/4k3/8/8/3K4/8/5R2 b - - 0 1"));
    EXPECT_NE(std::find(legal.begin(), legal.end(), best[2]), legal.end()) << best[2];
    EXPECT_NE(out.find(std::string("info string position refused: ") ), std::string::npos);
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(out.find("book move"), std::string::npos) << out;
  }
}

// Any move numbers are taken: the position is the front end's, whatever
// the FEN says of the game before it.
TEST(UciPosition, AnyMoveNumbersAreTaken) {
  const char* placement = "8/8/4k3/8/8/3K4/8/5R2 b - - ";
  std::vector<std::string> legal = GeneratedMoves(FromFen(std::string(placement) + "0 1"));
  for (const char* numbers : {"11 501", "0 1000", "0 99999999999999999999", "-1 -1"}) {
    SCOPED_TRACE(numbers);
    std::string out =
        RunSession(std::string("uci\nposition fen ") + placement + numbers + "\ngo depth 3\n");
    std::vector<std::string> best = BestMoves(SessionLines(out));
    ASSERT_EQ(best.size(), 1u) << out;
    EXPECT_NE(std::find(legal.begin(), legal.end(), best[0]), legal.end()) << best[0];
    EXPECT_EQ(out.find("info string"), std::string::npos) << out;
  }
}

// ---------------------------------------------------------------- hostile go lines

// Every go gets exactly one bestmove: within a second, or after "stop" when
// nothing is left to limit it. Faults are named in one "info string" each
// and the rest of the line is searched.
TEST(UciGo, EveryGoGetsExactlyOneBestmove) {
  struct Case {
    const char* go;
    const char* says;  // "" when nothing is wrong
    bool waits;        // no limit left: searches until "stop"
    int depth;         // the last info depth, 0 when any (or none)
  };
  const Case cases[] = {
      {"go depth 0", "", false, 1},
      {"go depth 2", "", false, 2},
      {"go depth -2 movetime 100", "go depth must be 0 or more: -2", false, 0},
      {"go depth", "go depth needs a number", true, 0},
      {"go depth x movetime 100", "go depth needs a number", false, 0},
      {"go depth 99999999999999999999 movetime 100", "go depth needs a number", false, 0},
      // An unknown word is skipped alone: the limit before it holds.
      {"go depth 2 3", "unknown go parameter: 3", false, 2},
      {"go depth 2 foo", "unknown go parameter: foo", false, 2},
      {"go movetime 100 bar", "unknown go parameter: bar", false, 0},
      {"go nodes 5000 foo", "unknown go parameter: foo", false, 0},
      {"go mate 1 foo", "unknown go parameter: foo", false, 1},
      {"go wtime 1000 foo btime 1000", "unknown go parameter: foo", false, 0},
      {"go infinite foo depth 3", "unknown go parameter: foo", true, 0},
      {"go ponder bar wtime 1000 btime 1000", "unknown go parameter: bar", true, 0},
      {"go nodes 5000 depth 2", "", false, 2},
      {"go nodes 5000", "", false, 0},
      {"go nodes -5", "go nodes must be 1 or more: -5", true, 0},
      {"go nodes x depth 1", "go nodes needs a number", false, 1},
      {"go mate 2 depth 1", "", false, 1},
      {"go mate 0 depth 1", "go mate must be 1 or more: 0", false, 1},
      {"go searchmoves a2a3 h2h3 depth 1", "", false, 1},
      {"go searchmoves e9e4 a2a3 depth 1", "searchmoves refused, searching every move: illegal "
                                           "move e9e4", false, 1},
      {"go searchmoves e2e4 depth 1", "illegal move e2e4", false, 1},  // a bishop's square
      {"go searchmoves depth 1", "go searchmoves needs moves", false, 1},
      // Pondering ends only with "stop" (or "ponderhit"), whatever its limits.
      {"go ponder depth 1", "", true, 1},
      {"go ponder", "", true, 0},
      {"go ponder x", "unknown go parameter: x", true, 0},
      {"go wtime 1000 btime 1000 nodes 5000", "", false, 0},
      {"go foo depth 1", "unknown go parameter: foo", false, 1},
      {"go infinite 3 movetime 100", "unknown go parameter: 3", true, 0},
      {"go movetime soon", "go movetime needs a number", true, 0},
      {"go movetime 0", "", false, 0},
      {"go movetime -5", "", false, 0},
      {"go movetime 10", "", false, 0},
      {"go movetime -99999999999999999999 depth 1", "go movetime needs a number", false, 1},
      {"go wtime 1000000000000001", "go wtime needs a number", true, 0},
      {"go movestogo 9223372036854775808 movetime 100", "go movestogo needs a number", false, 0},
      // Clocks at or below zero, or only the other side's: a move at once.
      {"go wtime -100 btime -100", "", false, 0},
      {"go wtime 0 btime 0 winc 0 binc 0", "", false, 0},
      {"go wtime 50 btime 50", "", false, 0},
      {"go wtime -100 winc 1000", "", false, 0},
      {"go btime 1000 binc 0", "no clock for the side to move", false, 0},
      {"go winc 100", "", true, 0},
      {"go", "", true, 0},
  };
  const char* fen = "r2q1rk1/pp2bppp/2n1bn2/3pp3/3PP3/2N1BN2/PPQ1BPPP/R3K2R w KQ - 0 10";
  std::vector<std::string> legal = GeneratedMoves(FromFen(fen));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    TempDir dir;
    Engine engine(dir);
    ASSERT_TRUE(engine.Started());
    engine.Send("uci");
    engine.Send(std::string("position fen ") + fen);
    engine.Send("isready");
    ASSERT_TRUE(ReadUntil(&engine, "readyok", nullptr, 5000));
    auto start = std::chrono::steady_clock::now();
    engine.Send(c.go);
    std::vector<std::string> lines;
    std::string line;
    auto readToBestmove = [&](int timeoutMs) {
      while (engine.ReadLine(&line, timeoutMs)) {
        lines.push_back(line);
        if (line.rfind("bestmove ", 0) == 0) return true;
      }
      return false;
    };
    if (c.waits) {
      EXPECT_FALSE(readToBestmove(300)) << line;
      start = std::chrono::steady_clock::now();
      engine.Send("stop");
    }
    ASSERT_TRUE(readToBestmove(1000));
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_NE(std::find(legal.begin(), legal.end(), line.substr(9)), legal.end()) << line;
    // Nothing more: no second bestmove before the next answer.
    engine.Send("isready");
    while (engine.ReadLine(&line, 5000) && line != "readyok") lines.push_back(line);
    EXPECT_EQ(BestMoves(lines).size(), 1u);
    std::vector<std::string> said;
    for (const std::string& l : lines)
      if (l.rfind("info string", 0) == 0) said.push_back(l);
    if (*c.says == 0) {
      EXPECT_TRUE(said.empty()) << said[0];
    } else {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
    }
    if (c.depth > 0) {
      EXPECT_EQ(ValueAfter(LastInfo(lines), "depth"), std::to_string(c.depth));
    }
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(5000), 0);
  }
}

// With the deepest capture search, a single first iteration runs for
// minutes: the engine must still answer at once, and move on a tiny budget.
TEST(UciThinking, ADeepCaptureSearchAnswersAtOnce) {
  const char* fen = "r2q1rk1/pp2bppp/2n1bn2/3pp3/3PP3/2N1BN2/PPQ1BPPP/R3K2R w KQ - 0 10";
  struct Case {
    const char* go;
    const char* during;  // sent after 300 ms, or nullptr
    const char* answer;  // what must follow within a second
  };
  const Case cases[] = {
      {"go infinite", "isready", "readyok"},
      {"go infinite", "stop", "bestmove "},
      {"go depth 1", "stop", "bestmove "},
      {"go wtime 50 btime 50", nullptr, "bestmove "},
      {"go movetime 10", nullptr, "bestmove "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.go) + ", " + (c.during ? c.during : ""));
    TempDir dir;
    Engine engine(dir);
    engine.Send("uci");
    engine.Send("setoption name CaptureDepth value -24");
    engine.Send(std::string("position fen ") + fen);
    engine.Send("isready");
    ASSERT_TRUE(ReadUntil(&engine, "readyok", nullptr, 5000));
    auto start = std::chrono::steady_clock::now();
    engine.Send(c.go);
    if (c.during) {
      std::string line;
      EXPECT_FALSE(ReadUntil(&engine, "bestmove", nullptr, 300, &line)) << line;
      start = std::chrono::steady_clock::now();
      engine.Send(c.during);
    }
    EXPECT_TRUE(ReadUntil(&engine, c.answer, nullptr, 1000));
    EXPECT_LT(MsSince(start), 1000);
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(1000), 0);  // quit ends a running search too
  }
}

// ---------------------------------------------------------------- bad input

// Each bad command gets one "info string" line and changes nothing: the
// search that follows is the one of the session without it. (A refused
// position and a bad go parameter have tests of their own below.)
TEST(UciBadInput, OneInfoStringAndNothingChanges) {
  const std::string before = std::string("uci\nposition fen ") +
                             "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4" +
                             "\nsetoption name CaptureDepth value -3\n";
  const std::string after = "go depth 3\n";
  struct Case {
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {"frobnicate", "unknown command: frobnicate"},
      {"setoption name CaptureDepth value 3", "CaptureDepth must be"},
      {"setoption name CaptureDepth value -25", "CaptureDepth must be"},
      {"setoption name CaptureDepth value x", "CaptureDepth must be"},
      {"setoption name CaptureDepth", "needs a value"},
      {"setoption name OwnBook value maybe", "OwnBook must be true or false"},
      {"setoption name Hash value 16", "unknown option: Hash"},
      {"setoption CaptureDepth -2", "setoption needs"},
      {"setoption name CaptureDepth value -99999999999999999999", "CaptureDepth must be"},
  };
  std::vector<std::string> clean = UntimedSession(RunSession(before + after));
  ASSERT_EQ(BestMoves(clean).size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> lines = UntimedSession(RunSession(before + c.line + "\n" + after));
    std::vector<std::string> said;
    std::vector<std::string> rest;
    for (const std::string& line : lines)
      (line.rfind("info string", 0) == 0 ? said : rest).push_back(line);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
    EXPECT_EQ(rest, clean);
  }
}

// The bad-input fixture must show a change of the capture depth, or the
// setoption cases above prove nothing.
TEST(UciBadInput, TheCaptureDepthChangesTheFixturesSearch) {
  std::string position =
      "uci\nposition fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4\n";
  std::string deep = RunSession(position + "setoption name CaptureDepth value -3\ngo depth 3\n");
  std::string plain = RunSession(position + "go depth 3\n");
  EXPECT_NE(UntimedSession(deep), UntimedSession(plain));
}

}  // namespace
