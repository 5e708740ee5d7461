// parallel - the threads that share the front end's search: young brothers
// wait, then idle threads take later moves of the node, each under the bound
// the node has at that moment, and the results are folded in move order. A
// move whose bound turns out different from the one the sequential loop
// would give it is searched again, so every score and line is exactly the
// one-thread result; only the node count and the time differ.
#include "parallel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "copymake.h"
#include "line.h"
#include "movestream.h"
#include "searchstate.h"
#include "testonly.h"
#include "threadlimit.h"

namespace {

// Moves of a split point handed out beyond the first one not yet folded in;
// it bounds the lines kept for moves waiting to be folded.
constexpr int SPLIT_AHEAD = 64;
// Nodes with fewer plies left than this keep their moves: the work would
// not pay for the split. The capture search's plies do not count, since in
// sparse positions they add few nodes.
constexpr int SPLIT_MIN_DEPTH = 3;
// Nor does a node split whose moves so far took fewer nodes each than this:
// in sparse positions a node with plies to spare may still hold too little
// work to pay for the locking and the hand-over, while a wide position's
// node of the same depth holds plenty.
constexpr long long SPLIT_MIN_NODES_PER_MOVE = 1000;
// A thread owns at most one split point per ply of its line.
constexpr int MAX_SPLITS = MAX_SEARCH_DEPTH + 1;
// Places for the early start of the next iteration's first move: when the
// best changes, the new best's start takes another while the threads inside
// the old one leave.
constexpr int EARLY_SLOTS = 2;
// An early start is lost when the root's best changes after it began, and
// while many of the root's moves are left, sharing them ends the iteration
// sooner with nothing at risk: idle threads take the early start only once
// at most this many of the running root's moves are left to hand out.
constexpr int EARLY_START_OPEN_MOVES = 8;

enum MoveState : int8_t { OPEN, TAKEN, DONE };

// What a node is expected to do, from its place in the tree: a PV node
// raises its bound, a cut node ends on a move that beats beta, an all node
// searches every move under the bound it was given. The first move of a PV
// node is a PV node, the first of a cut node an all node, any other a cut node.
enum NodeKind : int8_t { PV_NODE, CUT_NODE, ALL_NODE };

NodeKind ChildKind(int kind, int index) {
  if (index > 0 || kind == ALL_NODE) return CUT_NODE;
  return kind == PV_NODE ? PV_NODE : ALL_NODE;
}

// How far beyond the fold a split point hands out moves: moves of an all
// node are all needed under the same bound; the root's change its bound only
// now and then; at a PV or cut node a move that raises the bound or cuts
// turns every move handed out after it into wasted work.
constexpr int ALL_NODE_AHEAD = SPLIT_AHEAD;
constexpr int ROOT_AHEAD = 32;
constexpr int OTHER_AHEAD = 6;

using SteadyClock = std::chrono::steady_clock;

// Threads that each have a core of their own watch for a change a short
// while before they sleep, and spin a little for the lock before they block:
// a sleeping thread takes tens of microseconds to wake, longer than many of
// the moves handed out take to search. With more threads than cores a
// watching thread would hold up one that works, so they sleep at once.
constexpr auto WATCH_TIME = std::chrono::microseconds(100);
constexpr int LOCK_SPINS = 200;

// Tells the core that this thread spins (it lets the other thread of the
// core run meanwhile).
inline void PauseSpin() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

double MsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

struct SplitPoint {
  // Set by the owner before the split point opens, read-only while it is open.
  Game game;
  const Move* moves;
  int count;
  int depth;
  int childAlpha;  // the alpha each move is searched with: -beta, or -MATE_SCORE at the root
  int alphaFloor;  // the node's own alpha (none at the root)
  int beta;        // a best at or above it ends the node (the root never ends)
  int isRoot;
  int kind;  // what the node is expected to do
  int ply;  // plies below the root, for the line
  int keepsLines;
  int32_t rootPly;
  const Task* parentTask;  // what its owner was searching when it split
  int* rootScores;
  // At a root: the depth of the next iteration (0: none follows), and the
  // early start of its first move, offered for the best so far.
  int nextDepth;
  SplitPoint* early;
  int isEarlyStart;  // it is such an early start
  // Under the pool's lock.
  int folded;  // moves [0, folded) are folded in
  int best;
  int bestIndex;
  int finished;
  int workers;      // threads inside one of its moves
  int lineChanged;  // line below holds the node's line
  int lineLength;
  Move line[LINE_PLIES];
  long long foldedNodes;  // the one-thread count of the moves folded in
  MoveState state[MOVE_LIST_SIZE];
  int value[MOVE_LIST_SIZE];
  int bound[MOVE_LIST_SIZE];
  long long nodes[MOVE_LIST_SIZE];
  int8_t childLineLength[SPLIT_AHEAD];
  Move childLine[SPLIT_AHEAD][LINE_PLIES];
  // Read without the lock at clock checks: a move searched under a lower
  // bound, or after the last needed move, is wasted work.
  std::atomic<int> boundNow;
  std::atomic<int> lastNeeded;
};

namespace {

// Made with default initialisation: the search sets each field before it
// reads it, so the pages of split points and lines never used stay untouched
// (a pool of two took 4 ms to clear them).
struct Member {
  SearchState record;  // a helper's search record (the master has its own)
  LineTable table;     // a helper's lines
  SplitPoint splits[MAX_SPLITS];
  int8_t kind[MAX_SEARCH_DEPTH + 1];  // the kind of the node of each depth on its line (KindAt)
  int splitCount;
  // The master's: the next iteration's first move, started early as a root
  // of one move (see OfferEarlyFirstMove), and whether each is open.
  SplitPoint early[EARLY_SLOTS];
  Move earlyMove[EARLY_SLOTS];
  int earlyScore[EARLY_SLOTS];
  int earlyOpen[EARLY_SLOTS];
  std::atomic<long long> nodes;  // a helper's count, published at its clock checks
  double workingMs = 0;  // under the pool's lock
  double waitingMs = 0;  // the master's too
  int earlyTaken = 0;    // the master's: first moves taken over from an early start
  long long searchedNodes = 0;  // every node visited, and the one-thread count, summed over searches
  long long treeNodes = 0;
  std::thread thread;
};

struct Pool {
  std::mutex lock;
  std::condition_variable changed;  // a split point opened, a move was done, or a stop
  // How many were announced, under the lock; read without it by a thread
  // that watches for a change, or that let go of the lock and may have missed one.
  std::atomic<unsigned> changes;
  int sleepers;  // threads asleep on changed
  // Every thread has a core of its own, so waits watch before they sleep;
  // set by the front end's thread while no search runs.
  std::atomic<int> watches;
  Member* members[MAX_SEARCH_THREADS];  // [0] holds the master's split points
  int size;   // members that exist
  int limit;  // helpers at or above it leave
  int searching;
  SteadyClock::time_point searchStart;
  SplitPoint* open[MAX_SEARCH_THREADS * MAX_SPLITS + EARLY_SLOTS];  // and the early starts
  int openCount;
  std::atomic<int> stop;
  std::atomic<int> idle;  // helpers waiting for a move to take
  TeamSearch team;        // set by the search that takes the helpers, before it wakes them
  const SplitPoint* runningRoot;  // the root whose moves are shared now, or nullptr
  // Helpers whose thread has begun and not been asked to leave: the pool
  // grows only once every new one runs.
  std::atomic<int> helpersStarted;
};

// The searches never go deeper than MAX_SEARCH_DEPTH; a deeper request is cut to it.
int8_t& KindAt(Member* m, int depth) {
  return m->kind[depth < MAX_SEARCH_DEPTH ? depth : MAX_SEARCH_DEPTH];
}

// Never destroyed: helpers may still wait on it while the program exits.
Pool& pool = *new Pool();
int searchThreads = 1;
// Searches between JoinHelpers and ReleaseHelpers: the pool is resized only
// when none is, on the front end's thread.
int searchesOpen = 0;

// ---------------------------------------------------------------- split points

// Wakes the threads waiting for a change; called with the lock held.
void AnnounceChange() {
  pool.changes.fetch_add(1, std::memory_order_release);
  if (pool.sleepers > 0) pool.changed.notify_all();
}

// Takes the pool's lock, spinning for it a little first when threads watch.
void TakeLock(std::unique_lock<std::mutex>& hold) {
  if (pool.watches.load(std::memory_order_relaxed)) {
    for (int i = 0; i < LOCK_SPINS; i++) {
      if (hold.try_lock()) return;
      PauseSpin();
    }
  }
  hold.lock();
}

int BoundOf(const SplitPoint* sp) {
  if (sp->isRoot) return sp->best;
  return sp->best > sp->alphaFloor ? sp->best : sp->alphaFloor;
}

int MovesAhead(const SplitPoint* sp) {
  if (sp->isRoot) return ROOT_AHEAD;
  return sp->kind == ALL_NODE ? ALL_NODE_AHEAD : OTHER_AHEAD;
}

// The end of the moves that may be handed out now.
int HandOutEnd(const SplitPoint* sp) {
  int end = sp->folded + MovesAhead(sp);
  return end < sp->count ? end : sp->count;
}

// The first move to hand out; none past a move done that will most likely
// cut the node off.
int FirstOpenMove(const SplitPoint* sp) {
  int end = HandOutEnd(sp);
  for (int k = sp->folded; k < end; k++) {
    if (sp->state[k] == OPEN) return k;
    if (sp->state[k] == DONE && !sp->isRoot && sp->value[k] >= sp->beta) return -1;
  }
  return -1;
}

// The bound move index will most likely have when it is folded in: the
// node's bound now, raised by the moves before it already done that beat
// their own bound (a value inside the window stays the same when the move
// is searched again under another bound below it).
int ExpectedBound(const SplitPoint* sp, int index) {
  int bound = BoundOf(sp);
  for (int k = sp->folded; k < index; k++)
    if (sp->state[k] == DONE && sp->value[k] > sp->bound[k] && sp->value[k] > bound)
      bound = sp->value[k];
  return bound;
}

// The moves that may be handed out now, and are not yet.
int OpenMoves(const SplitPoint* sp) {
  int open = 0;
  for (int k = sp->folded, end = HandOutEnd(sp); k < end; k++) open += sp->state[k] == OPEN;
  return open;
}

// Whether idle threads may take moves of sp now (see EARLY_START_OPEN_MOVES).
int MayTakeFrom(const SplitPoint* sp) {
  if (sp->finished) return 0;
  const SplitPoint* root = pool.runningRoot;
  return !sp->isEarlyStart || root == nullptr || root->finished ||
         OpenMoves(root) <= EARLY_START_OPEN_MOVES;
}

int DescendsFrom(const SplitPoint* sp, const SplitPoint* ancestor) {
  for (; sp != nullptr; sp = sp->parentTask != nullptr ? sp->parentTask->split : nullptr)
    if (sp == ancestor) return 1;
  return 0;
}

// A move to search, from the split point with the most depth left (the
// biggest piece of work), under the bound it will most likely be folded in
// with; with within, only from it or below it.
int TakeMove(const SplitPoint* within, Task* task) {
  SplitPoint* chosen = nullptr;
  int index = -1;
  for (int i = 0; i < pool.openCount; i++) {
    SplitPoint* sp = pool.open[i];
    if (!MayTakeFrom(sp) || (chosen != nullptr && sp->depth <= chosen->depth)) continue;
    if (within != nullptr && !DescendsFrom(sp, within)) continue;
    int k = FirstOpenMove(sp);
    if (k < 0) continue;
    chosen = sp;
    index = k;
  }
  if (chosen == nullptr) return 0;
  chosen->state[index] = TAKEN;
  chosen->bound[index] = ExpectedBound(chosen, index);
  chosen->workers++;
  *task = {chosen, index, chosen->bound[index]};
  return 1;
}

void OfferEarlyFirstMove(SplitPoint* root, Move move);

// No move of the split point is needed any more: the threads inside its
// moves stop at their next clock check, and no move is handed out.
void Cancel(SplitPoint* sp) {
  sp->lastNeeded.store(-1, std::memory_order_relaxed);
  sp->finished = 1;
}

int Cancelled(const SplitPoint* sp) {
  return sp->lastNeeded.load(std::memory_order_relaxed) < 0;
}

// Moves done ahead of the fold under a bound below the node's bound now
// would be searched again once the fold reaches them, one after another:
// they are handed out again at once, while threads are free to take them.
void ReopenBelowBound(SplitPoint* sp) {
  int bound = BoundOf(sp);
  for (int k = sp->folded; k < sp->count; k++)
    if (sp->state[k] == DONE && sp->bound[k] < bound) sp->state[k] = OPEN;
}

// Folds the done moves in move order as far as they reach. A move searched
// under another bound than the one it has now is handed out again.
void Fold(SplitPoint* sp) {
  while (!sp->finished && sp->folded < sp->count && sp->state[sp->folded] == DONE) {
    int c = sp->folded;
    int boundBefore = BoundOf(sp);
    if (sp->bound[c] != boundBefore) {
      sp->state[c] = OPEN;
      return;
    }
    int v = sp->value[c];
    sp->foldedNodes += sp->nodes[c];
    if (sp->isRoot) sp->rootScores[c] = v;
    if (v > sp->best) {
      if (sp->early != nullptr) Cancel(sp->early);
      sp->early = nullptr;
      sp->best = v;
      sp->bestIndex = c;
      if (sp->keepsLines && sp->ply < LINE_PLIES) {
        int slot = c % SPLIT_AHEAD;
        sp->lineLength = JoinLine(sp->line, sp->moves[c], sp->childLine[slot],
                                  sp->childLineLength[slot], LINE_PLIES - sp->ply);
        sp->lineChanged = 1;
      }
    }
    sp->folded++;
    if (BoundOf(sp) > boundBefore) ReopenBelowBound(sp);
    // A new best's early start, or one that found no free place before.
    if (sp->nextDepth > 0 && sp->early == nullptr) OfferEarlyFirstMove(sp, sp->moves[sp->bestIndex]);
    sp->boundNow.store(BoundOf(sp), std::memory_order_relaxed);
    if (!sp->isRoot && sp->best >= sp->beta) {
      sp->lastNeeded.store(c, std::memory_order_relaxed);
      sp->finished = 1;
    }
  }
  if (sp->folded == sp->count) sp->finished = 1;
}

void Deliver(SplitPoint* sp, int k, int value, int bound, long long nodes,
             const LineTable* lines) {
  sp->state[k] = DONE;
  sp->value[k] = value;
  sp->bound[k] = bound;
  sp->nodes[k] = nodes;
  int slot = k % SPLIT_AHEAD;
  sp->childLineLength[slot] = 0;
  int row = sp->ply + 1;
  if (lines != nullptr && row <= LINE_PLIES) {
    int length = lines->length[row];
    if (length > LINE_PLIES) length = LINE_PLIES;
    if (length < 0) length = 0;
    memcpy(sp->childLine[slot], lines->moves[row], (size_t)length * sizeof(Move));
    sp->childLineLength[slot] = (int8_t)length;
  }
  Fold(sp);
}

int ChainWasted(const Task* task) {
  for (; task != nullptr; task = task->split->parentTask) {
    const SplitPoint* sp = task->split;
    if (task->index > sp->lastNeeded.load(std::memory_order_relaxed)) return 1;
    if (task->bound < sp->boundNow.load(std::memory_order_relaxed)) return 1;
  }
  return 0;
}

int Abandoned(const SearchState* s) {
  return pool.stop.load(std::memory_order_relaxed) != 0 || ChainWasted(s->task);
}

// Searches a taken move; called and returning with the lock held.
void RunTask(SearchState* s, Task taken, std::unique_lock<std::mutex>& hold) {
  SplitPoint* sp = taken.split;
  Member* me = pool.members[s->slot];
  double waitedBefore = me->waitingMs;
  hold.unlock();
  SteadyClock::time_point start = SteadyClock::now();
  if (s->slot != 0) {  // a helper keeps its lines in its own table
    me->table.rootPly = sp->rootPly;
    s->line = sp->keepsLines ? &me->table : nullptr;
  }
  // The move's nodes are counted apart, to be adopted by the node if it is
  // folded in; what this thread visited itself is spent either way.
  if (s->live && sp->isRoot) {  // where the search stands, for a status report
    s->summary.rootIndex = taken.index;
    s->summary.rootMove = sp->moves[taken.index];
  }
  long long outerNodes = s->nodes, outerAdopted = s->adopted;
  s->nodes = s->adopted = 0;
  KindAt(me, sp->depth - 1) = ChildKind(sp->kind, taken.index);
  Game child;
  PlayOnCopy(&sp->game, sp->moves[taken.index], &child, s->history);
  s->nodes++;
  const Task* outer = s->task;
  Task task = taken;
  s->task = &task;
  int value = -pool.team.searchMove(s, &child, sp->depth - 1, sp->childAlpha, -taken.bound);
  int wasted = s->aborted;
  long long moveNodes = s->nodes;
  s->spent += s->nodes - s->adopted;
  s->nodes = outerNodes;
  s->adopted = outerAdopted;
  s->task = outer;
  s->aborted = 0;
  SteadyClock::time_point end = SteadyClock::now();
  TakeLock(hold);
  // A move taken inside another (at a split point of the thread's own) is
  // part of the outer move's time, and the thread's waits at its own split
  // points inside the move are waiting, not working.
  if (s->slot != 0 && outer == nullptr)
    me->workingMs += MsBetween(start, end) - (me->waitingMs - waitedBefore);
  if (!wasted) Deliver(sp, taken.index, value, taken.bound, moveNodes, s->line);
  else if (sp->state[taken.index] == TAKEN) sp->state[taken.index] = OPEN;
  sp->workers--;
  AnnounceChange();
  s->aborted = Abandoned(s);
}

// During a search, when threads watch: lets go of the lock and watches the
// count of changes for a short while. Returns with the lock held, and whether
// a change came.
int WatchForChange(std::unique_lock<std::mutex>& hold) {
  if (!pool.watches.load(std::memory_order_relaxed) || !pool.searching) return 0;
  unsigned seen = pool.changes.load(std::memory_order_relaxed);
  hold.unlock();
  SteadyClock::time_point until = SteadyClock::now() + WATCH_TIME;
  for (int spins = 1;; spins++) {
    if (pool.changes.load(std::memory_order_acquire) != seen) break;
    PauseSpin();
    if (spins % 64 == 0 && SteadyClock::now() > until) break;
  }
  TakeLock(hold);
  return pool.changes.load(std::memory_order_relaxed) != seen;
}

// Waits for a change; a wait during a search counts as waiting.
void WaitForChange(Member* me, std::unique_lock<std::mutex>& hold, int timed) {
  SteadyClock::time_point start = SteadyClock::now();
  if (!WatchForChange(hold)) {
    pool.sleepers++;
    if (timed) pool.changed.wait_for(hold, std::chrono::milliseconds(1));
    else pool.changed.wait(hold);
    pool.sleepers--;
  }
  if (!pool.searching) return;
  if (start < pool.searchStart) start = pool.searchStart;
  SteadyClock::time_point end = SteadyClock::now();
  if (end > start) me->waitingMs += MsBetween(start, end);
}

// Lets idle threads take the split point's moves; called with the lock held.
void Publish(SplitPoint* sp) {
  pool.open[pool.openCount++] = sp;
  AnnounceChange();
}

void Unpublish(SplitPoint* sp) {
  for (int i = 0; i < pool.openCount; i++) {
    if (pool.open[i] != sp) continue;
    pool.open[i] = pool.open[--pool.openCount];
    break;
  }
}

// The owner works on the open split point's moves and on split points below
// it, and waits until it is finished and every thread has left it; called
// and returning with the lock held.
void WorkUntilFinished(SearchState* s, SplitPoint* sp, std::unique_lock<std::mutex>& hold) {
  Member* me = pool.members[s->slot];
  for (;;) {
    if (sp->finished) break;
    if (s->aborted || Abandoned(s)) {
      s->aborted = 1;
      Cancel(sp);
      break;
    }
    Task task;
    if (TakeMove(sp, &task)) {
      RunTask(s, task, hold);
      continue;
    }
    if (s->live) {  // the master keeps asking the clock and the front end
      unsigned seen = pool.changes.load(std::memory_order_relaxed);
      hold.unlock();
      int stop = pool.team.callerStops(s);
      if (stop) StopHelpers();
      TakeLock(hold);
      // A change announced while the lock was let go would wake no one.
      if (stop || pool.changes != seen) continue;
    }
    // Waiting, the owner counts as idle, so that the threads still inside
    // its moves split their nodes for it.
    pool.idle.fetch_add(1, std::memory_order_relaxed);
    WaitForChange(me, hold, s->live);
    pool.idle.fetch_sub(1, std::memory_order_relaxed);
  }
  Unpublish(sp);
  while (sp->workers > 0) WaitForChange(me, hold, 0);
  s->nodes += sp->foldedNodes;
  s->adopted += sp->foldedNodes;
}

// The owner opens the split point and works on it until it is finished.
void WorkOnSplit(SearchState* s, SplitPoint* sp) {
  std::unique_lock<std::mutex> hold(pool.lock, std::defer_lock);
  TakeLock(hold);
  Publish(sp);
  WorkUntilFinished(s, sp, hold);
}

// What every split point starts from: its moves from from on open, best the
// best of the moves before them, nothing folded in yet.
void ResetSplit(SplitPoint* sp, const Game* game, const Move* moves, int count, int depth,
                int from, int best) {
  sp->game = *game;
  sp->moves = moves;
  sp->count = count;
  sp->depth = depth;
  sp->rootScores = nullptr;
  sp->nextDepth = 0;
  sp->early = nullptr;
  sp->isEarlyStart = 0;
  sp->folded = from;
  sp->best = best;
  sp->bestIndex = -1;
  sp->finished = 0;
  sp->workers = 0;
  sp->lineChanged = 0;
  sp->lineLength = 0;
  sp->foldedNodes = 0;
  for (int k = from; k < count; k++) sp->state[k] = OPEN;
  sp->lastNeeded.store(count, std::memory_order_relaxed);
}

SplitPoint* OpenSplit(SearchState* s, const Game* game, const Move* moves, int count,
                      int depth, int from, int best) {
  Member* me = pool.members[s->slot];
  SplitPoint* sp = &me->splits[me->splitCount++];
  ResetSplit(sp, game, moves, count, depth, from, best);
  sp->keepsLines = s->line != nullptr;
  sp->rootPly = s->line != nullptr ? s->line->rootPly : 0;
  sp->ply = s->line != nullptr ? LinePly(s->line, game) : 0;
  sp->parentTask = s->task;
  sp->kind = KindAt(me, depth);
  return sp;
}

// Makes the split point just reset a root: its moves are searched under the
// root's best, each with the full window below it, and scores takes each
// move's score as it is folded in.
void MakeRoot(SplitPoint* sp, int* scores, int bestIndex) {
  sp->childAlpha = -MATE_SCORE;
  sp->alphaFloor = 0;
  sp->beta = 0;
  sp->isRoot = 1;
  sp->kind = PV_NODE;
  sp->rootScores = scores;
  sp->bestIndex = bestIndex;
  sp->boundNow.store(BoundOf(sp), std::memory_order_relaxed);
}

// Ends an early start, needed or not, once every thread has left it; called
// and returning with the lock held.
void CloseEarly(Member* me, int k, std::unique_lock<std::mutex>& hold) {
  SplitPoint* early = &me->early[k];
  Cancel(early);
  Unpublish(early);
  while (early->workers > 0) WaitForChange(me, hold, 0);
  me->earlyOpen[k] = 0;
}

// A place for an early start: one not open, else a cancelled one that no
// thread is inside any more (-1: none).
int FreeEarlySlot(const Member* master) {
  for (int k = 0; k < EARLY_SLOTS; k++)
    if (!master->earlyOpen[k]) return k;
  for (int k = 0; k < EARLY_SLOTS; k++) {
    const SplitPoint* early = &master->early[k];
    if (Cancelled(early) && early->workers == 0) return k;
  }
  return -1;
}

// The next iteration begins with the best move of this one searched one ply
// deeper under the full window, a search that depends on nothing else this
// iteration finds. While the root's later moves are shared, idle threads may
// start it for the best so far, once few of those moves are left to hand out:
// a root of one move, open beside the running root. A new best there cancels
// it and starts the new best's. Called with the lock held.
void OfferEarlyFirstMove(SplitPoint* root, Move move) {
  Member* master = pool.members[0];  // roots are the master's
  int k = FreeEarlySlot(master);
  if (k < 0) return;
  SplitPoint* early = &master->early[k];
  if (master->earlyOpen[k]) Unpublish(early);
  master->earlyMove[k] = move;
  ResetSplit(early, &root->game, &master->earlyMove[k], 1, root->nextDepth, 0, -MATE_SCORE - 1);
  early->keepsLines = root->keepsLines;
  early->rootPly = root->rootPly;
  early->ply = root->ply;
  early->parentTask = root->parentTask;
  MakeRoot(early, &master->earlyScore[k], -1);
  early->isEarlyStart = 1;
  master->earlyOpen[k] = 1;
  root->early = early;
  Publish(early);
}

void CloseSplit(SearchState* s) {
  pool.members[s->slot]->splitCount--;
}

// ---------------------------------------------------------------- the pool

void HelperMain(int slot) {
  Member* me = pool.members[slot];
  std::unique_lock<std::mutex> hold(pool.lock);
  pool.helpersStarted.fetch_add(1);
  while (slot < pool.limit) {
    Task task;
    if (pool.searching && pool.stop.load(std::memory_order_relaxed) == 0 &&
        TakeMove(nullptr, &task)) {
      RunTask(&me->record, task, hold);
      continue;
    }
    pool.idle.fetch_add(1, std::memory_order_relaxed);
    WaitForChange(me, hold, 0);
    pool.idle.fetch_sub(1, std::memory_order_relaxed);
  }
}

// Whether waits watch, as the test hook forces it (0 never, 1 always) or,
// by default (-1), as the machine's cores allow for count threads.
int watchingForced = -1;

void SetWatching(int count) {
  int watches = count <= (int)std::thread::hardware_concurrency();
  if (watchingForced >= 0) watches = watchingForced;
  pool.watches.store(watches, std::memory_order_relaxed);
}

// Starts or ends helpers so that count threads search; no search runs.
void ResizePool(int count) {
  if (pool.size == 0) {
    pool.members[0] = new Member;
    pool.size = pool.limit = 1;
  }
  if (count == pool.size) return;
  if (count > pool.size) {
    {
      std::lock_guard<std::mutex> hold(pool.lock);
      pool.limit = count;
    }
    for (int slot = pool.size; slot < count; slot++) {
      pool.members[slot] = new Member;
      pool.members[slot]->thread = std::thread(HelperMain, slot);
    }
    // A new thread takes a while to begin: waiting for it here keeps that
    // out of the first search. The caller yields rather than blocks, since
    // a blocking wait was seen to leave it sharing one core with the new
    // helper for a while.
    while (pool.helpersStarted.load() < count - 1) std::this_thread::yield();
  } else {
    {
      std::lock_guard<std::mutex> hold(pool.lock);
      pool.limit = count;
      pool.helpersStarted.store(count - 1);
      AnnounceChange();
    }
    for (int slot = count; slot < pool.size; slot++) {
      pool.members[slot]->thread.join();
      delete pool.members[slot];
      pool.members[slot] = nullptr;
    }
  }
  pool.size = count;
  SetWatching(count);
}

}  // namespace

// ---------------------------------------------------------------- interface

void SetSearchThreads(int count) {
  if (count < 1) count = 1;
  if (count > MAX_SEARCH_THREADS) count = MAX_SEARCH_THREADS;
  if (count > SearchThreadLimit()) count = SearchThreadLimit();
  searchThreads = count;
}

int SearchThreads() {
  return searchThreads;
}

void StartSearchThreads(int count) {
  if (searchesOpen > 0) return;
  SetSearchThreads(count);
  ResizePool(searchThreads);
}

void ForceWatching(int watch) {
  if (searchesOpen > 0) return;
  watchingForced = watch;
  SetWatching(pool.size);
}

int StartedHelpers() {
  return pool.helpersStarted.load();
}

void ResetThreadTimes() {
  std::lock_guard<std::mutex> hold(pool.lock);
  for (int i = 0; i < pool.size; i++) {
    Member* m = pool.members[i];
    m->workingMs = m->waitingMs = 0;
    m->searchedNodes = m->treeNodes = 0;
    m->earlyTaken = 0;
  }
}

ThreadTimes ReadThreadTimes() {
  std::lock_guard<std::mutex> hold(pool.lock);
  ThreadTimes times = {};
  for (int i = 0; i < pool.size; i++) {
    Member* m = pool.members[i];
    if (i > 0) times.workingMs += m->workingMs;
    if (i > 0) times.waitingMs += m->waitingMs;
    if (i == 0) times.searcherWaitingMs = m->waitingMs;
    if (i == 0) times.earlyTaken = m->earlyTaken;
    times.searchedNodes += m->searchedNodes;
    times.treeNodes += m->treeNodes;
  }
  return times;
}

void JoinHelpers(SearchState* master, int threads, const TeamSearch& team) {
  searchesOpen++;
  SetSearchThreads(threads);
  pool.team = team;
  master->helped = 0;
  master->slot = 0;
  master->task = nullptr;
  if (searchThreads <= 1 && pool.size <= 1) return;
  ResizePool(searchThreads);
  if (searchThreads <= 1) return;
  std::lock_guard<std::mutex> hold(pool.lock);
  for (int slot = 1; slot < pool.size; slot++) {
    Member* m = pool.members[slot];
    OpenSearch(&m->record, master->settings, master->clock.plan, {}, 0);
    m->record.helped = 1;
    m->record.slot = slot;
    m->record.task = nullptr;
    m->splitCount = 0;
    memset(m->kind, PV_NODE, sizeof m->kind);
    m->nodes.store(0, std::memory_order_relaxed);
  }
  pool.members[0]->splitCount = 0;
  memset(pool.members[0]->earlyOpen, 0, sizeof pool.members[0]->earlyOpen);
  memset(pool.members[0]->kind, PV_NODE, sizeof pool.members[0]->kind);
  pool.openCount = 0;
  pool.runningRoot = nullptr;
  pool.stop.store(0, std::memory_order_relaxed);
  pool.searching = 1;
  pool.searchStart = SteadyClock::now();
  // Sleeping helpers wake and watch now: the first split comes soon (with
  // more threads than cores they would only go back to sleep).
  if (pool.watches.load(std::memory_order_relaxed)) AnnounceChange();
  master->helped = 1;
}

void ReleaseHelpers(SearchState* master) {
  searchesOpen--;
  if (!master->helped) return;
  std::lock_guard<std::mutex> hold(pool.lock);
  pool.searching = 0;
  // Every thread's visits; the master's count is the one-thread count.
  long long searched = master->spent + master->nodes - master->adopted;
  for (int slot = 1; slot < pool.size; slot++) {
    Member* m = pool.members[slot];
    searched += m->record.spent;
    m->nodes.store(0, std::memory_order_relaxed);
  }
  pool.members[0]->searchedNodes += searched;
  pool.members[0]->treeNodes += master->nodes;
  master->helped = 0;
}

long long HelperNodes() {
  long long total = 0;
  for (int slot = 1; slot < pool.size; slot++)
    total += pool.members[slot]->nodes.load(std::memory_order_relaxed);
  return total;
}

int NeverSplits(int depth) {
  return depth < SPLIT_MIN_DEPTH;
}

int ShouldSplit(const SearchState* s, int depth, int movesDone, long long movesNodes) {
  if (NeverSplits(depth) || pool.members[s->slot]->splitCount >= MAX_SPLITS)
    return 0;
  return pool.idle.load(std::memory_order_relaxed) > 0 &&
         movesNodes >= SPLIT_MIN_NODES_PER_MOVE * movesDone;
}

void EnterChild(SearchState* s, int depth, int index) {
  if (NeverSplits(depth - 1)) return;
  Member* me = pool.members[s->slot];
  KindAt(me, depth - 1) = ChildKind(KindAt(me, depth), index);
}

// In the small trees of a search's first iterations threads wait more than
// they would lose to moves searched again: only the last iteration's best is
// searched alone there. The count is the one-thread count, the same at any
// thread count.
constexpr long long SMALL_TREE_NODES = 3000000;

int RootMovesAlone(const SearchState* s) {
  return s->nodes < SMALL_TREE_NODES ? 1 : 2;
}

void EnterRootChild(SearchState* s, int depth, int index) {
  KindAt(pool.members[s->slot], depth) = PV_NODE;
  EnterChild(s, depth, index);
}

int SearchRestTogether(SearchState* s, const Game* game, int depth, int alpha, int beta,
                       int best, Move* list, int from, int count, MoveStream* stream) {
  for (int more; (more = NextMoves(game, stream, list, count)) != count;) count = more;
  SplitPoint* sp = OpenSplit(s, game, list, count, depth, from, best);
  sp->childAlpha = -beta;
  sp->alphaFloor = alpha;
  sp->beta = beta;
  sp->isRoot = 0;
  sp->boundNow.store(BoundOf(sp), std::memory_order_relaxed);
  WorkOnSplit(s, sp);
  CloseSplit(s);
  if (s->aborted) return 0;
  if (sp->lineChanged && s->line != nullptr && sp->ply < LINE_PLIES) {
    memcpy(s->line->moves[sp->ply], sp->line, (size_t)sp->lineLength * sizeof(Move));
    s->line->length[sp->ply] = (int8_t)sp->lineLength;
  }
  return sp->best;
}

// A root split point's best, its index and the line of its best move, as
// the root's loop keeps them.
static void KeepRootResult(const SplitPoint* sp, RootProgress* root) {
  root->best = sp->best;
  root->bestIndex = sp->bestIndex;
  if (sp->lineChanged) {
    memcpy(root->line, sp->line, (size_t)sp->lineLength * sizeof(Move));
    root->lineLength = sp->lineLength;
  }
}

void SearchRootTogether(SearchState* s, const Game* game, int depth, const Move* moves,
                        int count, int from, RootProgress* root, int nextDepth) {
  SplitPoint* sp = OpenSplit(s, game, moves, count, depth, from, root->best);
  MakeRoot(sp, root->scores, root->bestIndex);
  std::unique_lock<std::mutex> hold(pool.lock, std::defer_lock);
  TakeLock(hold);
  Publish(sp);
  pool.runningRoot = sp;
  sp->nextDepth = nextDepth;
  if (nextDepth > 0 && root->bestIndex >= 0) OfferEarlyFirstMove(sp, moves[root->bestIndex]);
  WorkUntilFinished(s, sp, hold);
  pool.runningRoot = nullptr;
  hold.unlock();
  CloseSplit(s);
  // What was folded in stands, also when the search stopped part way.
  KeepRootResult(sp, root);
}

int TakeEarlyFirstMove(SearchState* s, int depth, Move first, RootProgress* root) {
  Member* me = pool.members[s->slot];
  std::unique_lock<std::mutex> hold(pool.lock, std::defer_lock);
  TakeLock(hold);
  SplitPoint* taken = nullptr;
  for (int k = 0; k < EARLY_SLOTS; k++) {
    if (!me->earlyOpen[k]) continue;
    SplitPoint* early = &me->early[k];
    if (taken == nullptr && !Cancelled(early) && early->depth == depth &&
        memcmp(&me->earlyMove[k], &first, sizeof first) == 0) {
      taken = early;
      me->earlyOpen[k] = 0;
    } else {
      CloseEarly(me, k, hold);
    }
  }
  if (taken == nullptr) return 0;
  me->earlyTaken++;
  WorkUntilFinished(s, taken, hold);
  hold.unlock();
  if (s->aborted) return 1;
  root->scores[0] = taken->best;
  KeepRootResult(taken, root);
  return 1;
}

void DropEarlyFirstMove(SearchState* s) {
  Member* me = pool.members[s->slot];
  std::unique_lock<std::mutex> hold(pool.lock, std::defer_lock);
  TakeLock(hold);
  for (int k = 0; k < EARLY_SLOTS; k++)
    if (me->earlyOpen[k]) CloseEarly(me, k, hold);
}

int TaskAbandoned(SearchState* s) {
  if (s->slot != 0)
    pool.members[s->slot]->nodes.store(s->spent + s->nodes - s->adopted, std::memory_order_relaxed);
  return Abandoned(s);
}

void StopHelpers() {
  pool.stop.store(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> hold(pool.lock);
  AnnounceChange();
}
