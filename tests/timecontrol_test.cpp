// The clock unit: the budget of a move, the engine's clock under a time
// control, and when a running search is told to stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "helpers.h"
#include "search.h"

namespace {

using namespace velmo_test;

SearchLimits OnTheClock(int64_t remainingMs, int64_t incrementMs, int movesToGo) {
  return {remainingMs, incrementMs, movesToGo, 0, 0, 0};
}

// ---------------------------------------------------------------- the budget

TEST(Budget, SharesAndLimits) {
  struct Case {
    const char* name;
    SearchLimits limits;
    double share;  // seconds
    int64_t hardMs;
  };
  const Case cases[] = {
      // The start of a conventional control: its base over its moves, as
      // the deepening rule always had it; the hard limit three shares.
      {"40 moves in 5 minutes", OnTheClock(300000, 0, 40), 7.5, 22500},
      {"the default control", OnTheClock(7200000, 0, 40), 180.0, 540000},
      // Later in the control the clock left is spread over the moves left.
      {"10 moves left with 100 s", OnTheClock(100000, 0, 10), 10.0, 24987},
      // The last move of a control may not take more than a quarter.
      {"one move left", OnTheClock(60000, 0, 1), 60.0, 14987},
      {"conventional with increment", OnTheClock(60000, 2000, 30), 4.0, 12000},
      // Sudden death: the first move gets a fortieth, as a game of 40
      // moves would; later ones a fortieth of what is left.
      {"5 minutes sudden death", OnTheClock(300000, 0, 0), 7.5, 22500},
      {"20 s left", OnTheClock(20000, 0, 0), 0.5, 1500},
      {"30 s plus 1 s", OnTheClock(30000, 1000, 0), 1.75, 5250},
      // A small clock with a large increment: the quarter holds.
      {"1 s plus 2 s", OnTheClock(1000, 2000, 0), 2.025, 237},
      // Nothing left to spend: a move at once.
      {"empty clock", OnTheClock(0, 0, 0), 0.0, 0},
      {"overdrawn clock", OnTheClock(-5000, 0, 40), 0.0, 0},
      {"below the overhead", OnTheClock(40, 0, 0), 0.001, 0},
      // A fixed time per move: the deepening runs into the hard limit.
      {"move time", {0, 0, 0, 1000, 0, 0}, 4.75, 950},
      {"short move time", {0, 0, 0, 30, 0, 0}, 0.0, 0},
  };
  for (const Case& c : cases) {
    MoveBudget plan = PlanMove(&c.limits);
    EXPECT_DOUBLE_EQ(plan.shareSeconds, c.share) << c.name;
    EXPECT_EQ(plan.hardMs, c.hardMs) << c.name;
    EXPECT_EQ(plan.maxDepth, 0) << c.name;
  }
  // Thinking without a time limit; a depth limit passes through.
  SearchLimits infinite = {1000, 0, 0, 0, 7, 1};
  MoveBudget plan = PlanMove(&infinite);
  EXPECT_TRUE(std::isinf(plan.shareSeconds));
  EXPECT_EQ(plan.hardMs, -1);
  EXPECT_EQ(plan.maxDepth, 7);
}

TEST(Budget, AMoveThatRunsIntoItsLimitLeavesThreeQuartersOfTheClock) {
  for (int64_t remaining : {int64_t{0}, int64_t{30}, int64_t{50}, int64_t{51}, int64_t{999},
                            int64_t{20000}, int64_t{7200000}, MAX_CLOCK_MS}) {
    for (int64_t increment : {int64_t{0}, int64_t{1000}, int64_t{60000}}) {
      for (int moves : {0, 1, 2, 40, 1000}) {
        SearchLimits limits = OnTheClock(remaining, increment, moves);
        MoveBudget plan = PlanMove(&limits);
        SCOPED_TRACE(std::to_string(remaining) + " ms, +" + std::to_string(increment) + ", " +
                     std::to_string(moves) + " moves");
        int64_t usable = remaining > MOVE_OVERHEAD_MS ? remaining - MOVE_OVERHEAD_MS : 0;
        EXPECT_GE(plan.hardMs, 0);
        EXPECT_LE(plan.hardMs, usable / 4);
        EXPECT_LE(plan.hardMs, HARD_LIMIT_SHARES * plan.shareSeconds * 1000 + 1);
        if (remaining > 0 || increment > 0) {
          EXPECT_GT(plan.shareSeconds, 0.0);
        }
      }
    }
  }
}

// Plays a game on an engine clock: every move spends its whole share, and
// the front end counts overheadMs more than the search saw. Returns the
// smallest clock seen after a move.
int64_t SmallestClockOverAGame(TimeControl control, int moves, int64_t overheadMs) {
  EngineClock clock;
  StartClock(&clock, control);
  int64_t smallest = MAX_CLOCK_MS;
  for (int i = 0; i < moves; i++) {
    SearchLimits limits = ClockLimits(&clock);
    MoveBudget plan = PlanMove(&limits);
    int64_t spent = std::min((int64_t)(plan.shareSeconds * 1000), plan.hardMs);
    ChargeClock(&clock, spent + overheadMs);
    smallest = std::min(smallest, clock.remainingMs);
  }
  return smallest;
}

TEST(Budget, SuddenDeathSharesNeverExhaustTheClock) {
  struct Case {
    const char* name;
    TimeControl control;
    int64_t atLeastMs;  // the clock never falls below this in 150 moves
  };
  const Case cases[] = {
      {"20 s", {0, 20000, 0}, 100},
      {"1 minute", {0, 60000, 0}, 1000},
      {"5 minutes", {0, 300000, 0}, 5000},
      // With an increment the clock settles where a quarter of it is the increment.
      {"30 s plus 1 s", {0, 30000, 1000}, 4000},
      {"3 minutes plus 2 s", {0, 180000, 2000}, 8000},
      {"nothing but 5 s a move", {0, 0, 5000}, 4900},
  };
  for (const Case& c : cases) {
    EXPECT_GE(SmallestClockOverAGame(c.control, 150, 5), c.atLeastMs) << c.name;
  }
  // The clock is spent: at 20 s a game of 150 moves leaves little.
  EXPECT_LT(SmallestClockOverAGame({0, 20000, 0}, 150, 5), 1000);
}

// ---------------------------------------------------------------- the engine's clock

TEST(Clock, ChargesMillisecondsAndRefillsEveryControl) {
  struct Case {
    const char* name;
    TimeControl control;
    std::vector<int64_t> spent;
    std::vector<int64_t> left;        // after each move
    std::vector<int> movesToGoAfter;  // what the next move is told
  };
  const Case cases[] = {
      // 2 moves in 60 s: the base comes back after every second move.
      {"2 moves in 60 s",
       {2, 60000, 0},
       {1499, 501, 250, 750, 0},
       {58501, 118000, 117750, 177000, 177000},
       {1, 2, 1, 2, 1}},
      {"1 move in 30 s", {1, 30000, 0}, {10, 10, 10}, {59990, 89980, 119970}, {1, 1, 1}},
      {"sudden death", {0, 60000, 0}, {1500, 2500}, {58500, 56000}, {0, 0}},
      {"increment", {0, 60000, 2000}, {1500, 2500}, {60500, 60000}, {0, 0}},
      {"both", {2, 10000, 1000}, {3000, 3000}, {8000, 16000}, {1, 2}},
  };
  for (const Case& c : cases) {
    EngineClock clock;
    StartClock(&clock, c.control);
    EXPECT_EQ(clock.remainingMs, c.control.baseMs) << c.name;
    EXPECT_EQ(ClockLimits(&clock).movesToGo, c.control.movesPerControl) << c.name;
    for (size_t i = 0; i < c.spent.size(); i++) {
      ChargeClock(&clock, c.spent[i]);
      SearchLimits limits = ClockLimits(&clock);
      EXPECT_EQ(limits.remainingMs, c.left[i]) << c.name << " move " << i + 1;
      EXPECT_EQ(limits.movesToGo, c.movesToGoAfter[i]) << c.name << " move " << i + 1;
      EXPECT_EQ(limits.incrementMs, c.control.incrementMs) << c.name;
    }
  }
}

TEST(Clock, TheFrontEndsFigureReplacesTheOwnClock) {
  EngineClock clock;
  StartClock(&clock, {40, 300000, 0});
  ChargeClock(&clock, 12345);
  ReportClock(&clock, 100000);  // the front end counted more
  EXPECT_EQ(ClockLimits(&clock).remainingMs, 100000);
  EXPECT_EQ(ClockLimits(&clock).movesToGo, 39);  // the control's count goes on
  ChargeClock(&clock, 2500);
  EXPECT_EQ(clock.remainingMs, 97500);
  // A new start forgets it: a full clock and a new control.
  StartClock(&clock, clock.control);
  EXPECT_EQ(clock.remainingMs, 300000);
  EXPECT_EQ(ClockLimits(&clock).movesToGo, 40);
}

TEST(Clock, NoFigureOverflows) {
  // The sanitizer build turns any signed overflow here into a failure.
  const int64_t huge = INT64_MAX;
  EngineClock clock;
  StartClock(&clock, {1, huge, huge});
  EXPECT_EQ(clock.remainingMs, MAX_CLOCK_MS);
  for (int i = 0; i < 3; i++) ChargeClock(&clock, 0);
  EXPECT_EQ(clock.remainingMs, MAX_CLOCK_MS);
  ChargeClock(&clock, huge);
  EXPECT_LE(clock.remainingMs, MAX_CLOCK_MS);
  ChargeClock(&clock, -huge);  // a negative charge gives nothing back
  EXPECT_LE(clock.remainingMs, MAX_CLOCK_MS);
  ReportClock(&clock, INT64_MIN);
  EXPECT_EQ(clock.remainingMs, -MAX_CLOCK_MS);
  EXPECT_EQ(ClockSeconds(&clock), -MAX_CLOCK_MS / 1000);
  ChargeClock(&clock, huge);
  EXPECT_GE(clock.remainingMs, -MAX_CLOCK_MS);
  for (SearchLimits limits :
       {SearchLimits{huge, huge, 1, 0, 0, 0}, SearchLimits{INT64_MIN, INT64_MIN, 0, 0, 0, 0},
        SearchLimits{0, 0, 0, huge, 0, 0}}) {
    MoveBudget plan = PlanMove(&limits);
    EXPECT_GE(plan.hardMs, 0);
    EXPECT_GE(plan.shareSeconds, 0.0);
  }
}

TEST(Clock, WholeSecondsAreRounded) {
  struct Case {
    int64_t ms, seconds;
  };
  for (Case c :
       {Case{0, 0}, Case{499, 0}, Case{500, 1}, Case{1499, 1}, Case{59999, 60}, Case{7200000, 7200},
        Case{-499, 0}, Case{-501, -1}, Case{-1500, -1}, Case{-1501, -2}}) {
    EngineClock clock;
    StartClock(&clock, {0, 0, 0});
    ReportClock(&clock, c.ms);
    EXPECT_EQ(ClockSeconds(&clock), c.seconds) << c.ms;
  }
}

// ---------------------------------------------------------------- stopping a search

int64_t fakeNow = 0;
int pollCalls = 0;
int pollAnswer = 0;

int CountedPoll(RunningSearch*) {
  pollCalls++;
  return pollAnswer;
}

// A search's clock under plan, started now on the fake clock, and the
// question its search asks at each look at the clock.
class Stopping : public testing::Test {
 protected:
  void SetUp() override {
    readClock = [] { return fakeNow; };
    fakeNow = 1000;
    pollCalls = pollAnswer = 0;
  }
  void TearDown() override { readClock = savedClock_; }

