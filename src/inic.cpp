// inic - setting up positions: the standard start and positions given in FEN.
#include <cctype>
#include <climits>
#include <cstring>

#include "boardcore.h"
#include "game.h"

void InitGame(Game* game) {
  static const PieceCode backRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
  // List order: king, queen, rooks a and h, knights b and g, bishops c and f.
  static const int pieceFiles[8] = {4, 3, 0, 7, 1, 6, 2, 5};
  memset(game->board, 0, sizeof game->board);
  for (int file = 0; file < 8; file++) {
    game->board[file][0] = backRank[file];
    game->board[file][1] = PAWN;
    game->board[file][6] = -PAWN;
    game->board[file][7] = (PieceCode)-backRank[file];
  }
  for (int i = 0; i < 8; i++) {
    int file = pieceFiles[i];
    game->whitePieces[i] = {backRank[file], (uint8_t)file, 0};
    game->blackPieces[i] = {(PieceCode)-backRank[file], (uint8_t)file, 7};
    game->whitePieces[8 + i] = {PAWN, (uint8_t)i, 1};
    game->blackPieces[8 + i] = {-PAWN, (uint8_t)i, 6};
  }
  game->whiteShortCastle = game->whiteLongCastle = 1;
  game->blackShortCastle = game->blackLongCastle = 1;
  game->whiteCastled = game->blackCastled = 0;
  game->sideToMove = 0;
  game->epFile = -1;
  game->ply = 0;
  SyncBoardCore(game);
}

// The piece code a placement character names, or 0.
static PieceCode FenPiece(char c) {
  switch (c) {
    case 'P': return PAWN;
    case 'B': return BISHOP;
    case 'N': return KNIGHT;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    case 'p': return -PAWN;
    case 'b': return -BISHOP;
    case 'n': return -KNIGHT;
    case 'r': return -ROOK;
    case 'q': return -QUEEN;
    case 'k': return -KING;
    default: return 0;
  }
}

// The ply of a FEN's full-move number: any number is taken, but held within
// 1..MAX_SETUP_MOVE_NUMBER, so that the history keeps room for a whole game
// after it (a number beyond that is beyond any real game).
static long PlyFromFen(const char* side, const char* fullmoveNumber) {
  const char* c = fullmoveNumber;
  long long number = 1;
  int outOfRange = 0;
  if (!isspace((unsigned char)*c) && !ReadWholeNumber(&c, LLONG_MIN, LLONG_MAX, &number, &outOfRange))
    number = outOfRange && fullmoveNumber[0] != '-' ? MAX_SETUP_MOVE_NUMBER : 1;
  if (number < 1) number = 1;
  if (number > MAX_SETUP_MOVE_NUMBER) number = MAX_SETUP_MOVE_NUMBER;
  return side[0] == 'w' ? 2 * number - 2 : 2 * number - 1;
}

static void AddToList(PieceEntry* list, int* used, PieceCode code, int file, int rank) {
  if (code == KING || code == -KING) {
    list[0] = {code, (uint8_t)file, (uint8_t)rank};
  } else if (*used < 16) {
    list[(*used)++] = {code, (uint8_t)file, (uint8_t)rank};
  }
}

static int RightHolds(const Game* game, int kingFile, int rank, int rookFile, PieceCode sign) {
  return game->board[kingFile][rank] == sign * KING && game->board[rookFile][rank] == sign * ROOK;
}

// An en-passant file counts only when an enemy pawn stands there as a double
// step would just have left it.
static int EpFileFits(const Game* game, int file) {
  if (game->sideToMove == 0)
    return game->board[file][4] == -PAWN && game->board[file][5] == 0 && game->board[file][6] == 0;
  return game->board[file][3] == PAWN && game->board[file][2] == 0 && game->board[file][1] == 0;
}

