// interf - the console views and the game files (coordinate notation is in
// notation.h, beneath every unit).
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files.h"
#include "game.h"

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

void PrintListFault(const Game* game) {
  if (KingLeadsTheList(game)) return;
  printf("# DEBUG: Nulta figura != KRAL ??? BUG!\n");
  PrintPieces(*game);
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

// The system's description of a file error, except for the few texts that a
// front end takes for an engine that could not start (xboard gives up on an
// engine that prints "No such file" or "Permission denied").
static const char* FileErrorText(int error) {
  switch (error) {
    case ENOENT: return "the file or its folder does not exist";
    case EACCES:
    case EPERM: return "access refused";
    case EISDIR: return "it is a folder";
    default: return strerror(error);
  }
}

// prefix, a colon, a blank and the description on standard error, as perror prints.
static void ReportFileError(const char* prefix, const char* description) {
  fprintf(stderr, "%s: %s\n", prefix, description);
}

// Writes the game file to file and flushes it; 0 after the first write that fails.
static int WriteGameFile(FILE* file, const Game* game) {
  if (fprintf(file, "%d\n", game->ply) < 0) return 0;
  for (int i = 1; i <= game->ply && i < HISTORY_SIZE; i++) {
    char text[6] = {0};
    MoveToStr(historie[i], text);
    if (fprintf(file, "%d %s\n", i, text) < 0) return 0;
  }
  return fflush(file) == 0 && !ferror(file);
}

// Writes the game to file and closes it; 0 when a write or the close failed,
// with the system's error in error.
static int WriteAndClose(FILE* file, const Game* game, int* error) {
  errno = 0;
  int written = WriteGameFile(file, game);
  if (!written) *error = errno != 0 ? errno : EIO;
  int closed = fclose(file) == 0;
  if (written && !closed) *error = errno;
  return written && closed;
}

// Writes the game under a scratch name in the folder of path, then renames it
// over path, so that path holds either its old content or the whole game.
static int SaveByRename(const Game* game, const char* path, int* error) {
  char scratch[FILE_NAME_SIZE + 32];
  FolderOf(path, scratch, FILE_NAME_SIZE);
  strcat(scratch, ".velmo-save-XXXXXX");
  int descriptor = mkstemp(scratch);
  if (descriptor < 0) {
    *error = errno;
    return 0;
  }
  FILE* file = TakeModeFor(descriptor, path) == 0 ? fdopen(descriptor, "w") : nullptr;
  if (file == nullptr) {
    *error = errno;
    close(descriptor);
    remove(scratch);
    return 0;
  }
  int saved = WriteAndClose(file, game, error);
  if (saved && RenameOver(scratch, path) != 0) {
    *error = errno;
    saved = 0;
  }
  if (!saved) remove(scratch);
  return saved;
}

static int SaveInPlace(const Game* game, const char* path, int* error) {
  FILE* file = fopen(path, "w");
  if (file == nullptr) {
    *error = errno;
    return 0;
  }
  return WriteAndClose(file, game, error);
}

int SaveFile(const Game* game, const char* path) {
  SaveWay way = WayToSave(path);
  if (way == SAVE_REFUSED) {
    ReportFileError("Error saving file", "not a regular file");
    return 0;
  }
  int error = 0;
  int saved =
      way == SAVE_BY_RENAME ? SaveByRename(game, path, &error) : SaveInPlace(game, path, &error);
  if (!saved) {
    ReportFileError("Error saving file", FileErrorText(error));
    return 0;
  }
  printf("# %s written.\n", path);
  return 1;
}

// Reads one line of file into line, dropping the rest of an overlong one; 0 at the end.
static int ReadFileLine(FILE* file, char* line, int size) {
  if (fgets(line, size, file) == nullptr) return 0;
  if (strchr(line, '\n') == nullptr) {
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n') {
    }
  }
  return 1;
}

// Reads the half-move count as fscanf "%d" finds it (blank lines and blanks
// first), dropping the rest of its line; 0 when there is none or it does not fit an int.
static int ReadMoveCount(FILE* file, int* count) {
  int c;
  while ((c = fgetc(file)) != EOF && isspace(c)) {
  }
  if (c == EOF) return 0;
  ungetc(c, file);
  char line[LINE_SIZE];
  return ReadFileLine(file, line, sizeof line) && ReadInt(line, count);
}

// Reads one "number word" line of a game file; -1 at the end of the file, 0
// when the line does not hold them or the number does not fit an int.
static int ReadMoveLine(FILE* file, int* number, char* word, int wordSize) {
  char line[LINE_SIZE];
  do {  // blank lines between the moves mean nothing
    if (!ReadFileLine(file, line, sizeof line)) return -1;
  } while (line[strspn(line, " \t\r\n")] == 0);
  const char* rest = line;
  long long value;
  char scanned[LINE_SIZE];
  if (!ReadWholeNumber(&rest, INT_MIN, INT_MAX, &value)) return 0;
  if (sscanf(rest, "%1023s", scanned) != 1) return 0;
  if ((int)strlen(scanned) >= wordSize) return 0;
  *number = (int)value;
  strcpy(word, scanned);
  return 1;
}

// A replayed move must be a coordinate move of at most five characters,
// legal in the replayed position, with a promotion letter where one is needed.
static int ReplayableMove(const char* word, const Game* game) {
  if (strlen(word) > 5 || game->ply >= MAX_GAME_PLY) return 0;
  return IsPlayableMoveStr(word, game);
}

// Replays the game file onto game, which stands at the start position. Lines
// missing at the end and lines with the wrong number are reported and passed
// over; 0 (after its report) when the count or a move cannot be read or played.
static int ReplayGameFile(FILE* file, Game* game) {
  int count;
  if (!ReadMoveCount(file, &count)) {
    printf("# No half-move count on the first line\n");
    return 0;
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
      return 0;
    }
    if (number != i) printf("# %d: Non consistent data\n", i);
    MakeMoveStr(word, game);
  }
  return 1;
}

// The new game is built on a scratch record and handed over only when the
// whole file was read and replayed; until then the history is kept aside,
// since the replay writes into it.
// A folder opens for reading but cannot be read, and a pipe would hold the
// engine until something writes to it: only regular files are game files.
int OpenFile(Game* game, const char* path) {
  struct stat info;
  if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
    ReportFileError("Error opening file",
                    S_ISDIR(info.st_mode) ? FileErrorText(EISDIR) : "not a regular file");
    return 0;
  }
  FILE* file = fopen(path, "r");
  if (file == nullptr) {
    ReportFileError("Error opening file", FileErrorText(errno));
    return 0;
  }
  static Move kept[HISTORY_SIZE];
  memcpy(kept, historie, sizeof kept);
  Game scratch;
  InitGame(&scratch);
  errno = 0;
  int replayed = ReplayGameFile(file, &scratch);
  int error = errno != 0 ? errno : EIO;
  int unreadable = ferror(file);
  fclose(file);
  if (unreadable || !replayed) {
    memcpy(historie, kept, sizeof kept);
    if (unreadable) ReportFileError("Error opening file", FileErrorText(error));
    else printf("# %s not opened.\n", path);
    return 0;
  }
  *game = scratch;
  printf("# %s opened.\n", path);
  return 1;
}
