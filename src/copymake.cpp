// copymake - a half-move played onto a copy of a position: the fast path of
// ordinary moves and captures, and the general path of every move.
#include "copymake.h"

#include <cstdio>

#include "boardcore.h"
#include "game.h"

// The one move history: the live game writes it, and every search its own copy.
Move historie[HISTORY_SIZE];

// The number printed as the line is one of the InternalErrorCode values passed by the callers
// below, so each code tells which look-up failed.
static const char* const kMoveError = "# Internal error (%s, line %d)\n";

// Moves the castling rook from its corner to the square beside the king.
static void MoveCastlingRook(Game* game, PieceEntry* list, int fromFile, int toFile, int rank,
                             InternalErrorCode missing) {
  // An empty corner has code 0, for which FindEntry returns -1, so castling without a rook there
  // ends in the error.
  int index = FindEntry(list, game->board[fromFile][rank], fromFile, rank);
  if (index < 0) InternalError(kMoveError, "makemove", missing);
  list[index].file = (uint8_t)toFile;
  // Read before ClearCode empties the corner.
  PieceCode rook = game->board[fromFile][rank];
  ClearCode(game, fromFile, rank);
  ClearCode(game, toFile, rank);
  PlaceCode(game, toFile, rank, rook);
}

static inline int BalanceOf(PieceCode code, int square) {
  // The table has one row per code from -KING to KING, shifted by KING so that the index starts at
  // 0. Other codes are worked out from file and rank: square 28 is file 4, rank 3.
  return code >= -KING && code <= KING ? kBalance.values[code + KING][square]
                                       : PieceBalance(code, square % 8, square / 8);
}

static inline int KindIndex(PieceCode code) {
  int kind = code > 0 ? code : -code;
  // An empty square and codes outside the piece range give -1, which the caller tests before it
  // indexes kindBits.
  return kind >= PAWN && kind <= KING ? kind - 1 : -1;
}

