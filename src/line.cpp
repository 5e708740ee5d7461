// line - completes and prints the line of play the search expects.
#include "line.h"

#include <cstring>

#include "frontier.h"

int CompleteLine(const Game* root, Move* line, int length, int depth, Move* history) {
  if (length <= 0 || length >= depth || length >= LINE_PLIES) return length;
  Game position = *root;
  for (int i = 0; i < length; i++) {
    Game next;
    PlayOnCopy(&position, line[i], &next, history);
    position = next;
  }
  Move moves[MOVE_LIST_SIZE];
  int n = MoveGen(&position, moves, 0);
  if (n == 0) return length;
  // The leaf walk keeps the first move with the highest score.
  int best = -MATE_SCORE - 1;
  for (int i = 0; i < n; i++) {
    int v = -ScoreAfterMove(&position, moves[i], 1, MATE_SCORE + 1, nullptr, history);
    if (v > best) {
      best = v;
      line[length] = moves[i];
    }
  }
  return length + 1;
}

void LineToText(const Move* line, int length, char* text, int size) {
  int used = 0;
  text[0] = 0;
  for (int i = 0; i < length && used + 7 < size; i++) {
    char move[6] = {0};
    MoveToStr(line[i], move);
    used += snprintf(text + used, (size_t)(size - used), i == 0 ? "%s" : " %s", move);
  }
}
