// The alpha-beta and capture searches, root ordering, and the move choice
// that deepens them: scores, windows, limits of the history, thinking lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "helpers.h"
#include "logs.h"
#include "reference.h"
#include "thinking.h"

namespace {

using namespace velmo_test;

SearchLimits OnTheClock(int64_t remainingMs, int64_t incrementMs, int movesToGo) {
  return {remainingMs, incrementMs, movesToGo, 0, 0, 0};
}

// A budget that never stops the deepening by time.
const MoveBudget kNoLimit = {HUGE_VAL, -1, 0};
// One never met, under which the search looks at the clock as a timed search does.
const MoveBudget kFarLimit = {HUGE_VAL, MAX_CLOCK_MS, 0};

// A clock that advances a millisecond at every look, so that where the clock
// stops a search is exact: the search looks at fixed points of its work.
int64_t clockLooks = 0;
int64_t LookClock() {
  return ++clockLooks;
}

// A history entry the engine never writes: promotion code 9.
constexpr Move kSentinel = {{7, 7}, {7, 7}, 9};

void FillHistory(int from) {
  for (int i = from; i < HISTORY_SIZE; i++) historie[i] = kSentinel;
}

// The first history index at or after from that no longer holds the sentinel, or -1.
int FirstWritten(int from) {
  for (int i = from; i < HISTORY_SIZE; i++)
    if (historie[i].promotion != kSentinel.promotion) return i;
  return -1;
}

// Sends the second log to a scratch file for the life of the object.
class SecondLog {
 public:
  SecondLog() : file_(tmpfile()), saved_(f2) { f2 = file_; }
  ~SecondLog() {
    f2 = saved_;
    fclose(file_);
  }
  std::string Text() const {
    fflush(file_);
    rewind(file_);
    std::string s;
    int c;
    while ((c = fgetc(file_)) != EOF) s += (char)c;
    return s;
  }

 private:
  FILE* file_;
  FILE* saved_;
};

struct Thinking {
  int depth, score;
  long ms;
  int n;
  std::string move;
};

struct Choice {
  int result;
  std::string move;  // the result's move after the call
  std::string out;   // standard output of the call
  std::vector<Thinking> lines;
  std::string log;        // second log
  SearchSummary summary;  // the last completed iteration
  long long nodes;
};

// What a front end does with each iteration: its thinking line and its
// timing record, or the record alone.
void PrintAndLog(const IterationReport& report) {
  PrintThinkingLine(report);
  LogIteration(report);
}
void LogOnly(const IterationReport& report) {
  LogIteration(report);
}

// Every test starts and ends with the capture search off and the real clock;
// its searches have the default control's plan and no poll until it sets them.
class Search : public testing::Test {
 protected:
  void SetUp() override { SIQ = 0; }
  void TearDown() override {
    SIQ = 0;
    readClock = steadyClock_;
  }

  // The request of the next Choose, besides its position and depth.
  MoveBudget plan = DefaultPlan();
  int captureDepth = 0;
  int (*poll)(RunningSearch* running) = nullptr;

  // Runs BestMove2 with its output and its second log captured; verbose:
  // the thinking lines are printed as well as logged.
  Choice Choose(const Game& game, int verbose, int maxDepth = MAX_SEARCH_DEPTH);

 private:
  ClockReader steadyClock_ = readClock;
};

Choice Search::Choose(const Game& game, int verbose, int maxDepth) {
  SearchRequest request;
  request.position = game;
  request.plan = plan;
  request.captureDepth = captureDepth;
  request.maxDepth = maxDepth;
  request.listener = {poll, verbose ? PrintAndLog : LogOnly};
  SecondLog log;
  SearchResult result;
  std::strcpy(result.move, "zzzzz");
  testing::internal::CaptureStdout();
  int r = BestMove2(request, &result);
  fflush(stdout);
  Choice c{r,           result.move, testing::internal::GetCapturedStdout(),
           {},          log.Text(),  result.summary,
           result.nodes};
  static const std::regex line(R"((\d+) (-?\d+) (\d+) (\d+) ([a-h][1-8][a-h][1-8][bnrq]?))");
  for (const std::string& l : Lines(c.out)) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) {
      ADD_FAILURE() << "not a thinking line: '" << l << "'";
      continue;
    }
    c.lines.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stol(m[3]), std::stoi(m[4]), m[5]});
  }
  return c;
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Whether the side to move is checkmated, by the independent model.
bool Mated(const reference::Position& p) {
  return reference::LegalTexts(p).empty() && reference::InCheck(p);
}

