// search - the fail-soft alpha-beta search and the capture search below its
// leaves, in which the side to move may pass instead of capturing. Moves come
// from a stream in the generator's order, so a cut-off leaves the rest of the
// list ungenerated. Everything a search writes is in its record (search.h).
#include "search.h"

#include <cstring>
#include <iterator>

#include "frontier.h"
#include "game.h"
#include "line.h"
#include "movestages.h"
#include "movestream.h"
#include "parallel.h"
#include "testonly.h"

int SIQ = 0;

// The search a caller asked for on this thread, while it runs: the plan in
// force, for a harness's fake clock.
static const SearchState* liveSearch = nullptr;

void BeginLiveSearch(SearchState* search, const SearchRequest& request) {
  OpenSearch(search, {request.captureDepth}, request.plan, request.listener, 1);
  memcpy(search->history, historie, sizeof search->history);
  JoinHelpers(search, request.threads, {AlphaBeta, CallerStopsSearch});
  liveSearch = search;
}

void EndLiveSearch(SearchState* search) {
  memcpy(historie, search->history, sizeof search->history);
  ReleaseHelpers(search);
  liveSearch = nullptr;
}

const MoveBudget* PlanInForce() {
  return liveSearch != nullptr ? &liveSearch->clock.plan : nullptr;
}

long long NodesSoFar(const SearchState* s) {
  if (!s->helped) return s->nodes;
  // While helpers work, an estimate of the nodes visited so far.
  return s->spent + s->nodes - s->adopted + HelperNodes();
}

int CallerStopsSearch(SearchState* s) {
  RunningSearch running = {&s->clock, &s->summary, NodesSoFar(s)};
  return SearchMustStop(s->listener, &running);
}

// A live search asks its clock and its caller at its first node and then every
// CLOCK_CHECK_INTERVAL nodes entered, capture search included. Each node
// does a bounded amount of work, so the asks come a fraction of a millisecond
// apart at any depth; the other nodes pay for one decrement.
constexpr int CLOCK_CHECK_INTERVAL = 1024;
static inline int MustUnwind(SearchState* s) {
  if (--s->untilClockCheck <= 0) {
    s->untilClockCheck = CLOCK_CHECK_INTERVAL;
    if (s->live && CallerStopsSearch(s)) {
      s->aborted = 1;
      if (s->helped) StopHelpers();
    } else if (s->helped && TaskAbandoned(s)) {
      s->aborted = 1;
    }
  }
  return s->aborted;
}

// The score of a side with no legal move: mated in check, else stalemate.
static inline int NoMoveScore(const MoveStream& stream) {
  return stream.facts.inCheck ? -MATE_SCORE : 0;
}

// What a node's walked moves share with the listed loop they stand in for:
// the walk hands the moves over in the list's order, the node ends at the
// move that reaches beta, or at an abort, and alpha ends as the loop leaves
// it, raised to the best before the last move searched.
struct WalkedChildren {
  static constexpr bool kBeginsAtFirstMove = true;
  SearchState* s;
  const Game* game;
  int depth, alpha, beta;
  int best;
  int count;
  int entry;  // the list entry of the piece whose moves come

  void BeginPiece(int, int, int at) { entry = at; }
  // Counts the next move as a searched node and raises alpha to the best so
  // far, as the loop does; false for a move a full list would have dropped.
  bool Enter() {
    if (count >= MOVE_LIST_SIZE) return false;
    count++;
    s->nodes++;
    if (best > alpha) alpha = best;
    return true;
  }
};

// A main-search node's moves, walked. With a context the children are
// leaves, scored where they stand.
struct SearchedChildren : WalkedChildren {
  LineTable* line;
  int ply;
  const LeafContext* context;

  int Add(int ff, int fr, int tf, int tr, int promotion) {
    if (!Enter()) return 0;
    Move move = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)promotion};
    int v;
    if (context) {
      v = -ScoreAfterMove(game, move, 1, -best, context, s->history);  // only a v above best counts
    } else {
      Game copy;
      PlayStreamedOnCopy(game, move, entry, &copy, s->history);
      v = -AlphaBeta(s, &copy, depth - 1, -beta, -alpha);
      if (s->aborted) return 1;
    }
    if (v > best) {
      best = v;
      if (line) context ? EndLine(line, ply, move) : ExtendLine(line, ply, move);
    }
    return best >= beta;
  }
};

// AlphaBeta's moves for one thread, walked instead of listed.
static int SearchWalkedChildren(SearchState* s, const Game* game, int depth, int alpha, int beta,
                                LineTable* line, int ply, const MoveStream& stream) {
  int leaves = depth == 1 && s->settings.siq >= 0;  // the children are scored where they stand
  LeafContext context;
  if (leaves) ReadLeafContext(game, &context);
  SearchedChildren children = {
      {s, game, depth, alpha, beta, -MATE_SCORE, 0, -1}, line, ply, leaves ? &context : nullptr};
  stages::WalkWhole(game, stream, &children);
  if (s->aborted) return 0;
  return children.count > 0 ? children.best : NoMoveScore(stream);
}

