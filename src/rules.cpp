// rules - check detection, the geometry of pawn moves and paths, move
// validation, the piece-list operations and the quiescence move test.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game.h"

ProgramEnd internalErrorEnd = exit;

[[noreturn]] void EndAfterInternalError() {
  internalErrorEnd(0);
  exit(0);  // a hook that returned still ends the program
}

[[noreturn]] void InternalError(const char* format, const char* unit, int line) {
  fprintf(stderr, format, unit, line);
  EndAfterInternalError();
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

// The first piece met walking from (file, rank) in direction (df, dr), or 0.
static inline PieceCode FirstOnRay(const PieceCode board[8][8], int file, int rank, int df,
                                   int dr) {
  for (file += df, rank += dr; OnBoard(file, rank); file += df, rank += dr) {
    PieceCode code = board[file][rank];
    if (code != 0) return code;
  }
  return 0;
}

// Whether the king of side on (kf, kr) is attacked on board; (okf, okr) is
// the other king's square. Works outwards from the king and stops at the
// first attacker found.
static int KingAttacked(const PieceCode board[8][8], int side, int kf, int kr, int okf, int okr) {
  int sign = side == 0 ? -1 : 1;  // sign of the attackers' codes
  PieceCode rook = (PieceCode)(sign * ROOK), queen = (PieceCode)(sign * QUEEN);
  PieceCode bishop = (PieceCode)(sign * BISHOP), knight = (PieceCode)(sign * KNIGHT);
  PieceCode pawn = (PieceCode)(sign * PAWN);

  static const int straight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& d : straight) {
    PieceCode code = FirstOnRay(board, kf, kr, d[0], d[1]);
    if (code == rook || code == queen) return 1;
  }
  int pawnRank = side == 0 ? kr + 1 : kr - 1;
  if (OnBoard(kf + 1, pawnRank) && board[kf + 1][pawnRank] == pawn) return 1;
  if (OnBoard(kf - 1, pawnRank) && board[kf - 1][pawnRank] == pawn) return 1;
  static const int diagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (const auto& d : diagonal) {
    PieceCode code = FirstOnRay(board, kf, kr, d[0], d[1]);
    if (code == bishop || code == queen) return 1;
  }
  static const int jumps[8][2] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2},
                                  {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
  for (const auto& j : jumps) {
    int f = kf + j[0], r = kr + j[1];
    if (OnBoard(f, r) && board[f][r] == knight) return 1;
  }
  // Two kings side by side attack each other.
  return abs(kr - okr) <= 1 && abs(kf - okf) <= 1;
}

int InCheck(int side, const Game* game) {
  const PieceEntry& king = side == 0 ? game->whitePieces[0] : game->blackPieces[0];
  const PieceEntry& other = side == 0 ? game->blackPieces[0] : game->whitePieces[0];
  return SquareAttacked(game, side, SquareOf(king.file, king.rank),
                        game->colourBits[0] | game->colourBits[1], 0,
                        SquareOf(other.file, other.rank));
}

// Whether the king of side stands attacked once move is played on game. Only
// the board and the kings' squares decide that, so the move is played on a
// copy of the board alone, the way move execution would play it: a capture
// replaces the taken piece, en passant also clears the passed pawn, and
// castling brings the rook beside the king.
static int LeavesKingAttacked(const Game* game, const Move& move, int side) {
  PieceCode board[8][8];
  memcpy(board, game->board, sizeof board);
  const PieceEntry& king = side == 0 ? game->whitePieces[0] : game->blackPieces[0];
  const PieceEntry& other = side == 0 ? game->blackPieces[0] : game->whitePieces[0];
  int kf = king.file, kr = king.rank;
  int ff = move.from.file, fr = move.from.rank, tf = move.to.file, tr = move.to.rank;
  PieceCode p = board[ff][fr];
  if (board[tf][tr] == 0 && tf == game->epFile && (p == PAWN || p == -PAWN) && ff != tf)
    board[tf][game->sideToMove == 0 ? 4 : 3] = 0;
  board[tf][tr] = p;
  board[ff][fr] = 0;
  if (p == KING || p == -KING) {
    if (ff == kf && fr == kr) kf = tf, kr = tr;
    if (ff == 4 && (fr == 0 || fr == 7) && (tf == 6 || tf == 2)) {
      int corner = tf == 6 ? 7 : 0, beside = tf == 6 ? 5 : 3;
      board[beside][fr] = board[corner][fr];
      board[corner][fr] = 0;
    }
  }
  return KingAttacked(board, side, kf, kr, other.file, other.rank);
}