void InitGameFromFen(Game* game, const char* placement, const char* side, const char* castling,
                     const char* enPassant, const char* halfmoveClock, const char* fullmoveNumber) {
  (void)halfmoveClock;  // the engine keeps no fifty-move count
  memset(game->board, 0, sizeof game->board);
  memset(game->whitePieces, 0, sizeof game->whitePieces);
  memset(game->blackPieces, 0, sizeof game->blackPieces);
  int whiteUsed = 1, blackUsed = 1;  // entry 0 is kept for the king
  int rank = 7, file = 0;
  for (const char* c = placement; *c; c++) {
    PieceCode code = FenPiece(*c);
    if (*c == '/') {
      rank--;
      file = 0;
    } else if (*c >= '1' && *c <= '8') {
      file += *c - '0';
    } else if (code != 0) {
      if (file >= 0 && file < 8 && rank >= 0 && rank < 8) {
        game->board[file][rank] = code;
        if (code > 0) AddToList(game->whitePieces, &whiteUsed, code, file, rank);
        else AddToList(game->blackPieces, &blackUsed, code, file, rank);
      }
      file++;
    }
  }
  game->sideToMove = side[0] == 'w' ? 0 : 1;
  game->ply = (int32_t)PlyFromFen(side, fullmoveNumber);

  game->epFile = -1;
  if (enPassant[0] >= 'a' && enPassant[0] <= 'h' && EpFileFits(game, enPassant[0] - 'a'))
    game->epFile = (int8_t)(enPassant[0] - 'a');

  // A right whose king or rook is not at home is dropped, as if its letter were absent.
  int K = strchr(castling, 'K') && RightHolds(game, 4, 0, 7, 1);
  int Q = strchr(castling, 'Q') && RightHolds(game, 4, 0, 0, 1);
  int k = strchr(castling, 'k') && RightHolds(game, 4, 7, 7, -1);
  int q = strchr(castling, 'q') && RightHolds(game, 4, 7, 0, -1);
  game->whiteShortCastle = (int8_t)K;
  game->whiteLongCastle = (int8_t)Q;
  game->blackShortCastle = (int8_t)k;
  game->blackLongCastle = (int8_t)q;
  game->whiteCastled = (int8_t) !(K && Q);
  game->blackCastled = (int8_t) !(k && q);
  SyncBoardCore(game);
}

// Why a placement cannot be set up, or nullptr: it must be eight ranks of
// eight squares with at most 16 pieces of a colour and exactly one king each;
// other characters are passed over.
static const char* PlacementFault(const char* placement) {
  int ranks = 1, squares = 0, white = 0, black = 0, whiteKings = 0, blackKings = 0;
  const char* shape = "the placement is not eight ranks of eight squares";
  for (const char* c = placement; *c; c++) {
    PieceCode code = FenPiece(*c);
    if (*c == '/') {
      if (squares != 8) return shape;
      ranks++;
      squares = 0;
    } else if (*c >= '1' && *c <= '8') {
      squares += *c - '0';
    } else if (code != 0) {
      squares++;
      if (code > 0) white++;
      else black++;
      whiteKings += code == KING;
      blackKings += code == -KING;
    }
    if (squares > 8) return shape;
  }
  if (ranks != 8 || squares != 8) return shape;
  if (white > 16 || black > 16) return "a side has more than 16 pieces";
  if (whiteKings != 1 || blackKings != 1) return "each side needs exactly one king";
  return nullptr;
}

// The move numbers are not looked at: any is taken (see PlyFromFen).
const char* FenRefusal(const char* placement, const char* side, const char* castling,
                       const char* enPassant, const char* halfmoveClock,
                       const char* fullmoveNumber) {
  const char* fault = PlacementFault(placement);
  if (fault != nullptr) return fault;
  Game game;
  InitGameFromFen(&game, placement, side, castling, enPassant, halfmoveClock, fullmoveNumber);
  if (InCheck(1 - game.sideToMove, &game)) return "the side not to move is in check";
  return nullptr;
}

int FenIsAcceptable(const char* placement, const char* side, const char* castling,
                    const char* enPassant, const char* halfmoveClock, const char* fullmoveNumber) {
  return FenRefusal(placement, side, castling, enPassant, halfmoveClock, fullmoveNumber) ==
         nullptr;
}