const char* kMated = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
const char* kStalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// White's rook takes an unguarded queen; no other capture on the board.
const char* kQueenHangs = "4k3/8/8/8/3q4/8/8/3RK3 w - - 0 1";
// White to move has no capture; Black's queen can take the rook on a1.
// White keeps both castling rights, Black has none.
const char* kQuietThreatened = "4k3/8/8/8/3q4/8/8/R3K2R w KQ - 0 1";
// Ra8 mates at once; Black's pawns cut off its king.
const char* kBackRankMate = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

// ---------------------------------------------------------------- AlphaBeta

TEST_F(Search, DepthZeroWithoutCaptureSearchIsTheEvaluation) {
  for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                          "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
                          kQueenHangs, kMated, kStalemated}) {
    Game game = FromFen(fen);
    EXPECT_EQ(AlphaBeta(&game, 0, -MATE_SCORE, MATE_SCORE), Evaluate(&game)) << fen;
  }
  Game mated = FromFen(kMated), stalemated = FromFen(kStalemated);
  EXPECT_EQ(AlphaBeta(&mated, 0, -MATE_SCORE, MATE_SCORE), -10000);
  EXPECT_EQ(AlphaBeta(&stalemated, 0, -MATE_SCORE, MATE_SCORE), 0);
}

TEST_F(Search, NoLegalMoveScoresTheEndOfTheGameWhateverTheWindow) {
  struct Window {
    int alpha, beta;
  };
  for (int siq : {0, -2}) {
    SIQ = siq;
    for (int depth : {1, 3}) {
      for (Window w : {Window{-MATE_SCORE, MATE_SCORE}, Window{5, 6},
                       Window{-MATE_SCORE, -MATE_SCORE}, Window{9000, 9999}}) {
        Game mated = FromFen(kMated), stalemated = FromFen(kStalemated);
        EXPECT_EQ(AlphaBeta(&mated, depth, w.alpha, w.beta), -10000)
            << "depth " << depth << " window " << w.alpha << "," << w.beta << " SIQ " << siq;
        EXPECT_EQ(AlphaBeta(&stalemated, depth, w.alpha, w.beta), 0)
            << "depth " << depth << " window " << w.alpha << "," << w.beta << " SIQ " << siq;
      }
    }
  }
}

TEST_F(Search, BetaBelowMinus9999GivesUpWithoutTryingAMove) {
  // White mates at once here, yet a window that cannot be met gives -10000.
  Game game = FromFen(kBackRankMate);
  for (int depth : {1, 2}) EXPECT_EQ(AlphaBeta(&game, depth, -MATE_SCORE, -10000), -10000);
  // From beta -9999 on the moves are searched. Fail-soft: the first move,
  // a1b1, already reaches beta and is returned as it scored: rook 50 against
  // three pawns, castled flags equal.
  EXPECT_EQ(AlphaBeta(&game, 1, -MATE_SCORE, -9999), 20);
  EXPECT_EQ(AlphaBeta(&game, 1, -MATE_SCORE, MATE_SCORE), 10000);
}