[[gnu::noinline]] void PlayAnyOnCopy(const Game* parent, const Move& move, Game* child,
                                     Move* history) {
  *child = *parent;
  int white = parent->sideToMove == 0;
  const PieceEntry* ownBefore = white ? parent->whitePieces : parent->blackPieces;
  const PieceEntry* enemyBefore = white ? parent->blackPieces : parent->whitePieces;
  PieceEntry* own = white ? child->whitePieces : child->blackPieces;
  PieceEntry* enemy = white ? child->blackPieces : child->whitePieces;
  int ff = move.from.file, fr = move.from.rank, tf = move.to.file, tr = move.to.rank;
  int from = SquareOf(ff, fr), to = SquareOf(tf, tr);
  PieceCode moving = parent->board[ff][fr];
  PieceCode target = parent->board[tf][tr];

  int i = FindEntry(ownBefore, moving, ff, fr);
  // Written out instead of calling InternalError, which would end the program before the board
  // could be shown.
  if (i < 0) {
    fprintf(stderr, kMoveError, "makemove", white ? kWhiteMoverMissing : kBlackMoverMissing);
    ShowBoardOfFault(parent);
    EndAfterInternalError();
  }
  own[i].file = (uint8_t)tf;
  own[i].rank = (uint8_t)tr;

  // What leaves the board: a captured piece, on the target square or passed
  // en passant.
  int takenSquare = -1;
  PieceCode taken = 0;
  if (target != 0) {
    int j = FindEntry(enemyBefore, target, tf, tr);
    if (j < 0)
      InternalError(kMoveError, "makemove", white ? kWhiteCaptureMissing : kBlackCaptureMissing);
    TakeEntry(enemyBefore, enemy, j);
    takenSquare = to;
    taken = target;
  } else if (tf == parent->epFile && (moving == PAWN || moving == -PAWN) && ff != tf) {
    // The passed pawn stands beside the mover, not on the target square: White's e5 to d6 takes
    // the pawn on d5, board[3][4].
    int victimRank = white ? 4 : 3;
    PieceCode victim = parent->board[tf][victimRank];
    int j = FindEntry(enemyBefore, victim, tf, victimRank);
    if (j < 0)
      InternalError(kMoveError, "makemove",
                    white ? kWhiteEnPassantMissing : kBlackEnPassantMissing);
    TakeEntry(enemyBefore, enemy, j);
    // An ordinary capture is overwritten by the mover; this square needs its own clearing.
    child->board[tf][victimRank] = 0;
    takenSquare = SquareOf(tf, victimRank);
    taken = victim;
  }

  Bitboard path = (Bitboard(1) << from) | (Bitboard(1) << to);
  Bitboard kept = takenSquare >= 0 ? ~(Bitboard(1) << takenSquare) : ~Bitboard(0);
  int mover = moving > 0 ? 0 : 1;
  int takenIndex = taken != 0 ? KindIndex(taken) : -1;
  int movingIndex = KindIndex(moving);
  child->board[ff][fr] = 0;
  child->board[tf][tr] = moving;
  child->colourBits[mover] = parent->colourBits[mover] ^ path;
  child->colourBits[1 - mover] = parent->colourBits[1 - mover] & kept;
  if (takenIndex >= 0) child->kindBits[takenIndex] = parent->kindBits[takenIndex] & kept;
  if (movingIndex >= 0) {
    // When a piece takes its own kind, both squares are set in one bitboard. The taken bit must go
    // first: rook takes rook leaves only from set, and the flip then leaves only to. Flipping the
    // parent's bits would clear both.
    Bitboard bits =
        movingIndex == takenIndex ? child->kindBits[movingIndex] : parent->kindBits[movingIndex];
    child->kindBits[movingIndex] = bits ^ path;
  }
  // Black's terms are negative, so subtracting a taken black piece raises the balance. A white
  // knight from f3 taking a pawn on e5 gives 33 - 32 + 12, a gain of 13.
  int32_t balance = parent->materialBalance + BalanceOf(moving, to) - BalanceOf(moving, from);
  if (taken != 0) balance -= BalanceOf(taken, takenSquare);
  child->materialBalance = balance;
  PieceCode kind = ownBefore[i].kind;
  TakeRights(parent, child, RightsLost(white, kind > 0 ? kind : -kind, ff, target, tf, tr));

  if (kind == PAWN || kind == -PAWN) {
    // Set after any double step, whether or not an enemy pawn can take: e2 to e4 gives file 4.
    child->epFile = (int8_t)(tr - fr == (white ? 2 : -2) ? tf : -1);
    if (tr == (white ? 7 : 0)) {
      if (move.promotion == 0) InternalError(kMoveError, "makemove", kPromotionMissing);
      PieceCode promoted = (PieceCode)(white ? move.promotion : -move.promotion);
      own[i].kind = promoted;
      // The steps above counted a pawn on the last rank; it is taken off again before the promoted
      // piece is placed.
      ClearCode(child, tf, tr);
      PlaceCode(child, tf, tr, promoted);
    }
  } else {
    child->epFile = -1;
    // A king leaving file 4 for file 6 or 2 moves two files, which no ordinary king step does.
    if ((kind == KING || kind == -KING) && ff == 4) {
      if (tf == 6 && fr == 0) {
        child->whiteCastled = 1;
        MoveCastlingRook(child, child->whitePieces, 7, 5, 0, kWhiteShortRookMissing);
      } else if (tf == 2 && fr == 0) {
        child->whiteCastled = 1;
        MoveCastlingRook(child, child->whitePieces, 0, 3, 0, kWhiteLongRookMissing);
      } else if (tf == 6 && fr == 7) {
        child->blackCastled = 1;
        MoveCastlingRook(child, child->blackPieces, 7, 5, 7, kBlackShortRookMissing);
      } else if (tf == 2 && fr == 7) {
        child->blackCastled = 1;
        MoveCastlingRook(child, child->blackPieces, 0, 3, 7, kBlackLongRookMissing);
      }
    }
  }

  // The first move from ply 0 is recorded at index 1.
  child->ply = parent->ply + 1;
  // The history has room for every line we play; never write past it.
  if (child->ply > 0 && child->ply < HISTORY_SIZE) history[child->ply] = move;
  child->sideToMove = (int8_t)(white ? 1 : 0);
}

void PlayOnCopy(const Game* parent, const Move& move, Game* child, Move* history) {
  // The hint -1 makes MoverEntry search the list.
  PlayFromEntry(parent, move, -1, child, history);
}

// Defined here because kMoveError is local to this file, while the inline PlayFromEntry needs the
// report too.
[[noreturn]] void CaptureEntryMissing(int white) {
  InternalError(kMoveError, "makemove", white ? kWhiteCaptureMissing : kBlackCaptureMissing);
}
