// rules - check detection, the geometry of pawn moves and paths, move
// validation, the piece-list operations and the quiescence move test.
#include <cstdio>
#include <cstdlib>

#include "game.h"

[[noreturn]] void InternalError(const char* format, const char* unit, int line) {
  fprintf(stderr, format, unit, line);
  exit(0);
}

int IsMoveStr(const char* text) {
  // Tested in the order first, third, second, fourth; a NUL fails its test,
  // so the third character is never read past a terminated text.
  if (text[0] < 'a' || text[0] > 'h') return 0;
  if (text[1] == 0) return 0;
  if (text[2] < 'a' || text[2] > 'h') return 0;
  if (text[1] < '1' || text[1] > '8') return 0;
  if (text[3] < '1' || text[3] > '8') return 0;
  return 1;
}

// ---------------------------------------------------------------- check

static inline int OnBoard(int file, int rank) {
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// The first piece met walking from (file, rank) in direction (df, dr), or 0.
static inline PieceCode FirstOnRay(const Game* game, int file, int rank, int df, int dr) {
  for (file += df, rank += dr; OnBoard(file, rank); file += df, rank += dr) {
    PieceCode code = game->board[file][rank];
    if (code != 0) return code;
  }
  return 0;
}

int InCheck(int side, const Game* game) {
  const PieceEntry& king = side == 0 ? game->whitePieces[0] : game->blackPieces[0];
  const PieceEntry& other = side == 0 ? game->blackPieces[0] : game->whitePieces[0];
  int kf = king.file, kr = king.rank;
  int sign = side == 0 ? -1 : 1;  // sign of the attackers' codes
  PieceCode rook = (PieceCode)(sign * ROOK), queen = (PieceCode)(sign * QUEEN);
  PieceCode bishop = (PieceCode)(sign * BISHOP), knight = (PieceCode)(sign * KNIGHT);
  PieceCode pawn = (PieceCode)(sign * PAWN);

  static const int straight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& d : straight) {
    PieceCode code = FirstOnRay(game, kf, kr, d[0], d[1]);
    if (code == rook || code == queen) return 1;
  }
  int pawnRank = side == 0 ? kr + 1 : kr - 1;
  if (OnBoard(kf + 1, pawnRank) && game->board[kf + 1][pawnRank] == pawn) return 1;
  if (OnBoard(kf - 1, pawnRank) && game->board[kf - 1][pawnRank] == pawn) return 1;
  static const int diagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (const auto& d : diagonal) {
    PieceCode code = FirstOnRay(game, kf, kr, d[0], d[1]);
    if (code == bishop || code == queen) return 1;
  }
  static const int jumps[8][2] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2},
                                  {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
  for (const auto& j : jumps) {
    int f = kf + j[0], r = kr + j[1];
    if (OnBoard(f, r) && game->board[f][r] == knight) return 1;
  }
  if (abs(king.rank - other.rank) <= 1 && abs(king.file - other.file) <= 1) return 1;
  return 0;
}

// ---------------------------------------------------------------- geometry

int PawnCanMove(const Move* move, const Game* game) {
  int df = move->to.file - move->from.file;
  int dr = move->to.rank - move->from.rank;
  int toEmpty = game->board[move->to.file][move->to.rank] == 0;
  int forward, startRank, epRank;
  if (game->sideToMove == 0) {
    forward = 1, startRank = 1, epRank = 5;
  } else if (game->sideToMove == 1) {
    forward = -1, startRank = 6, epRank = 2;
  } else {
    return 0;
  }
  if (df == 0) {
    if (dr == forward) return toEmpty;
    if (dr == 2 * forward)
      return move->from.rank == startRank &&
             game->board[move->from.file][startRank + forward] == 0 && toEmpty;
    return 0;
  }
  if ((df != 1 && df != -1) || dr != forward) return 0;
  if (!toEmpty) return 1;
  return game->epFile == move->to.file && move->to.rank == epRank;
}

int EmptyPath(const Move* move, const Game* game) {
  int df = move->to.file - move->from.file;
  int dr = move->to.rank - move->from.rank;
  int dx = (df > 0) - (df < 0), dy = (dr > 0) - (dr < 0);
  int file = move->from.file + dx, rank = move->from.rank + dy;
  // A coordinate that does not move sets no limit; the other stops the walk.
  while ((dx == 0 || file != move->to.file) && (dy == 0 || rank != move->to.rank)) {
    if (!OnBoard(file, rank)) break;
    if (game->board[file][rank] != 0) return 0;
    if (dx == 0 && dy == 0) break;
    file += dx;
    rank += dy;
  }
  if (dx == 0 && dy == 0) return game->board[move->from.file][move->from.rank] == 0;
  return 1;
}

// ---------------------------------------------------------------- validation

static void Report(int report, const char* reason, const char* text) {
  if (report) printf("# Illegal move (%s): %s\n", reason, text);
}

static Move MoveFromText(const char* text) {
  Move move;
  StrToSqr(text, &move.from);
  StrToSqr(text + 2, &move.to);
  move.promotion = 0;
  return move;
}