// For a move of a piece other than the king, and no en-passant capture, from
// a position where the king of side is not attacked: the only attack the move
// can open is a discovered one, along the line from the king through the
// from-square. Walks that line as the board will be after the move.
static int UncoversKing(const Game* game, const Move& move, int side) {
  const PieceEntry& king = side == 0 ? game->whitePieces[0] : game->blackPieces[0];
  int df = move.from.file - king.file, dr = move.from.rank - king.rank;
  if (df == 0 && dr == 0) return 0;
  if (df != 0 && dr != 0 && abs(df) != abs(dr)) return 0;  // not on one line with the king
  int sx = (df > 0) - (df < 0), sy = (dr > 0) - (dr < 0);
  int sign = side == 0 ? -1 : 1;  // sign of the attackers' codes
  PieceCode slider = (PieceCode)(sign * (sx == 0 || sy == 0 ? ROOK : BISHOP));
  PieceCode queen = (PieceCode)(sign * QUEEN);
  for (int f = king.file + sx, r = king.rank + sy; OnBoard(f, r); f += sx, r += sy) {
    if (f == move.to.file && r == move.to.rank) return 0;      // the moved piece blocks the line
    if (f == move.from.file && r == move.from.rank) continue;  // left empty by the move
    PieceCode code = game->board[f][r];
    if (code != 0) return code == slider || code == queen;
  }
  return 0;
}

// Whether the move leaves the king of side attacked; attackedNow tells
// whether it is attacked before the move (-1: not known).
static int MoveLeavesKingAttacked(const Game* game, const Move& move, int side, int attackedNow) {
  PieceCode p = game->board[move.from.file][move.from.rank];
  int enPassant = game->board[move.to.file][move.to.rank] == 0 && move.to.file == game->epFile &&
                  (p == PAWN || p == -PAWN) && move.from.file != move.to.file;
  if (attackedNow == 0 && p != KING && p != -KING && !enPassant)
    return UncoversKing(game, move, side);
  return LeavesKingAttacked(game, move, side);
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

// The king rule: a step to a neighbouring square, or castling.
static int KingCanMove(const Move* move, const Game* game) {
  int df = move->to.file - move->from.file;
  int dr = move->to.rank - move->from.rank;
  if (df >= -1 && df <= 1 && dr >= -1 && dr <= 1) return 1;
  if (dr != 0 || (df != 2 && df != -2)) return 0;
  int white = game->board[move->from.file][move->from.rank] > 0;
  int side = white ? 0 : 1;
  int rank = white ? 0 : 7;
  if (df == 2) {
    if (!(white ? game->whiteShortCastle : game->blackShortCastle)) return 0;
    if (game->board[5][rank] != 0 || game->board[6][rank] != 0) return 0;
  } else {
    if (!(white ? game->whiteLongCastle : game->blackLongCastle)) return 0;
    if (game->board[3][rank] != 0 || game->board[2][rank] != 0 || game->board[1][rank] != 0)
      return 0;
  }
  if (InCheck(side, game)) return 0;  // no castling out of check
  // Nor over an attacked square: try the king's one-square step from e1 or e8.
  Move step = {{4, (uint8_t)rank}, {(uint8_t)(df == 2 ? 5 : 3), (uint8_t)rank}, 0};
  return !LeavesKingAttacked(game, step, side);
}

int PieceCanMove(const Move* move, const Game* game) {
  int df = abs(move->to.file - move->from.file);
  int dr = abs(move->to.rank - move->from.rank);
  switch (abs(game->board[move->from.file][move->from.rank])) {
    case PAWN: return PawnCanMove(move, game);
    case KNIGHT: return (df == 2 && dr == 1) || (df == 1 && dr == 2);
    case BISHOP: return df == dr;
    case ROOK: return df == 0 || dr == 0;
    case QUEEN: return df == dr || df == 0 || dr == 0;
    case KING: return KingCanMove(move, game);
    default: return 0;
  }
}

int TahFigurou2(const Move* move, const Game* game) {
  switch (abs(game->board[move->from.file][move->from.rank])) {
    case PAWN: return PawnCanMove(move, game);
    case KING: return KingCanMove(move, game);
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

// The rules of IsLegal on a move record; text names the move in reports.
static int LegalMove(const Move& move, const Game* game, int report, const char* text,
                     int attackedNow) {
  PieceCode p = game->board[move.from.file][move.from.rank];
  PieceCode t = game->board[move.to.file][move.to.rank];
  int side = game->sideToMove;
  // Only a piece of the side to move can be tried.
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
  if (kind == PAWN && move.to.rank == (p > 0 ? 7 : 0) && move.promotion == 0) {
    Report(report, "no promotion piece", text);
    return 0;
  }
  if (MoveLeavesKingAttacked(game, move, side, attackedNow)) {
    Report(report, "moving into check", text);
    return 0;
  }
  return 1;
}

int IsLegal(const char* text, const Game* game, int report) {
  Move move = MoveFromText(text);
  move.promotion = (uint8_t)(text[4] != 0 ? StrToPrm(text + 4) : 0);
  return LegalMove(move, game, report, text, -1);
}

int IsLegalMove(const Move* move, const Game* game, int inCheck) {
  return LegalMove(*move, game, 0, nullptr, inCheck);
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
  if (i == 16) InternalError("Internal error (%s, line %d)\n", "rules", kPieceListFull);
  for (; i < 15; i++) list[i] = list[i + 1];
  list[15].kind = 0;
}

// ---------------------------------------------------------------- quiescence

int SMove(const Game* game, const Move* move) {
  return TakesAPiece(game, move) || InCheck(game->sideToMove, game);
}