int AlphaBeta(SearchState* s, const Game* game, int depth, int alpha, int beta) {
  LineTable* line = s->line;
  int ply = line ? LinePly(line, game) : 0;
  if (line) BeginLine(line, ply);
  if (MustUnwind(s)) return 0;
  int siq = s->settings.siq;
  if (depth <= 0)
    return siq >= 0 ? QuickEvaluate(game) : SilentAlphaBeta(s, game, depth, alpha, beta, 0);
  if (depth > MAX_SEARCH_DEPTH) depth = MAX_SEARCH_DEPTH;  // keeps every line inside the history
  int value;
  if (s->settings.walkLeaves && depth == 1 && siq >= 0 && beta >= LOWEST_SEARCHED_BETA &&
      ScoreFrontier(s, game, beta, &value))
    return value;
  MoveStream stream;
  OpenMoveStream(game, &stream, 0);
  // The moves are walked as they come, unless the node may hand out the rest
  // of its list to the team.
  if (s->settings.walkLeaves && (!s->helped || NeverSplits(depth)) &&
      beta >= LOWEST_SEARCHED_BETA && !stream.wholeList)
    return SearchWalkedChildren(s, game, depth, alpha, beta, line, ply, stream);
  Move list[MOVE_LIST_SIZE];
  int n = NextMoves(game, &stream, list, 0);
  if (n == 0) return NoMoveScore(stream);
  if (beta < LOWEST_SEARCHED_BETA) return -MATE_SCORE;
  int best = -MATE_SCORE;
  int leaves = depth == 1 && siq >= 0;  // the children are scored where they stand
  LeafContext context;
  if (leaves) ReadLeafContext(game, &context);
  long long nodesBefore = s->nodes;
  for (int i = 0;; i++) {
    if (i == n && (n = NextMoves(game, &stream, list, n)) == i) break;
    // Once the first move has set the bound, idle threads may share the rest.
    if (i > 0 && s->helped && ShouldSplit(s, depth, i, s->nodes - nodesBefore))
      return SearchRestTogether(s, game, depth, alpha, beta, best, list, i, n, &stream);
    s->nodes++;
    if (best > alpha) alpha = best;
    int v;
    if (leaves) {
      // only a v above best counts
      v = -ScoreAfterMove(game, list[i], 1, -best, &context, s->history);
    } else {
      Game copy;
      PlayStreamedOnCopy(game, list[i], stream.piece, &copy, s->history);
      if (s->helped) EnterChild(s, depth, i);
      v = -AlphaBeta(s, &copy, depth - 1, -beta, -alpha);
      if (s->aborted) return 0;
    }
    if (v > best) {
      best = v;
      if (line) leaves ? EndLine(line, ply, list[i]) : ExtendLine(line, ply, list[i]);
    }
    if (best >= beta) break;
  }
  return best;
}

// Whether a capture-search node of depth is searched, and its moves and pass
// all end the capture search.
static inline int EndsWithItsChildren(int siq, int depth) {
  return siq < depth && depth > -MAX_QUIESCENCE_PLY && siq >= depth - 1 && depth - 1 < 0;
}

// The pass that ends the capture search: its score, the other side's view
// of the same material, without the copy (the clock is asked as it would be).
// standing is the node's own QuickEvaluateM.
static inline int EndingPass(SearchState* s, int standing, int best) {
  s->nodes++;
  int v = MustUnwind(s) ? 0 : standing;
  return best > v ? best : v;
}

static int SearchCaptureNode(SearchState* s, const Game* game, int depth, int alpha, int beta,
                             int passed);

// A node whose moves and pass end the capture search, as SilentAlphaBeta
// searches it once it has asked the clock: its moves are walked where they
// stand, and the pass scored without a copy.
static inline int EndingNode(SearchState* s, const Game* game, int depth, int alpha, int beta,
                             int passed) {
  if (!s->settings.walkLeaves || beta < LOWEST_SEARCHED_BETA)
    return SearchCaptureNode(s, game, depth, alpha, beta, passed);
  MoveStream stream;
  OpenMoveStream(game, &stream, 1);
  if (stream.wholeList) return SearchCaptureNode(s, game, depth, alpha, beta, passed);
  int best, standing;
  int n = ScoreCaptureLeaves(s, game, &stream, beta, &best, &standing);
  if (passed == 1) return n > 0 ? best : standing;
  return EndingPass(s, standing, best);
}

// The pass: the same position with the other side to move, searched after
// the moves; the better of it and their best.
static int PassAndCompare(SearchState* s, const Game* game, int depth, int alpha, int beta,
                          int best) {
  if (s->settings.siq >= depth - 1 && depth - 1 < 0)
    return EndingPass(s, QuickEvaluateM(game), best);
  Game copy = *game;
  copy.sideToMove = (int8_t)(copy.sideToMove == 0 ? 1 : 0);
  copy.epFile = -1;
  s->nodes++;
  int v = -SilentAlphaBeta(s, &copy, depth - 1, -beta, -alpha, 1);
  return best > v ? best : v;
}