// Castling conditions of the king rule; scratch is the caller's own copy.
static int KingCanMove(const Move* move, const Game* game, Game* scratch) {
  int df = move->to.file - move->from.file;
  int dr = move->to.rank - move->from.rank;
  if (df >= -1 && df <= 1 && dr >= -1 && dr <= 1) return 1;
  if (dr != 0 || (df != 2 && df != -2)) return 0;
  int white = game->board[move->from.file][move->from.rank] > 0;
  int side = white ? 0 : 1;
  int rank = white ? 0 : 7;
  const char* step;
  if (df == 2) {
    if (!(white ? game->whiteShortCastle : game->blackShortCastle)) return 0;
    if (game->board[5][rank] != 0 || game->board[6][rank] != 0) return 0;
    step = white ? "e1f1" : "e8f8";
  } else {
    if (!(white ? game->whiteLongCastle : game->blackLongCastle)) return 0;
    if (game->board[3][rank] != 0 || game->board[2][rank] != 0 || game->board[1][rank] != 0)
      return 0;
    step = white ? "e1d1" : "e8d8";
  }
  if (InCheck(side, game)) return 0;
  *scratch = *game;
  MakeMoveStr(step, scratch);
  return !InCheck(side, scratch);
}

int PieceCanMove(const Move* move, const Game* game) {
  static Game TH;
  int df = abs(move->to.file - move->from.file);
  int dr = abs(move->to.rank - move->from.rank);
  switch (abs(game->board[move->from.file][move->from.rank])) {
    case PAWN: return PawnCanMove(move, game);
    case KNIGHT: return (df == 2 && dr == 1) || (df == 1 && dr == 2);
    case BISHOP: return df == dr;
    case ROOK: return df == 0 || dr == 0;
    case QUEEN: return df == dr || df == 0 || dr == 0;
    case KING: return KingCanMove(move, game, &TH);
    default: return 0;
  }
}

int TahFigurou2(const Move* move, const Game* game) {
  static Game TH;
  switch (abs(game->board[move->from.file][move->from.rank])) {
    case PAWN: return PawnCanMove(move, game);
    case KING: return KingCanMove(move, game, &TH);
    default: return 0;
  }
}

static inline int BelongsToSide(PieceCode code, int side) {
  return side == 0 ? code > 0 : code < 0;
}

int IsPossible(const char* text, const Game* game, int report) {
  Move move = MoveFromText(text);
  PieceCode p = game->board[move.from.file][move.from.rank];
  if (p == 0) {
    Report(report, "nothing to move", text);
    return 0;
  }
  if (!BelongsToSide(p, game->sideToMove)) {
    Report(report, "not your figure", text);
    return 0;
  }
  if (!PieceCanMove(&move, game)) {
    Report(report, "ambiguous move", text);
    return 0;
  }
  int kind = abs(p);
  if ((kind == BISHOP || kind == ROOK || kind == QUEEN) && !EmptyPath(&move, game)) {
    Report(report, "occupied way", text);
    return 0;
  }
  return 1;
}

int IsLegal(const char* text, const Game* game, int report) {
  static Game lGame;
  Move move = MoveFromText(text);
  PieceCode p = game->board[move.from.file][move.from.rank];
  PieceCode t = game->board[move.to.file][move.to.rank];
  int side = game->sideToMove;
  // Only a piece of the side to move can be tried on the scratch copy.
  if (p == 0) {
    Report(report, "nothing to move", text);
    return 0;
  }
  if (!BelongsToSide(p, side)) {
    Report(report, "not your figure", text);
    return 0;
  }
  if (t != 0 && BelongsToSide(t, side)) {
    Report(report, "can't take own figure", text);
    return 0;
  }
  // A king is never taken: the king in entry 0 of its list must stay. A king
  // stands attacked with its side not to move only after "white" or "black".
  if (t == KING || t == -KING) {
    Report(report, "can't take the king", text);
    return 0;
  }
  int kind = abs(p);
  if ((kind == PAWN || kind == KING) && !TahFigurou2(&move, game)) {
    Report(report, "ambiguous move", text);
    return 0;
  }
  // A pawn reaching its last rank must name the piece it becomes.
  if (kind == PAWN && move.to.rank == (p > 0 ? 7 : 0) && StrToPrm(text + 4) == 0) {
    Report(report, "no promotion piece", text);
    return 0;
  }
  lGame = *game;
  MakeMoveStr(text, &lGame);
  if (InCheck(side, &lGame)) {
    Report(report, "moving into check", text);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- piece lists

int FindPiece(Square square, const Game* game, const PieceEntry* list, int* index) {
  PieceCode code = game->board[square.file][square.rank];
  if (code == 0) return 0;  // an empty square must never match a free entry
  for (int i = 0; i < 16; i++) {
    if (list[i].kind == code && list[i].file == square.file && list[i].rank == square.rank) {
      *index = i;
      return 1;
    }
  }
  return 0;
}

void RemovePiece(PieceEntry* list) {
  int i = 0;
  while (i < 16 && list[i].kind != 0) i++;
  if (i == 16) InternalError("Internal error (%s, line %d)\n", "rules", 457);
  for (; i < 15; i++) list[i] = list[i + 1];
  list[15].kind = 0;
}

// ---------------------------------------------------------------- quiescence

int SMove(const Game* game, const Move* move) {
  PieceCode target = game->board[move->to.file][move->to.rank];
  if (target != 0 && target != KING && target != -KING) return 1;
  return InCheck(game->sideToMove, game);
}
