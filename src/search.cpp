// search - the fail-soft alpha-beta search and the capture search below its
// leaves, in which the side to move may pass instead of capturing. Moves come
// from a stream in the generator's order, so a cut-off leaves the rest of the
// list ungenerated.
#include "frontier.h"
#include "game.h"
#include "line.h"
#include "movestream.h"

int SIQ = 0;
long long searchNodes = 0;
int searchAborted = 0;
int walkLeaves = 1;

static LineTable* lineTable = nullptr;  // where the running search keeps its line, if anywhere

void GatherLine(LineTable* table) {
  lineTable = table;
}

// The search asks the clock (and through it the front end) at its first node
// and then every CHECK_INTERVAL nodes entered, capture search included. Each
// node does a bounded amount of work, so the asks come a fraction of a
// millisecond apart at any depth; the others pay for one decrement.
constexpr int CHECK_INTERVAL = 1024;
static int nodesUntilCheck = 1;
static inline int MustUnwind() {
  if (--nodesUntilCheck <= 0) {
    nodesUntilCheck = CHECK_INTERVAL;
    if (ThinkingMustStop()) searchAborted = 1;
  }
  return searchAborted;
}

void ResetSearchStop() {
  searchAborted = 0;
  nodesUntilCheck = 1;
}

// The score of a side with no legal move: mated in check, else stalemate.
static inline int NoMoveScore(const MoveStream& stream) {
  return stream.facts.inCheck ? -MATE_SCORE : 0;
}

int AlphaBeta(const Game* game, int depth, int alpha, int beta) {
  LineTable* line = lineTable;
  int ply = line ? LinePly(line, game) : 0;
  if (line) BeginLine(line, ply);
  if (MustUnwind()) return 0;
  if (depth <= 0)
    return SIQ >= 0 ? QuickEvaluate(game) : SilentAlphaBeta(game, depth, alpha, beta, 0);
  if (depth > MAX_SEARCH_DEPTH) depth = MAX_SEARCH_DEPTH;  // keeps every line inside the history
  int value;
  if (walkLeaves && depth == 1 && SIQ >= 0 && beta >= LOWEST_SEARCHED_BETA &&
      ScoreFrontier(game, beta, &value))
    return value;
  Move list[MOVE_LIST_SIZE];
  MoveStream stream;
  OpenMoveStream(game, &stream, 0);
  int n = NextMoves(game, &stream, list, 0);
  if (n == 0) return NoMoveScore(stream);
  if (beta < LOWEST_SEARCHED_BETA) return -MATE_SCORE;
  int best = -MATE_SCORE;
  int leaves = depth == 1 && SIQ >= 0;  // the children are scored where they stand
  LeafContext context;
  if (leaves) ReadLeafContext(game, &context);
  for (int i = 0;; i++) {
    if (i == n && (n = NextMoves(game, &stream, list, n)) == i) break;
    searchNodes++;
    if (best > alpha) alpha = best;
    int v;
    if (leaves) {
      v = -ScoreAfterMove(game, list[i], 1, -best, &context);  // only a v above best counts
    } else {
      Game copy;
      PlayOnCopy(game, list[i], &copy);
      v = -AlphaBeta(&copy, depth - 1, -beta, -alpha);
      if (searchAborted) return 0;
    }
    if (v > best) {
      best = v;
      if (line) leaves ? EndLine(line, ply, list[i]) : ExtendLine(line, ply, list[i]);
    }
    if (best >= beta) break;
  }
  return best;
}

// The pass: the same position with the other side to move, searched after
// the moves; the better of it and their best.
static int PassAndCompare(const Game* game, int depth, int alpha, int beta, int best) {
  if (SIQ >= depth - 1 && depth - 1 < 0) {
    // The pass ends the capture search: its score, the other side's view of
    // the same material, without the copy (the clock is asked as it would be).
    searchNodes++;
    int v = MustUnwind() ? 0 : QuickEvaluateM(game);
    return best > v ? best : v;
  }
  Game copy = *game;
  copy.sideToMove = (int8_t)(copy.sideToMove == 0 ? 1 : 0);
  copy.epFile = -1;
  searchNodes++;
  int v = -SilentAlphaBeta(&copy, depth - 1, -beta, -alpha, 1);
  return best > v ? best : v;
}

int SilentAlphaBeta(const Game* game, int depth, int alpha, int beta, int passed) {
  if (MustUnwind()) return 0;
  // The capture search ends at SIQ, and never deeper than its fixed bound.
  if (SIQ >= depth || depth <= -MAX_QUIESCENCE_PLY)
    return depth < 0 ? QuickEvaluateM(game) : QuickEvaluate(game);
  MoveStream stream;
  OpenMoveStream(game, &stream, 1);
  // Children at the end of the capture search are scored where they stand.
  int leaves = SIQ >= depth - 1 || depth - 1 <= -MAX_QUIESCENCE_PLY;
  int best = -MATE_SCORE;
  if (walkLeaves && leaves && depth - 1 < 0 && beta >= LOWEST_SEARCHED_BETA && !stream.wholeList) {
    int n = ScoreCaptureLeaves(game, &stream, &alpha, beta, &best);
    if (passed == 1) return n > 0 ? best : QuickEvaluateM(game);
    return PassAndCompare(game, depth, alpha, beta, best);
  }
  Move list[MOVE_LIST_SIZE];
  int n = NextMoves(game, &stream, list, 0);
  if (beta >= LOWEST_SEARCHED_BETA && n > 0) {
    for (int i = 0;; i++) {
      if (i == n && (n = NextMoves(game, &stream, list, n)) == i) break;
      searchNodes++;
      if (best > alpha) alpha = best;
      int v;
      if (leaves) {
        v = -ScoreAfterMove(game, list[i], depth - 1 >= 0);
      } else {
        Game copy;
        PlayOnCopy(game, list[i], &copy);
        v = -SilentAlphaBeta(&copy, depth - 1, -beta, -alpha, 0);
        if (searchAborted) return 0;
      }
      if (v > best) best = v;
      if (best >= beta) break;
    }
    if (passed == 1) return best;
  } else if (passed == 1) {
    return n == 0 ? QuickEvaluateM(game) : -MATE_SCORE;
  }
  return PassAndCompare(game, depth, alpha, beta, best);
}
