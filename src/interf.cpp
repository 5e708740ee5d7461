// interf - coordinate notation, the console views and the game files.
#include <cstdio>
#include <cstring>

#include "game.h"

void SqrToStr(uint16_t square, char* text) {
  text[0] = (char)('a' + (square & 0xFF));
  text[1] = (char)('1' + (square >> 8));
  text[2] = 0;
}

void StrToSqr(const char* text, Square* square) {
  square->file = (uint8_t)(text[0] - 'a');
  square->rank = (uint8_t)(text[1] - '1');
}

void PrmToStr(int code, char* text) {
  static const char letters[] = {0, 0, 'b', 'n', 'r', 'q'};
  uint8_t low = (uint8_t)code;
  text[0] = low >= 2 && low <= 5 ? letters[low] : 0;
  text[1] = 0;
}

int StrToPrm(const char* text) {
  switch (text[0]) {
    case 'b': return BISHOP;
    case 'n': return KNIGHT;
    case 'r': return ROOK;
    case 'q': return QUEEN;
    default: return 0;
  }
}

void MoveToStr(const Move& move, char* text) {
  SqrToStr(PackSquare(move.from), text);
  SqrToStr(PackSquare(move.to), text + 2);
  if (move.promotion != 0) PrmToStr(move.promotion, text + 4);
}

// ---------------------------------------------------------------- views

void PrintBoard(Game game) {
  static const char* cells[] = {" k |", " q |", " r |", " n |", " b |", " p |", "   |",
                                " P |", " B |", " N |", " R |", " Q |", " K |"};
  printf("#\n#   +===+===+===+===+===+===+===+===+\n");
  for (int rank = 7; rank >= 0; rank--) {
    printf("# %d |", rank + 1);
    for (int file = 0; file < 8; file++) {
      int code = game.board[file][rank];
      printf("%s", code >= -6 && code <= 6 ? cells[code + 6] : "****");
    }
    if (rank != 0) printf("\n#   +---+---+---+---+---+---+---+---+\n");
  }
  printf("\n#   +===+===+===+===+===+===+===+===+\n");
  printf("#     a   b   c   d   e   f   g   h\n#\n");
}

static void PrintPieceList(const PieceEntry* list) {
  static const char* marks[] = {" *K", " *Q", " *V", " *J", " *S", " *P", "",
                                "  P", "  S", "  J", "  V", "  Q", "  K"};
  for (int i = 0; i < 16; i++) {
    int kind = list[i].kind;
    if (kind == 0) continue;
    char square[3];
    SqrToStr((uint16_t)(list[i].file | (list[i].rank << 8)), square);
    printf("%s :%s ; ", kind >= -6 && kind <= 6 ? marks[kind + 6] : "", square);
  }
}

void PrintPieces(Game game) {
  printf("DEBUG: Pozice vsech figur:\n whiteplayer: ");
  PrintPieceList(game.whitePieces);
  printf(" \nCERNY: ");
  PrintPieceList(game.blackPieces);
  printf(" \n");
}

// Lists the half-moves since the history's beginning, by their real numbers.
void PrintHist(Game game) {
  int first = historyStart.ply + 1;
  if (first < 1) first = 1;
  for (int i = first; i <= game.ply && i < HISTORY_SIZE; i++) {
    char from[3], to[3];
    SqrToStr(PackSquare(historie[i].from), from);
    SqrToStr(PackSquare(historie[i].to), to);
    if (i % 2 == 1) printf("%d. %2.2s-%2.2s", (i + 1) / 2, from, to);
    else printf("  %2.2s-%2.2s\n", from, to);
  }
  if (game.ply >= first && game.ply % 2 == 1) printf("\n");
}

void PrintMoves(const Move* list, int count) {
  printf("Possible moves (%d): ", count);
  for (int i = 0; i < count; i++) {
    char text[6] = {0};
    SqrToStr(PackSquare(list[i].from), text);
    SqrToStr(PackSquare(list[i].to), text + 2);
    printf("%s ", text);
  }
  printf("\n");
}

// ---------------------------------------------------------------- game files

static void ReportFileError(const char* prefix) {
  // The system's description goes to standard error, as perror would print it.
  perror(prefix);
}

void SaveFile(const Game* game, const char* path) {
  FILE* file = fopen(path, "w");
  if (file == nullptr) {
    ReportFileError("Error saving file");
    return;
  }
  fprintf(file, "%d\n", game->ply);
  for (int i = 1; i <= game->ply && i < HISTORY_SIZE; i++) {
    char text[6] = {0};
    MoveToStr(historie[i], text);
    fprintf(file, "%d %s\n", i, text);
  }
  fclose(file);
  printf("# %s written.\n", path);
}

// Reads one "number word" line of a game file; 0 at the end of the file or
// when the line does not hold them.
static int ReadMoveLine(FILE* file, int* number, char* word, int wordSize) {
  char line[LINE_SIZE];
  do {  // blank lines between the moves mean nothing
    if (fgets(line, sizeof line, file) == nullptr) return -1;
    if (strchr(line, '\n') == nullptr) {  // an overlong line: drop its rest
      int c;
      while ((c = fgetc(file)) != EOF && c != '\n') {
      }
    }
  } while (line[strspn(line, " \t\r\n")] == 0);
  char scanned[LINE_SIZE];
  if (sscanf(line, "%d %1023s", number, scanned) != 2) return 0;
  if ((int)strlen(scanned) >= wordSize) return 0;
  strcpy(word, scanned);
  return 1;
}

// A replayed move must be a coordinate move of at most five characters,
// legal in the replayed position, with a promotion letter where one is needed.
static int ReplayableMove(const char* word, const Game* game) {
  if (strlen(word) > 5 || !IsMoveStr(word)) return 0;
  if (game->ply >= MAX_GAME_PLY) return 0;
  return IsPossible(word, game, 0) && IsLegal(word, game, 0);
}

void OpenFile(Game* game, const char* path) {
  InitGame(game);
  FILE* file = fopen(path, "r");
  if (file == nullptr) {
    ReportFileError("Error opening file");
    return;
  }
  int count = 0;
  if (fscanf(file, "%d", &count) != 1) count = 0;
  int c;
  while ((c = fgetc(file)) != EOF && c != '\n') {
  }
  for (int i = 1; i <= count; i++) {
    if (i > MAX_GAME_PLY) {  // more moves than a game may hold
      printf("# %d: Non consistent data\n", i);
      break;
    }
    int number = 0;
    char word[8];
    int got = ReadMoveLine(file, &number, word, sizeof word);
    if (got < 0) {  // fewer lines than announced
      printf("# %d: Non consistent data\n", i);
      continue;
    }
    if (got == 0 || !ReplayableMove(word, game)) {
      printf("# %d: Non consistent data\n", i);
      break;
    }
    if (number != i) printf("# %d: Non consistent data\n", i);
    MakeMoveStr(word, game);
  }
  fclose(file);
  printf("# %s opened.\n", path);
}
