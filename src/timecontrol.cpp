// timecontrol - the time budget of a move, the engine's remaining clock under
// a time control, and the hard limit that the search asks about while it runs.
#include <chrono>
#include <cmath>

#include "game.h"

static int64_t SteadyClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ClockReader readClock = SteadyClockMs;

static int64_t Min(int64_t a, int64_t b) {
  return a < b ? a : b;
}

static int64_t Max(int64_t a, int64_t b) {
  return a > b ? a : b;
}

// Every clock figure stays within MAX_CLOCK_MS either way, so that sums of a
// few of them can never overflow.
static int64_t ClampClock(int64_t ms) {
  return Max(-MAX_CLOCK_MS, Min(ms, MAX_CLOCK_MS));
}

// ---------------------------------------------------------------- the budget

// The budget of one move.
//
// The share is the clock left spread over the moves still to play, plus the
// increment that comes back after the move:
//
//   share = remaining / movesToGo + increment
//
// where movesToGo is SUDDEN_DEATH_MOVES when the rest of the game is one
// control. At the start of a conventional control this is its base time over
// its moves. In sudden death the first move gets a fortieth of the clock and
// every later share a fortieth of what is left: the clock is spent evenly
// over a long game, in a geometric series that never reaches zero, and the
// increment is spent as it comes. The deepening stops after the first
// iteration that ends later than a fifth of the share, which on average
// spends well under the share.
//
// The hard limit ends a search that runs away: HARD_LIMIT_SHARES shares, but
// never more than a quarter of what is left once MOVE_OVERHEAD_MS is kept back
// for the time the front end counts around the search. After a move that ran
// into the limit at least three quarters of the clock remain, plus the
// increment.
//
// Every iteration, the first included, is cut at the hard limit, so that no
// move takes longer however slow a deep capture search ("sply") makes it. A
// clock at or below the overhead gives a hard limit of 0: the move is played
// at once.
MoveBudget PlanMove(const SearchLimits* limits) {
  MoveBudget plan = {};
  plan.shareSeconds = HUGE_VAL;
  plan.hardMs = -1;
  plan.maxDepth = limits->depth > 0 ? limits->depth : 0;
  if (limits->infinite) return plan;
  if (limits->moveTimeMs > 0) {
    // A fixed time: the deepening goes on until the hard limit ends it.
    return PlanWithin(plan, Max(0, Min(limits->moveTimeMs, MAX_CLOCK_MS) - MOVE_OVERHEAD_MS));
  }
  int64_t remaining = Max(0, ClampClock(limits->remainingMs));
  int64_t increment = Max(0, ClampClock(limits->incrementMs));
  int moves = limits->movesToGo > 0 ? limits->movesToGo : SUDDEN_DEATH_MOVES;
  double shareMs = (double)remaining / moves + (double)increment;
  plan.shareSeconds = shareMs / 1000.0;
  int64_t usable = Max(0, remaining - MOVE_OVERHEAD_MS);
  plan.hardMs = Min((int64_t)(HARD_LIMIT_SHARES * shareMs), usable / 4);
  return plan;
}

// A hard limit of its own: the share that lets the deepening run up to it.
MoveBudget PlanWithin(MoveBudget plan, int64_t hardMs) {
  if (plan.hardMs >= 0 && plan.hardMs <= hardMs) return plan;
  plan.hardMs = hardMs;
  plan.shareSeconds = hardMs * SOFT_STOP_PARTS / 1000.0;
  return plan;
}

MoveBudget DefaultPlan() {
  SearchLimits limits = {DEFAULT_CONTROL.baseMs,
                         DEFAULT_CONTROL.incrementMs,
                         DEFAULT_CONTROL.movesPerControl,
                         0,
                         0,
                         0};
  return PlanMove(&limits);
}


// ---------------------------------------------------------------- the engine's clock

void StartClock(EngineClock* clock, TimeControl control) {
  clock->control = control;
  clock->remainingMs = ClampClock(control.baseMs);
  clock->movesInControl = 0;
}

void ReportClock(EngineClock* clock, int64_t remainingMs) {
  clock->remainingMs = ClampClock(remainingMs);
}

void ChargeClock(EngineClock* clock, int64_t spentMs) {
  const TimeControl& control = clock->control;
  int64_t left = clock->remainingMs - Max(0, ClampClock(spentMs));
  clock->remainingMs = ClampClock(left + ClampClock(control.incrementMs));
  if (control.movesPerControl > 0 && ++clock->movesInControl >= control.movesPerControl) {
    clock->movesInControl = 0;
    clock->remainingMs = ClampClock(clock->remainingMs + ClampClock(control.baseMs));
  }
}

SearchLimits ClockLimits(const EngineClock* clock) {
  int perControl = clock->control.movesPerControl;
  int movesToGo = perControl > 0 ? perControl - clock->movesInControl : 0;
  return {clock->remainingMs, clock->control.incrementMs, movesToGo, 0, 0, 0};
}

int64_t ClockSeconds(const EngineClock* clock) {
  int64_t halfUp = clock->remainingMs + 500;
  return halfUp >= 0 ? halfUp / 1000 : -((999 - halfUp) / 1000);
}

// ---------------------------------------------------------------- the running search

void StartSearchClock(SearchClock* clock, const MoveBudget& plan) {
  clock->plan = plan;
  clock->startMs = readClock();
}

void ReplanSearch(SearchClock* clock, const MoveBudget& plan) {
  StartSearchClock(clock, plan);
}

int64_t SearchClockMs(const SearchClock* clock) {
  return readClock() - clock->startMs;
}

int DepthCap(const MoveBudget& plan, int maxDepth) {
  if (maxDepth > MAX_SEARCH_DEPTH) maxDepth = MAX_SEARCH_DEPTH;
  if (plan.maxDepth > 0 && plan.maxDepth < maxDepth) maxDepth = plan.maxDepth;
  return maxDepth;
}

int IterationEndsSearch(const SearchClock* clock, int depth, int score, int64_t elapsedMs,
                        int maxDepth) {
  const MoveBudget& plan = clock->plan;
  return score == MATE_SCORE || elapsedMs / 1000.0 > plan.shareSeconds / SOFT_STOP_PARTS ||
         depth >= DepthCap(plan, maxDepth);
}

int SearchMustStop(const SearchListener& listener, RunningSearch* running) {
  const MoveBudget& plan = running->clock->plan;
  if (plan.maxNodes > 0 && running->nodes > plan.maxNodes) return 1;
  if (listener.poll != nullptr && listener.poll(running) != 0) return 1;
  // A ponder hit in the poll may have given a new plan.
  const MoveBudget& now = running->clock->plan;
  return now.hardMs >= 0 && SearchClockMs(running->clock) >= now.hardMs;
}
