// rules - check detection, the geometry of pawn moves and paths, move
// validation, the piece-list operations and the quiescence move test.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boardcore.h"
#include "copymake.h"
#include "game.h"
#include "testonly.h"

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

int InCheck(int side, const Game* game) {
  const PieceEntry& king = side == 0 ? game->whitePieces[0] : game->blackPieces[0];
  const PieceEntry& other = side == 0 ? game->blackPieces[0] : game->whitePieces[0];
  return KingSquareAttacked(game->colourBits, game->kindBits, side, SquareOf(king.file, king.rank),
                            game->colourBits[0] | game->colourBits[1], 0,
                            SquareOf(other.file, other.rank));
}

// Whether the king of side stands attacked once move is played on game. Only
// where the pieces stand and the kings' squares decide that, so the move is
// played on copies of the bitboards alone, the way move execution would play
// it: a capture replaces the taken piece, en passant also clears the passed
// pawn, and castling brings the rook beside the king.
static int LeavesKingAttacked(const Game* game, const Move& move, int side) {
  Bitboard colours[2] = {game->colourBits[0], game->colourBits[1]};
  Bitboard kinds[6];
  for (int k = 0; k < 6; k++) kinds[k] = game->kindBits[k];
  const PieceEntry& king = side == 0 ? game->whitePieces[0] : game->blackPieces[0];
  const PieceEntry& other = side == 0 ? game->blackPieces[0] : game->whitePieces[0];
  int kf = king.file, kr = king.rank;
  int ff = move.from.file, fr = move.from.rank, tf = move.to.file, tr = move.to.rank;
  PieceCode p = game->board[ff][fr];
  PieceCode t = game->board[tf][tr];
  if (t == 0 && tf == game->epFile && (p == PAWN || p == -PAWN) && ff != tf) {
    int passed = tf + 8 * (game->sideToMove == 0 ? 4 : 3);
    LiftBits(colours, kinds, passed, game->board[tf][passed >> 3]);
  }
  LiftBits(colours, kinds, SquareOf(tf, tr), t);
  LiftBits(colours, kinds, SquareOf(ff, fr), p);
  DropBits(colours, kinds, SquareOf(tf, tr), p);
  if (p == KING || p == -KING) {
    if (ff == kf && fr == kr) kf = tf, kr = tr;
    if (ff == 4 && (fr == 0 || fr == 7) && (tf == 6 || tf == 2)) {
      // The square beside the king takes whatever stood in the corner.
      int cornerFile = tf == 6 ? 7 : 0, besideFile = tf == 6 ? 5 : 3;
      PieceCode rook = game->board[cornerFile][fr];
      LiftBits(colours, kinds, SquareOf(besideFile, fr), game->board[besideFile][fr]);
      LiftBits(colours, kinds, SquareOf(cornerFile, fr), rook);
      DropBits(colours, kinds, SquareOf(besideFile, fr), rook);
    }
  }
  return KingSquareAttacked(colours, kinds, side, SquareOf(kf, kr), colours[0] | colours[1], 0,
                            SquareOf(other.file, other.rank));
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
  Move move = StrToMove(text);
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
static int LegalMove(const Move& move, const Game* game, int report, const char* text) {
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
  if (LeavesKingAttacked(game, move, side)) {
    Report(report, "moving into check", text);
    return 0;
  }
  return 1;
}

int IsLegal(const char* text, const Game* game, int report) {
  return LegalMove(StrToMove(text), game, report, text);
}

int IsPlayableMoveStr(const char* text, const Game* game) {
  return IsMoveStr(text) && IsPossible(text, game, 0) && IsLegal(text, game, 0);
}

int IsLegalMove(const Move* move, const Game* game) {
  return LegalMove(*move, game, 0, nullptr);
}

// ---------------------------------------------------------------- piece lists

int FindPiece(Square square, const Game* game, const PieceEntry* list, int* index) {
  int i = FindEntry(list, game->board[square.file][square.rank], square.file, square.rank);
  if (i < 0) return 0;
  *index = i;
  return 1;
}

void RemovePiece(PieceEntry* list) {
  int i = 0;
  while (i < 16 && list[i].kind != 0) i++;
  if (i == 16) InternalError("Internal error (%s, line %d)\n", "rules", kPieceListFull);
  TakeEntry(list, list, i);
}

// ---------------------------------------------------------------- quiescence

int SMove(const Game* game, const Move* move) {
  return TakesAPiece(game, move) || InCheck(game->sideToMove, game);
}