  void Start(const MoveBudget& plan) {
    StartSearchClock(&clock_, plan);
    running_ = {&clock_, &summary_, 0};
  }
  bool MustStop(const SearchListener& listener = {CountedPoll, nullptr}) {
    return SearchMustStop(listener, &running_) != 0;
  }

  SearchClock clock_;
  SearchSummary summary_ = {};
  RunningSearch running_;

 private:
  ClockReader savedClock_ = readClock;
};

// The hard limit and the front end count from the start of the search.
TEST_F(Stopping, TheHardLimitAndThePollFromTheStart) {
  Start({1.0, 200, 0});
  fakeNow += 199;
  EXPECT_EQ(SearchClockMs(&clock_), 199);
  EXPECT_FALSE(MustStop());
  EXPECT_EQ(pollCalls, 1);
  fakeNow += 1;
  EXPECT_TRUE(MustStop());
  fakeNow -= 200;
  pollAnswer = 1;
  EXPECT_TRUE(MustStop());     // the front end alone
  EXPECT_FALSE(MustStop({}));  // a search nobody listens to: the clock alone

  Start({0.0, 0, 0});  // an empty clock stops at the first look
  pollAnswer = 0;
  EXPECT_TRUE(MustStop());
}

// Outside a search a caller asked for nothing stops it: a record that is not
// live (a side search, a helper's) never asks its clock or its poll.
TEST_F(Stopping, ASearchNoCallerAskedForNeverStops) {
  Game game = velmo_test::StartGame();
  auto side = std::make_unique<SearchState>();
  OpenSearch(side.get(), {0}, {0.0, 0, 0}, {CountedPoll, nullptr}, 0);
  pollAnswer = 1;
  fakeNow += 1000000;
  int value = AlphaBeta(side.get(), &game, 3, -MATE_SCORE, MATE_SCORE);
  EXPECT_EQ(side->aborted, 0);
  EXPECT_EQ(pollCalls, 0);
  EXPECT_GT(side->nodes, 400);
  SIQ = 0;
  EXPECT_EQ(value, AlphaBeta(&game, 3, -MATE_SCORE, MATE_SCORE));
}

TEST_F(Stopping, WithoutLimitsOnlyThePollStops) {
  SearchLimits infinite = {0, 0, 0, 0, 0, 1};
  Start(PlanMove(&infinite));
  fakeNow += MAX_CLOCK_MS;
  EXPECT_FALSE(MustStop());
  pollAnswer = 1;
  EXPECT_TRUE(MustStop());
}

TEST_F(Stopping, TheNodeLimitStopsBeforeThePollIsAsked) {
  MoveBudget plan = {HUGE_VAL, -1, 0};
  plan.maxNodes = 5000;
  Start(plan);
  running_.nodes = 5000;
  EXPECT_FALSE(MustStop());
  EXPECT_EQ(pollCalls, 1);
  running_.nodes = 5001;
  EXPECT_TRUE(MustStop());
  EXPECT_EQ(pollCalls, 1);
}

// A ponder hit in the poll: the search is timed from the hit under the
// plan it gives, and the limit that plan sets is the one that counts.
MoveBudget hitPlan;
int PonderHitPoll(RunningSearch* running) {
  ReplanSearch(running->clock, hitPlan);
  return 0;
}

TEST_F(Stopping, APonderHitInThePollTimesTheSearchFromTheHit) {
  SearchLimits infinite = {0, 0, 0, 0, 0, 1};
  Start(PlanMove(&infinite));
  fakeNow += 100000;  // pondering for 100 s
  hitPlan = {1.0, 200, 0};
  EXPECT_FALSE(MustStop({PonderHitPoll, nullptr}));
  EXPECT_EQ(clock_.plan.hardMs, 200);
  EXPECT_EQ(SearchClockMs(&clock_), 0);
  fakeNow += 200;
  EXPECT_TRUE(MustStop({}));
  // A hit whose plan has no time left stops at once.
  Start(PlanMove(&infinite));
  hitPlan = {0.0, 0, 0};
  EXPECT_TRUE(MustStop({PonderHitPoll, nullptr}));
}

// After each completed iteration: a mate, the depth cap (the caller's or the
// plan's, whichever is lower) or an iteration ending past a fifth of the
// share ends the deepening.
TEST_F(Stopping, IterationsEndTheSearchOnAMateTheDepthCapOrAFifthOfTheShare) {
  struct Case {
    const char* name;
    MoveBudget plan;
    int depth, score;
    int64_t elapsedMs;
    int maxDepth;
    bool ends;
  };
  const Case cases[] = {
      {"nothing yet", {10.0, -1, 0}, 3, 50, 1999, 20, false},
      {"past a fifth of the share", {10.0, -1, 0}, 3, 50, 2001, 20, true},
      {"a mate found", {10.0, -1, 0}, 3, MATE_SCORE, 0, 20, true},
      {"the caller's depth", {10.0, -1, 0}, 20, 50, 0, 20, true},
      {"the plan's depth", {10.0, -1, 4}, 4, 50, 0, 20, true},
      {"the lower of the two", {10.0, -1, 9}, 4, 50, 0, 4, true},
      {"never past the deepest search", {HUGE_VAL, -1, 0}, MAX_SEARCH_DEPTH, 50, 0, 1000, true},
      {"an endless plan", {HUGE_VAL, -1, 0}, MAX_SEARCH_DEPTH - 1, 50, MAX_CLOCK_MS, 1000, false},
  };
  for (const Case& c : cases) {
    Start(c.plan);
    EXPECT_EQ(IterationEndsSearch(&clock_, c.depth, c.score, c.elapsedMs, c.maxDepth) != 0, c.ends)
        << c.name;
  }
}

}  // namespace
