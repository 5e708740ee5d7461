// movegen - the legal moves of the side to move in the engine's fixed order,
// and the capture list of the quiescence search. Candidates come from the
// shapes of the pieces' moves; IsLegal alone decides which are kept.
#include <cstdio>

#include "game.h"

// Tries one candidate; stores it when legal. Returns 1 when it was stored.
static inline int TryCandidate(const Game* game, int inCheck, Move* list, int* count, int ff,
                               int fr, int tf, int tr, int promotion) {
  if (!OnBoard(tf, tr)) return 0;  // its text would not be a coordinate move
  Move move = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)promotion};
  if (*count >= MOVE_LIST_SIZE || !IsLegalMove(&move, game, inCheck)) return 0;
  list[(*count)++] = move;
  return 1;
}

// Walks the four rays of dirs from every piece of the given kind, in
// piece-list order, nearest square first; a ray ends at the first piece.
static void SlidingMoveGen(const Game* game, int inCheck, Move* list, int* count, int kind,
                           int firstOnly, const int dirs[4][2]) {
  const PieceEntry* pieces = game->sideToMove == 0 ? game->whitePieces : game->blackPieces;
  for (int i = 1; i < 16; i++) {
    if (pieces[i].kind != kind) continue;
    int ff = pieces[i].file, fr = pieces[i].rank;
    for (int d = 0; d < 4; d++) {
      int tf = ff + dirs[d][0], tr = fr + dirs[d][1];
      for (; OnBoard(tf, tr); tf += dirs[d][0], tr += dirs[d][1]) {
        if (TryCandidate(game, inCheck, list, count, ff, fr, tf, tr, 0) && firstOnly) return;
        if (game->board[tf][tr] != 0) break;
      }
    }
  }
}

static const int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};
static const int kDiagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

void ROKMoveGen(const Game* game, Move* list, int* count, int kind, int firstOnly) {
  SlidingMoveGen(game, InCheck(game->sideToMove, game), list, count, kind, firstOnly, kStraight);
}

void BSPMoveGen(const Game* game, Move* list, int* count, int kind, int firstOnly) {
  SlidingMoveGen(game, InCheck(game->sideToMove, game), list, count, kind, firstOnly, kDiagonal);
}

// MoveGen, given whether the side to move stands in check: that decides how
// each candidate is tested, and is worked out once for the whole list.
static int GenerateMoves(const Game* game, Move* list, int firstOnly, int inCheck) {
  int count = 0;
  int sign = game->sideToMove == 0 ? 1 : -1;
  const PieceEntry* pieces = sign > 0 ? game->whitePieces : game->blackPieces;

  SlidingMoveGen(game, inCheck, list, &count, sign * QUEEN, firstOnly, kStraight);
  if (firstOnly && count) return 1;
  SlidingMoveGen(game, inCheck, list, &count, sign * QUEEN, firstOnly, kDiagonal);
  if (firstOnly && count) return 1;
  SlidingMoveGen(game, inCheck, list, &count, sign * ROOK, firstOnly, kStraight);
  if (firstOnly && count) return 1;
  SlidingMoveGen(game, inCheck, list, &count, sign * BISHOP, firstOnly, kDiagonal);
  if (firstOnly && count) return 1;

  static const int knightJumps[8][2] = {{2, -1}, {2, 1}, {-2, -1}, {-2, 1},
                                        {1, -2}, {1, 2}, {-1, 2},  {-1, -2}};
  int lastRank = sign > 0 ? 7 : 0;
  for (int i = 1; i < 16 && pieces[i].kind != 0; i++) {
    int f = pieces[i].file, r = pieces[i].rank;
    if (pieces[i].kind == sign * PAWN) {
      int r1 = r + sign;
      int promotion = r1 == lastRank ? QUEEN : 0;
      if (TryCandidate(game, inCheck, list, &count, f, r, f, r1, promotion) && firstOnly) return 1;
      if (TryCandidate(game, inCheck, list, &count, f, r, f, r + 2 * sign, 0) && firstOnly)
        return 1;
      if (TryCandidate(game, inCheck, list, &count, f, r, f + 1, r1, promotion) && firstOnly)
        return 1;
      if (TryCandidate(game, inCheck, list, &count, f, r, f - 1, r1, promotion) && firstOnly)
        return 1;
    } else if (pieces[i].kind == sign * KNIGHT) {
      for (const auto& j : knightJumps)
        if (TryCandidate(game, inCheck, list, &count, f, r, f + j[0], r + j[1], 0) && firstOnly)
          return 1;
    }
  }

  if (pieces[0].kind != KING && pieces[0].kind != -KING) {
    printf("# DEBUG: Nulta figura != KRAL ??? BUG!\n");
    PrintPieces(*game);
    return count;
  }
  static const int kingSteps[10][2] = {{2, 0},  {-2, 0}, {1, 0},   {1, -1}, {1, 1},
                                       {0, -1}, {0, 1},  {-1, -1}, {-1, 0}, {-1, 1}};
  int f = pieces[0].file, r = pieces[0].rank;
  for (const auto& s : kingSteps)
    if (TryCandidate(game, inCheck, list, &count, f, r, f + s[0], r + s[1], 0) && firstOnly)
      return 1;
  return count;
}

int MoveGen(const Game* game, Move* list, int firstOnly) {
  return GenerateMoves(game, list, firstOnly, InCheck(game->sideToMove, game));
}

int SMoveGen(const Game* game, Move* list) {
  int inCheck = InCheck(game->sideToMove, game);
  int n = GenerateMoves(game, list, 0, inCheck);
  if (n <= 0) return 0;
  // SMove of every move: in check all are kept, otherwise only the captures.
  if (inCheck) return n;
  int kept = 0;
  for (int i = 0; i < n; i++)
    if (TakesAPiece(game, &list[i])) list[kept++] = list[i];
  return kept;
}