int SilentAlphaBeta(SearchState* s, const Game* game, int depth, int alpha, int beta, int passed) {
  if (MustUnwind(s)) return 0;
  int siq = s->settings.siq;
  // The capture search ends at SIQ, and never deeper than its fixed bound.
  if (siq >= depth || depth <= -MAX_QUIESCENCE_PLY)
    return depth < 0 ? QuickEvaluateM(game) : QuickEvaluate(game);
  if (EndsWithItsChildren(siq, depth)) return EndingNode(s, game, depth, alpha, beta, passed);
  return SearchCaptureNode(s, game, depth, alpha, beta, passed);
}

// A capture-search node's child, from the mover's side; a child that ends the
// capture search is entered here directly, once the clock has been asked.
static inline int SearchCaptureChild(SearchState* s, const Game* child, int depth, int alpha,
                                     int beta, int endingChild) {
  if (endingChild) return MustUnwind(s) ? 0 : -EndingNode(s, child, depth - 1, -beta, -alpha, 0);
  return -SilentAlphaBeta(s, child, depth - 1, -beta, -alpha, 0);
}

// A capture-search node's moves, walked.
struct CaptureChildren : WalkedChildren {
  int endingChildren;  // the children end the capture search: entered here directly

  int Add(int ff, int fr, int tf, int tr, int promotion) {
    if (!Enter()) return 0;
    Move move = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)promotion};
    Game copy;
    PlayStreamedOnCopy(game, move, entry, &copy, s->history);
    int v = SearchCaptureChild(s, &copy, depth, alpha, beta, endingChildren);
    if (s->aborted) return 1;
    if (v > best) best = v;
    return best >= beta;
  }
};

// SilentAlphaBeta below the clock and the end of the capture search.
static int SearchCaptureNode(SearchState* s, const Game* game, int depth, int alpha, int beta,
                             int passed) {
  int siq = s->settings.siq;
  MoveStream stream;
  OpenMoveStream(game, &stream, 1);
  // Children at the end of the capture search are scored where they stand.
  int leaves = siq >= depth - 1 || depth - 1 <= -MAX_QUIESCENCE_PLY;
  int best = -MATE_SCORE;
  if (s->settings.walkLeaves && leaves && depth - 1 < 0 && beta >= LOWEST_SEARCHED_BETA &&
      !stream.wholeList) {
    int standing;
    int n = ScoreCaptureLeaves(s, game, &stream, beta, &best, &standing);
    if (passed == 1) return n > 0 ? best : standing;
    if (siq >= depth - 1) return EndingPass(s, standing, best);
    return PassAndCompare(s, game, depth, alpha, beta, best);
  }
  // The children that end the capture search are entered here directly.
  int endingChildren = EndsWithItsChildren(siq, depth - 1);
  if (s->settings.walkLeaves && !leaves && beta >= LOWEST_SEARCHED_BETA && !stream.wholeList) {
    CaptureChildren children = {{s, game, depth, alpha, beta, best, 0, -1}, endingChildren};
    stages::WalkWhole(game, stream, &children);
    if (s->aborted) return 0;
    if (passed == 1) return children.count > 0 ? children.best : QuickEvaluateM(game);
    return PassAndCompare(s, game, depth, children.alpha, beta, children.best);
  }
  Move list[MOVE_LIST_SIZE];
  int n = NextMoves(game, &stream, list, 0);
  if (beta >= LOWEST_SEARCHED_BETA && n > 0) {
    for (int i = 0;; i++) {
      if (i == n && (n = NextMoves(game, &stream, list, n)) == i) break;
      s->nodes++;
      if (best > alpha) alpha = best;
      int v;
      if (leaves) {
        v = -ScoreAfterMove(game, list[i], depth - 1 >= 0, MATE_SCORE + 1, nullptr, s->history);
      } else {
        Game copy;
        PlayOnCopy(game, list[i], &copy, s->history);
        v = SearchCaptureChild(s, &copy, depth, alpha, beta, endingChildren);
        if (s->aborted) return 0;
      }
      if (v > best) best = v;
      if (best >= beta) break;
    }
    if (passed == 1) return best;
  } else if (passed == 1) {
    return n == 0 ? QuickEvaluateM(game) : -MATE_SCORE;
  }
  return PassAndCompare(s, game, depth, alpha, beta, best);
}

// ---------------------------------------------------------------- the front end's searches

// They search with the console's capture depth and no limit.
static SearchRequest ConsoleRequest() {
  SearchRequest request;
  request.plan = PlanMove(std::data({SearchLimits{0, 0, 0, 0, 0, 1}}));
  request.captureDepth = SIQ;
  return request;
}

int AlphaBeta(const Game* game, int depth, int alpha, int beta) {
  SearchState search;
  BeginLiveSearch(&search, ConsoleRequest());
  int value = AlphaBeta(&search, game, depth, alpha, beta);
  EndLiveSearch(&search);
  return value;
}

int SilentAlphaBeta(const Game* game, int depth, int alpha, int beta, int passed) {
  SearchState search;
  BeginLiveSearch(&search, ConsoleRequest());
  int value = SilentAlphaBeta(&search, game, depth, alpha, beta, passed);
  EndLiveSearch(&search);
  return value;
}