TEST_F(Search, CaptureSearchDoesNotSeeMate) {
  // The capture search does not recognise mate: the side in check has no
  // capture and passes, so a mate needs a full ply below it to be seen.
  Game game = FromFen("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  ASSERT_TRUE(Mated(reference::FromFen("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1")));
  SIQ = -1;
  EXPECT_EQ(AlphaBeta(&game, 0, -MATE_SCORE, MATE_SCORE), EvaluateM(&game));
  EXPECT_EQ(AlphaBeta(&game, 1, -MATE_SCORE, MATE_SCORE), -10000);
}

// ---------------------------------------------------------------- capture search

TEST_F(Search, CaptureSearchScores) {
  struct Case {
    const char* name;
    const char* fen;
    int siq;
    int expected;  // worked out by hand from the evaluation's tables
  };
  const Case cases[] = {
      // Rd1xd4 leaves White a rook on a centre square (50 + 2) against a bare king;
      // standing pat would give 50 - (90 + 2) = -42.
      {"queen capture beats standing pat", kQueenHangs, -1, 52},
      // No capture for White: the pass is scored statically, so the threat to
      // the rook does not count. 50 + 50, + 2 * 1 + 1 for White's rights, - 1 for
      // Black's castled flag (a side without its rights counts as castled), - 92 for the queen.
      {"quiet position is its static score", kQuietThreatened, -1, 10},
      // One ply more: after White passes, Black's best capture is taken.
      // Qxa1 clears White's long right and costs the rook: 50 + 2 - 1 - 90.
      {"pass answered by the opponent's best capture", kQuietThreatened, -2, -39},
      // Black to move, nothing to take, not in check: the static score from
      // Black's side. 3 - 1 for the castling fields, 100 for the rooks, 90 + 1 for the queen on d3.
      {"quiet with Black to move", "4k3/8/8/8/8/3q4/8/R3K2R b KQ - 0 1", -1, -11},
  };
  for (const Case& c : cases) {
    Game game = FromFen(c.fen);
    SIQ = c.siq;
    EXPECT_EQ(AlphaBeta(&game, 0, -MATE_SCORE, MATE_SCORE), c.expected) << c.name;
    EXPECT_EQ(SilentAlphaBeta(&game, 0, -MATE_SCORE, MATE_SCORE, 0), c.expected) << c.name;
  }
  // The same figures in terms of the evaluation itself.
  SIQ = -1;
  Game hangs = FromFen(kQueenHangs);
  Game taken = hangs;
  Play(&taken, "d1d4");
  EXPECT_EQ(SilentAlphaBeta(&hangs, 0, -MATE_SCORE, MATE_SCORE, 0), -EvaluateM(&taken));
  Game quiet = FromFen(kQuietThreatened);
  EXPECT_EQ(SilentAlphaBeta(&quiet, 0, -MATE_SCORE, MATE_SCORE, 0), EvaluateM(&quiet));
}

TEST_F(Search, CaptureSearchStopsAtItsLimit) {
  // With the remaining depth at the limit the score is static: Evaluate at the
  // nominal leaf (depth 0, which sees mate), EvaluateM below it.
  Game mated = FromFen(kMated);
  EXPECT_EQ(SilentAlphaBeta(&mated, 0, -MATE_SCORE, MATE_SCORE, 0), -10000);  // SIQ 0
  SIQ = -3;
  Game hangs = FromFen(kQueenHangs);
  EXPECT_EQ(SilentAlphaBeta(&hangs, -3, -MATE_SCORE, MATE_SCORE, 0), -42);
}

TEST_F(Search, CaptureSearchWithAnUnreachableBeta) {
  SIQ = -2;
  Game hangs = FromFen(kQueenHangs);       // White has a capture
  Game quiet = FromFen(kQuietThreatened);  // White has none
  // Right after a pass: no second pass, no move tried.
  EXPECT_EQ(SilentAlphaBeta(&hangs, -1, -MATE_SCORE, -10000, 1), -10000);
  EXPECT_EQ(SilentAlphaBeta(&quiet, -1, -MATE_SCORE, -10000, 1), EvaluateM(&quiet));
  EXPECT_EQ(SilentAlphaBeta(&quiet, -1, -MATE_SCORE, -10000, 1), 10);

  // Otherwise only the pass is tried: with SIQ -1 it is the static score of
  // the position, not the queen won by the capture (which would give 52).
  SIQ = -1;
  EXPECT_EQ(SilentAlphaBeta(&hangs, 0, -MATE_SCORE, -10000, 0), -42);
  EXPECT_EQ(SilentAlphaBeta(&quiet, 0, -MATE_SCORE, -10000, 0), 10);
}

TEST_F(Search, PassKeepsTheBoardRightsAndPly) {
  // White has no capture, so the score is the pass: Black to move in the same
  // position. The castling fields (+3 - 1) must survive it, and Black's
  // captures after it are played on top of the same ply: only the entry
  // after the live one is written.
  Game quiet = FromFen("4k3/8/8/8/3q4/8/8/R3K2R w KQ - 0 7");
  ASSERT_EQ(quiet.ply, 12);
  SIQ = -1;
  EXPECT_EQ(SilentAlphaBeta(&quiet, 0, -MATE_SCORE, MATE_SCORE, 0), EvaluateM(&quiet));
  SIQ = -2;
  FillHistory(quiet.ply + 1);
  EXPECT_EQ(SilentAlphaBeta(&quiet, 0, -MATE_SCORE, MATE_SCORE, 0), -39);
  EXPECT_NE(FirstWritten(quiet.ply + 1), -1);  // moves were tried on copies
  EXPECT_EQ(FirstWritten(quiet.ply + 2), -1);  // none of them beyond the live ply + 1
}

// ---------------------------------------------------------------- limits of a line

TEST_F(Search, CaptureSearchNeverGoesBelowItsFixedBound) {
  // Whatever the setting, a node MAX_QUIESCENCE_PLY plies below the leaves
  // is scored statically; one ply above it the queen is still taken.
  SIQ = -1000;
  Game hangs = FromFen(kQueenHangs);
  EXPECT_EQ(SilentAlphaBeta(&hangs, -MAX_QUIESCENCE_PLY, -MATE_SCORE, MATE_SCORE, 0), -42);
  EXPECT_EQ(SilentAlphaBeta(&hangs, -MAX_QUIESCENCE_PLY + 1, -MATE_SCORE, MATE_SCORE, 0), 52);
}

TEST_F(Search, DeepCaptureSearchStaysInsideTheHistory) {
  // A check that forks king and rook: captures and evasions chain for many
  // plies. A limit far beyond the fixed bound still ends, and no line writes
  // past the deepest ply it may reach.
  Game game = FromFen("r3k2r/ppp2ppp/8/3N4/8/8/PPP2PPP/4K2R w Kkq - 0 1");
  SIQ = -1000;
  FillHistory(game.ply + 1);
  int score = AlphaBeta(&game, 1, -MATE_SCORE, MATE_SCORE);
  EXPECT_GE(score, -10000);
  EXPECT_LE(score, 10000);
  // One main ply, then at most MAX_QUIESCENCE_PLY captures: the last node
  // that lists moves sits at ply + MAX_QUIESCENCE_PLY and tries them one further.
  EXPECT_EQ(FirstWritten(game.ply + 1 + MAX_QUIESCENCE_PLY + 1), -1);
  EXPECT_NE(FirstWritten(game.ply + 10), -1);  // the lines did go deep
}

TEST_F(Search, LatestPlyOfAGameLeavesRoomForTheDeepestLine) {
  // The history holds the longest game the front end accepts and the
  // deepest line a search may play on copies of it.
  EXPECT_LT(MAX_GAME_PLY + MAX_SEARCH_DEPTH + MAX_QUIESCENCE_PLY, HISTORY_SIZE);
  // That game, then a two-ply search with the capture search unbounded by
  // its setting: the lines go deep into the capture search, and none goes
  // past the two plies and the capture search's own bound.
  Game game = FromFen("r3k2r/ppp2ppp/8/3N4/8/8/PPP2PPP/4K2R w Kkq - 0 501");
  ASSERT_EQ(game.ply, MAX_GAME_PLY);
  FillHistory(game.ply + 1);
  SearchResult result;
  EXPECT_GE(BestMove2(DepthSearch(game, 2, -1000), &result), 1);
  EXPECT_EQ(FirstWritten(game.ply + 2 + MAX_QUIESCENCE_PLY + 1), -1);
  EXPECT_NE(FirstWritten(game.ply + 12), -1);
}

TEST_F(Search, DeepeningStopsAtTheDeepestIteration) {
  // Every White move leaves Black stalemated, so each iteration costs only
  // the root moves and only the depth limit can end the deepening.
  Game game = FromFen("kb6/p1p5/P1P5/8/7K/8/8/8 w - - 0 1");
  for (int asked : {MAX_SEARCH_DEPTH, 1000}) {
    Choice c = Choose(game, 1, asked);
    ASSERT_EQ((int)c.lines.size(), MAX_SEARCH_DEPTH) << "asked " << asked;
    for (int i = 0; i < MAX_SEARCH_DEPTH; i++) {
      EXPECT_EQ(c.lines[i].depth, i + 1);
      EXPECT_EQ(c.lines[i].score, 0);
      EXPECT_EQ(c.lines[i].n, 5);  // the king's moves
    }
    EXPECT_EQ(c.move, c.lines.back().move);
  }
}

// ---------------------------------------------------------------- Sort

TEST(SortRoots, HighestFirstAndTiesAsTheSelectionSortLeavesThem) {
  // Each move is told apart by its from-file.
  auto movesOf = [](int n) {
    std::vector<Move> moves;
    for (int i = 0; i < n; i++) moves.push_back({{(uint8_t)i, 0}, {(uint8_t)i, 1}, 0});
    return moves;
  };
  struct Case {
    std::vector<int> scores;
    std::vector<int> sortedScores;
    std::vector<int> sortedFiles;  // where each move came from
  };
  const Case cases[] = {
      {{5, 7, 7, 3}, {7, 7, 5, 3}, {1, 2, 0, 3}},
      {{1, 1, 2}, {2, 1, 1}, {2, 1, 0}},
      {{-10000, 3, -10000, 3, 10000}, {10000, 3, 3, -10000, -10000}, {4, 1, 3, 2, 0}},
      {{4}, {4}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<Move> moves = movesOf((int)c.scores.size());
    std::vector<int> scores = c.scores;
    Sort(moves.data(), scores.data(), (int)scores.size());
    EXPECT_EQ(scores, c.sortedScores);
    std::vector<int> files;
    for (const Move& m : moves) files.push_back(m.from.file);
    EXPECT_EQ(files, c.sortedFiles);
  }
  // An empty list is left alone.
  Move none[1] = {{{3, 3}, {3, 4}, 0}};
  int noScore[1] = {9};
  Sort(none, noScore, 0);
  EXPECT_EQ(noScore[0], 9);
}

// ---------------------------------------------------------------- BestMove2

TEST_F(Search, NoLegalMoveReturnsMinusOneAndSaysNothing) {
  for (const char* fen : {kMated, kStalemated}) {
    Choice c = Choose(FromFen(fen), 1);
    EXPECT_EQ(c.result, -1) << fen;
    EXPECT_EQ(c.move, "zzzzz") << fen;
    EXPECT_EQ(c.out, "") << fen;
    EXPECT_EQ(c.log, "") << fen;
  }
}

TEST_F(Search, SingleLegalMoveIsPlayedWithoutSearching) {
  // The king must take the queen on g2.
  Game game = FromFen("7k/8/8/8/8/8/6q1/7K w - - 0 1");
  ASSERT_EQ(reference::LegalTexts(reference::FromFen("7k/8/8/8/8/8/6q1/7K w - - 0 1")),
            std::vector<std::string>{"h1g2"});
  Choice c = Choose(game, 1);
  EXPECT_EQ(c.result, 1);
  EXPECT_EQ(c.move, "h1g2");
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(c.log, "");
}

TEST_F(Search, MateInOneIsFoundAtDepthOneAndEndsTheSearch) {
  Choice c = Choose(FromFen(kBackRankMate), 1, 5);
  ASSERT_EQ(c.lines.size(), 1u) << c.out;
  EXPECT_EQ(c.lines[0].depth, 1);
  EXPECT_EQ(c.lines[0].score, 10000);
  EXPECT_EQ(c.lines[0].move, "a1a8");
  EXPECT_EQ(c.lines[0].n, 17);  // the rook's twelve moves and the king's five
  EXPECT_EQ(c.move, "a1a8");
  EXPECT_GE(c.result, 1);
  EXPECT_EQ(CountOf(c.log, "time available: "), 1);
}

TEST_F(Search, MateInOneNeedsASecondIterationWithTheCaptureSearch) {
  captureDepth = -1;
  Choice c = Choose(FromFen(kBackRankMate), 1, 5);
  ASSERT_EQ(c.lines.size(), 2u) << c.out;
  EXPECT_LT(c.lines[0].score, 10000);
  EXPECT_EQ(c.lines[1].depth, 2);
  EXPECT_EQ(c.lines[1].score, 10000);
  EXPECT_EQ(c.move, "a1a8");
}

TEST_F(Search, FirstMatingMoveInGeneratorOrderIsPlayed) {
  // Both rooks mate on the back rank; so do the queen and the e1 rook. The
  // first mate in the generator's order is played: the a1 rook stands
  // before the b1 rook in the list, and queens come before rooks.
  struct Case {
    const char* fen;
    int mates;
    const char* first;
  };
  for (const Case& k : {Case{"6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1", 2, "a1a8"},
                        Case{"6k1/5ppp/8/8/8/8/8/R2QR1K1 w - - 0 1", 3, "d1d8"}}) {
    reference::Position model = reference::FromFen(k.fen);
    int mates = 0;
    for (const std::string& m : reference::LegalTexts(model)) {
      reference::Position after = model;
      reference::Play(&after, m);
      mates += Mated(after);
    }
    ASSERT_EQ(mates, k.mates) << k.fen;
    Choice c = Choose(FromFen(k.fen), 1, 5);
    EXPECT_EQ(c.move, k.first) << k.fen;
    ASSERT_EQ(c.lines.size(), 1u) << k.fen;
    EXPECT_EQ(c.lines[0].move, k.first) << k.fen;
    EXPECT_EQ(c.lines[0].score, 10000) << k.fen;
  }
}

TEST_F(Search, PromotionKeepsItsLetter) {
  Choice c = Choose(FromFen("8/4P3/8/8/8/8/k7/4K3 w - - 0 1"), 1, 3);
  EXPECT_EQ(c.move, "e7e8q");
  ASSERT_FALSE(c.lines.empty());
  EXPECT_EQ(c.lines.back().move, "e7e8q");
}

TEST_F(Search, EveryIterationPrintsALineAndLogsItsTiming) {
  Game game = StartGame();
  Choice c = Choose(game, 1, 3);
  ASSERT_EQ(c.lines.size(), 3u) << c.out;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(c.lines[i].depth, i + 1);
    EXPECT_EQ(c.lines[i].n, 20);
  }
  EXPECT_GE(c.result, 1);
  EXPECT_EQ(c.result, c.lines.back().ms + 1);
  // One timing record per iteration; the share of 7200 s over 40 moves.
  static const std::regex record(
      R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d time available: 180\.000000; time elapsed: \d+\.\d{6})");
  std::vector<std::string> records = Lines(c.log);
  ASSERT_EQ(records.size(), 3u) << c.log;
  for (const std::string& r : records) EXPECT_TRUE(std::regex_match(r, record)) << r;

  // Without verbose the same search prints nothing but still logs.
  Choice quiet = Choose(game, 0, 3);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(Lines(quiet.log).size(), 3u);
  EXPECT_EQ(quiet.move, c.move);
}

TEST_F(Search, TimeAvailableIsTheShareOfTheBudget) {
  struct Case {
    SearchLimits limits;
    const char* share;
  };
  const Case cases[] = {
      {OnTheClock(300000, 0, 40), "7.500000"},    // 40 moves in 5 minutes
      {OnTheClock(7200000, 0, 0), "180.000000"},  // sudden death: a fortieth of the clock
      {OnTheClock(60000, 0, 1), "60.000000"},    {OnTheClock(60000, 2000, 0), "3.500000"},
      {OnTheClock(1000, 0, 0), "0.025000"},
  };
  for (const Case& c : cases) {
    plan = PlanMove(&c.limits);
    Choice choice = Choose(StartGame(), 0, 1);
    EXPECT_EQ(CountOf(choice.log, std::string("time available: ") + c.share + "; time elapsed: "),
              1)
        << choice.log;
  }
}

// ---------------------------------------------------------------- the clock

TEST_F(Search, HardLimitAbandonsTheRunningIterationAndKeepsThePreviousBest) {
  readClock = LookClock;
  struct Case {
    const char* name;
    const char* fen;
    int siq, depths;
  };
  // The best move changes in the last iteration, so the move played shows
  // which iteration it came from. With captures the limit falls in the
  // capture search.
  const char* italian = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5";
  const Case cases[] = {{"middlegame", italian, 0, 4}, {"middlegame, captures", italian, -2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SIQ = captureDepth = c.siq;  // SIQ for the direct search below
    Game game = FromFen(c.fen);
    plan = kFarLimit;
    Choice full = Choose(game, 1, c.depths);
    ASSERT_EQ((int)full.lines.size(), c.depths) << full.out;
    const Thinking& previous = full.lines[c.depths - 2];
    ASSERT_NE(previous.move, full.move);
    ASSERT_GT(full.lines.back().ms - previous.ms, 3);  // the search looks at the clock

    // The limit halfway through the last iteration.
    plan.hardMs = (previous.ms + full.lines.back().ms) / 2;
    Choice cut = Choose(game, 1, c.depths);
    ASSERT_EQ((int)cut.lines.size(), c.depths - 1) << cut.out;
    for (int i = 0; i < c.depths - 1; i++) {
      EXPECT_EQ(cut.lines[i].depth, full.lines[i].depth);
      EXPECT_EQ(cut.lines[i].score, full.lines[i].score);
      EXPECT_EQ(cut.lines[i].ms, full.lines[i].ms);
      EXPECT_EQ(cut.lines[i].move, full.lines[i].move);
    }
    EXPECT_EQ(cut.move, previous.move);
    EXPECT_EQ(cut.summary.depth, c.depths - 1);
    EXPECT_EQ(cut.summary.score, previous.score);
    EXPECT_EQ(CountOf(cut.log, "time available: "), c.depths - 1);
    // The time of the abandoned part counts, and the search ends at the
    // first look at the clock past the limit (one look more times the move).
    EXPECT_GE(cut.result - 1, plan.hardMs);
    EXPECT_LE(cut.result - 1, plan.hardMs + 1);
    // Once the move is chosen the limit stops nothing: a direct search runs to its end.
    EXPECT_EQ(AlphaBeta(&game, c.depths - 1, -MATE_SCORE, MATE_SCORE), previous.score);

    // A limit the search never meets changes nothing, nodes included.
    plan.hardMs = full.lines.back().ms + 1;
    Choice same = Choose(game, 1, c.depths);
    EXPECT_EQ(same.nodes, full.nodes);
    EXPECT_EQ(same.out, full.out);
    EXPECT_EQ(same.move, full.move);
    EXPECT_EQ(same.result, full.result);
  }
}

// A middlegame with seven plies of captures: its first iteration alone plays
// tens of thousands of nodes.
const char* kLongFirstIteration =
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5";
const int kLongFirstIterationSIQ = -7;

// The first iteration is cut like any other: a search that cannot finish it
// within the limit plays the best root move searched so far, or the first
// move of the generator when the limit comes before any.
TEST_F(Search, FirstIterationIsCutAtTheHardLimit) {
  readClock = LookClock;
  captureDepth = kLongFirstIterationSIQ;
  Game game = FromFen(kLongFirstIteration);
  plan = kFarLimit;
  Choice one = Choose(game, 1, 1);
  ASSERT_EQ(one.lines.size(), 1u);
  ASSERT_GT(one.lines[0].ms, 20);
  std::vector<std::string> legal = GeneratedMoves(game);
  ASSERT_NE(one.move, legal[0]);  // so that the first move shows an empty search
  struct Case {
    const char* name;
    int64_t hardMs;
  };
  const Case cases[] = {{"at once", 0}, {"halfway", one.lines[0].ms / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plan = {HUGE_VAL, c.hardMs, 0};
    Choice cut = Choose(game, 1, 5);
    EXPECT_EQ(cut.out, "");  // no iteration completed
    EXPECT_EQ(cut.log, "");
    // The search stops at its first look at the clock past the limit (the
    // very first look comes one millisecond in).
    EXPECT_GE(cut.result - 1, c.hardMs);
    EXPECT_LE(cut.result - 1, std::max<int64_t>(c.hardMs, 1) + 1);
    EXPECT_EQ(cut.summary.depth, 0);
    EXPECT_NE(std::find(legal.begin(), legal.end(), cut.move), legal.end()) << cut.move;
    if (c.hardMs == 0) {
      EXPECT_EQ(cut.move, legal[0]);
    }
  }
}

int pollCalls = 0;

TEST_F(Search, PollStopsTheSearchLikeTheHardLimit) {
  Game game = StartGame();
  plan = kNoLimit;
  readClock = [] { return (int64_t)0; };  // the thinking lines' times compare equal
  Choice full = Choose(game, 1, 3);
  ASSERT_EQ(full.lines.size(), 3u);
  // Asked from the first node on.
  poll = [](RunningSearch*) {
    pollCalls++;
    return 0;
  };
  pollCalls = 0;
  EXPECT_EQ(Choose(game, 1, 1).lines.size(), 1u);
  EXPECT_GE(pollCalls, 1);
  Choice asked = Choose(game, 1, 3);
  EXPECT_EQ(asked.move, full.move);
  EXPECT_EQ(asked.out, full.out);
  // A poll that says stop at once: no iteration, the generator's first move.
  poll = [](RunningSearch*) { return 1; };
  Choice stopped = Choose(game, 1, 3);
  EXPECT_EQ(stopped.out, "");
  EXPECT_EQ(stopped.move, GeneratedMoves(game)[0]);
}

TEST_F(Search, DepthLimitOfTheBudget) {
  Game game = StartGame();
  plan.maxDepth = 2;
  EXPECT_EQ(Choose(game, 1, 4).lines.size(), 2u);
  EXPECT_EQ(Choose(game, 1, 1).lines.size(), 1u);  // the caller's own limit still holds
}

// ---------------------------------------------------------------- pinned results

// Fixed searches whose every iteration must come out the same after any
// change meant only to make the engine faster. Each depth-1 score is the
// evaluation after the best single move (or, with the capture search, after
// the best capture sequence); the later ones were checked for chess sense:
// the start position's horizon grabs, the knight fork winning the rook on a8
// (+3 when Black's king gives up its rights, +1 when only the long right
// goes with the rook), and the rook ending's king walk to the centre.
// Among equal scores the move kept is the first in the order left by the
// previous iteration, so the moves also pin the root order.
TEST_F(Search, PinnedResults) {
  struct Line {
    int depth, score;
    const char* move;
  };
  struct Case {
    const char* name;
    const char* fen;  // nullptr: the start position as "new" sets it up
    int siq, n;
    std::vector<Line> lines;
  };
  const char* italian = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5";
  const char* fork = "r3k2r/ppp2ppp/8/3N4/8/8/PPP2PPP/4K2R w Kkq - 0 1";
  const char* ending = "8/8/4k3/8/2R5/4K3/4P3/8 w - - 0 1";
  // clang-format off
  const Case cases[] = {
      // Nb1-c3: 31 off the edge and a ring square.
      {"start", nullptr, 0, 20,
       {{1, 2, "b1c3"}, {2, 0, "b1c3"}, {3, 2, "b1c3"}, {4, 0, "b1c3"}}},
      {"start, captures", nullptr, -2, 20,
       {{1, 2, "b1c3"}, {2, 0, "b1c3"}, {3, 12, "e2e3"}}},
      // Nxe5 from -1: +10 and +2 for Black's pawn, +1 for the knight's better square.
      {"middlegame", italian, 0, 38,
       {{1, 12, "f3e5"}, {2, -12, "b1c3"}, {3, 12, "b1c3"}, {4, -12, "c1g5"}}},
      {"middlegame, captures", italian, -2, 38,
       {{1, 17, "c1g5"}, {2, -12, "c1g5"}, {3, 22, "f3g5"}}},
      // Nxc7+ from -17: +11 for the pawn, -2 for leaving d5. With captures
      // Black's best answer is the pass, and Nxa8 follows: +50 - 1 + 1.
      {"fork", fork, 0, 27,
       {{1, -8, "d5c7"}, {2, -5, "d5c7"}, {3, 44, "d5c7"}, {4, 14, "d5c7"}, {5, 15, "d5c7"}}},
      {"fork, captures", fork, -2, 27,
       {{1, 42, "d5c7"}, {2, 14, "d5c7"}, {3, 14, "d5c7"}, {4, 13, "d5c7"}}},
      // Rc4-d4 from 61: the rook moves from a ring square to the centre.
      {"rook ending", ending, 0, 21,
       {{1, 62, "c4d4"}, {2, 62, "e3e4"}, {3, 64, "e3d4"}, {4, 64, "e3d4"}, {5, 64, "e3d4"}}},
      {"rook ending, captures", ending, -2, 21,
       {{1, 62, "c4d4"}, {2, 62, "e3e4"}, {3, 64, "e3d4"}, {4, 64, "e3d4"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    captureDepth = c.siq;
    Game game = c.fen ? FromFen(c.fen) : StartGame();
    Choice got = Choose(game, 1, (int)c.lines.size());
    ASSERT_EQ(got.lines.size(), c.lines.size()) << c.name << "\n" << got.out;
    for (size_t i = 0; i < c.lines.size(); i++) {
      EXPECT_EQ(got.lines[i].depth, c.lines[i].depth) << c.name;
      EXPECT_EQ(got.lines[i].score, c.lines[i].score) << c.name << " depth " << i + 1;
      EXPECT_EQ(got.lines[i].move, c.lines[i].move) << c.name << " depth " << i + 1;
      EXPECT_EQ(got.lines[i].n, c.n) << c.name;
    }
    EXPECT_EQ(got.move, c.lines.back().move) << c.name;
  }
  // Checks of the depth-1 figures against the evaluation itself.
  Game start = StartGame();
  Play(&start, "b1c3");
  EXPECT_EQ(EvaluateM(&start), -2);
  Game italianGame = FromFen(italian);
  EXPECT_EQ(EvaluateM(&italianGame), -1);
  Game forkGame = FromFen(fork);
  EXPECT_EQ(EvaluateM(&forkGame), -17);
  Game endingGame = FromFen(ending);
  EXPECT_EQ(EvaluateM(&endingGame), 61);
}

}  // namespace
