// search - the fail-soft alpha-beta search and the capture search below its
// leaves, in which the side to move may pass instead of capturing.
#include "game.h"

int SIQ = 0;
long long searchNodes = 0;
int searchAborted = 0;

// Every 4096 nodes, a few milliseconds, the search asks the clock whether to
// stop; the other nodes pay only for the test of the count.
static inline int MustUnwind() {
  if ((searchNodes & 4095) == 0 && ThinkingMustStop()) searchAborted = 1;
  return searchAborted;
}

int AlphaBeta(const Game* game, int depth, int alpha, int beta) {
  if (MustUnwind()) return 0;
  if (depth <= 0) return SIQ >= 0 ? Evaluate(game) : SilentAlphaBeta(game, depth, alpha, beta, 0);
  if (depth > MAX_SEARCH_DEPTH) depth = MAX_SEARCH_DEPTH;  // keeps every line inside the history
  Move list[MOVE_LIST_SIZE];
  int n = MoveGen(game, list, 0);
  if (n == 0) return Evaluate(game);
  if (beta < -9999) return -MATE_SCORE;
  int best = -MATE_SCORE;
  for (int i = 0; i < n; i++) {
    Game copy = *game;
    MakeMove(list[i], &copy);
    searchNodes++;
    if (best > alpha) alpha = best;
    int v = -AlphaBeta(&copy, depth - 1, -beta, -alpha);
    if (searchAborted) return 0;
    if (v > best) best = v;
    if (best >= beta) break;
  }
  return best;
}

int SilentAlphaBeta(const Game* game, int depth, int alpha, int beta, int passed) {
  if (MustUnwind()) return 0;
  // The capture search ends at SIQ, and never deeper than its fixed bound.
  if (SIQ >= depth || depth <= -MAX_QUIESCENCE_PLY)
    return depth < 0 ? EvaluateM(game) : Evaluate(game);
  Move list[MOVE_LIST_SIZE];
  int n = SMoveGen(game, list);
  int best = -MATE_SCORE;
  if (beta >= -9999 && n > 0) {
    for (int i = 0; i < n; i++) {
      Game copy = *game;
      MakeMove(list[i], &copy);
      searchNodes++;
      if (best > alpha) alpha = best;
      int v = -SilentAlphaBeta(&copy, depth - 1, -beta, -alpha, 0);
      if (searchAborted) return 0;
      if (v > best) best = v;
      if (best >= beta) break;
    }
    if (passed == 1) return best;
  } else if (passed == 1) {
    return n == 0 ? EvaluateM(game) : -MATE_SCORE;
  }
  // The pass: the same position with the other side to move.
  Game copy = *game;
  copy.sideToMove = (int8_t)(copy.sideToMove == 0 ? 1 : 0);
  copy.epFile = -1;
  searchNodes++;
  int v = -SilentAlphaBeta(&copy, depth - 1, -beta, -alpha, 1);
  return best > v ? best : v;
}
