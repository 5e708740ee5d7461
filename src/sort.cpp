// sort - orders the root moves by their scores from the previous iteration.
#include "game.h"

// Selection sort with swaps, highest score first. Among equal scores the
// first one found is taken, so equal moves may change their relative order.
void Sort(Move* moves, int* scores, int n) {
  for (int i = 0; i < n - 1; i++) {
    int top = i;
    for (int j = i + 1; j < n; j++)
      if (scores[j] > scores[top]) top = j;
    if (top != i) {
      Move m = moves[i];
      moves[i] = moves[top];
      moves[top] = m;
      int s = scores[i];
      scores[i] = scores[top];
      scores[top] = s;
    }
  }
}
