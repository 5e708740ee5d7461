// uci - the UCI session: its position, options and commands, the "go" search with its info lines,
// and the input read while the engine thinks.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game.h"
#include "input.h"
#include "line.h"

// A "position" line of the longest game we accept: every move and a FEN.
constexpr int UCI_LINE_SIZE = MAX_GAME_PLY * 6 + 512;
constexpr int PENDING_LINES = 16;  // commands that arrive during a search, kept for after it
constexpr int MAX_WORDS = MAX_GAME_PLY + 32;

static Game uciGame;      // the position of the last accepted "position" command
static Book* uciBook;     // loaded at start-up; current is where the game stands in it
static int bookLoaded;    // whether a book was read at start-up
static int ownBook = 1;   // the OwnBook option
static int quitting = 0;  // "quit" or the end of input was read
static int stopRequested = 0;
static long long nodesAtStart = 0;  // searchNodes when the running search began

static char pending[PENDING_LINES][UCI_LINE_SIZE];
static int pendingCount = 0;

// ---------------------------------------------------------------- input

static void LogInput(const char* line) {
  snprintf(logBuffer, sizeof logBuffer, "uci -> %.900s", line);
  ToLog(logBuffer, 0);
}

// Splits line into blank-separated words in place; returns their count.
static int SplitWords(char* line, char** words, int maxWords) {
  int count = 0;
  char* c = line;
  for (;;) {
    while (*c == ' ' || *c == '\t') c++;
    if (*c == 0 || count == maxWords) return count;
    words[count++] = c;
    while (*c != 0 && *c != ' ' && *c != '\t') c++;
    if (*c == 0) return count;
    *c++ = 0;
  }
}

// Whether text is a whole decimal number within the range of a clock figure.
static int ParseNumber(const char* text, long long* value) {
  const char* c = text;
  if (isspace((unsigned char)*c)) return 0;
  long long v;
  if (!ReadWholeNumber(&c, -MAX_CLOCK_MS, MAX_CLOCK_MS, &v) || *c != 0) return 0;
  *value = v;
  return 1;
}

// ---------------------------------------------------------------- identification and options

static void Identify() {
  printf("id name Velmo " VELMO_VERSION "\n");
  printf("id author the Velmo developers\n");
  printf("option name CaptureDepth type spin default 0 min %d max 0\n", -MAX_QUIESCENCE_PLY);
  printf("option name OwnBook type check default true\n");
  printf("uciok\n");
}

// "setoption name NAME value VALUE"; option names are compared without case.
static void SetOption(char** words, int count) {
  if (count < 3 || strcmp(words[1], "name") != 0) {
    printf("info string setoption needs: setoption name NAME value VALUE\n");
    return;
  }
  const char* name = words[2];
  const char* value = count >= 5 && strcmp(words[3], "value") == 0 ? words[4] : nullptr;
  if (count != 3 && (count != 5 || value == nullptr)) {
    printf("info string malformed setoption for %s\n", name);
    return;
  }
  if (strcasecmp(name, "CaptureDepth") == 0) {
    long long depth;
    if (value == nullptr) printf("info string setoption CaptureDepth needs a value\n");
    else if (!ParseNumber(value, &depth) || depth > 0 || depth < -MAX_QUIESCENCE_PLY)
      printf("info string CaptureDepth must be a whole number from %d to 0: %s\n",
             -MAX_QUIESCENCE_PLY, value);
    else SIQ = (int)depth;
  } else if (strcasecmp(name, "OwnBook") == 0) {
    if (value == nullptr) printf("info string setoption OwnBook needs a value\n");
    else if (strcmp(value, "true") == 0) ownBook = 1;
    else if (strcmp(value, "false") == 0) ownBook = 0;
    else printf("info string OwnBook must be true or false: %s\n", value);
  } else {
    printf("info string unknown option: %s\n", name);
  }
}

// ---------------------------------------------------------------- position

// A move the engine accepts in game: its text, possible and legal.
static int AcceptableMove(const char* text, const Game* game) {
  return IsMoveStr(text) && IsPossible(text, game, 0) && IsLegal(text, game, 0);
}

// "position startpos [moves ...]" or "position fen F1 .. F6 [moves ...]"
// (the last two FEN fields may be left out). The whole command is checked on
// a scratch position and book walk; only a command without fault replaces
// the position.
static void Position(char** words, int count) {
  Game scratch;
  int next = 2, fromStart = 0;
  if (count >= 2 && strcmp(words[1], "startpos") == 0) {
    InitGame(&scratch);
    fromStart = 1;
  } else if (count >= 2 && strcmp(words[1], "fen") == 0) {
    const char* fields[6] = {"", "", "", "", "0", "1"};
    int n = 0;
    while (n < 6 && next < count && strcmp(words[next], "moves") != 0) fields[n++] = words[next++];
    if (n < 4 ||
        !FenIsAcceptable(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5])) {
      printf("info string position refused: not an acceptable FEN\n");
      return;
    }
    InitGameFromFen(&scratch, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
  } else {
    printf("info string position needs startpos or fen\n");
    return;
  }
  if (next < count && strcmp(words[next], "moves") != 0) {
    printf("info string position refused: unexpected %s\n", words[next]);
    return;
  }
  int inBook = fromStart && bookLoaded;
  int32_t savedCurrent = uciBook->current;
  uciBook->current = 0;
  for (int i = next + 1; i < count; i++) {
    if (scratch.ply >= MAX_GAME_PLY) {
      printf("info string position refused: more than %d half-moves\n", MAX_GAME_PLY);
      uciBook->current = savedCurrent;
      return;
    }
    if (!AcceptableMove(words[i], &scratch)) {
      printf("info string position refused: illegal move %s\n", words[i]);
      uciBook->current = savedCurrent;
      return;
    }
    MakeMoveStr(words[i], &scratch);
    if (inBook && !FollowBookMove(uciBook, words[i])) inBook = 0;  // left for good
  }
  uciGame = scratch;
  SetHistoryStart(&uciGame);
  bookInUse = inBook;
  if (!inBook) uciBook->current = 0;
}

// ---------------------------------------------------------------- reading during a search

static void QueueLine(const char* line) {
  if (pendingCount == PENDING_LINES) {
    printf("info string busy, command dropped: %.100s\n", line);
    return;
  }
  snprintf(pending[pendingCount++], UCI_LINE_SIZE, "%s", line);
}

// A line read while the engine thinks or waits for "stop": "isready" is
// answered at once, "stop" and "quit" end the search, the rest waits.
static void HandleWhileThinking(const char* line) {
  char word[32] = {0};
  sscanf(line, "%31s", word);
  if (strcmp(word, "isready") == 0) printf("readyok\n");
  else if (strcmp(word, "stop") == 0) stopRequested = 1;
  else if (strcmp(word, "quit") == 0) stopRequested = quitting = 1;
  else if (word[0] != 0) QueueLine(line);
}

// Reads and handles one line; the end of input counts as "quit".
static void ReadOneWhileThinking() {
  static char line[UCI_LINE_SIZE];
  int status = ReadInputLine(line, sizeof line, 1);
  if (status < 0) {
    stopRequested = quitting = 1;
    return;
  }
  LogInput(line);
  if (status > 0) printf("info string line too long, ignored\n");
  else HandleWhileThinking(line);
}

// The search's poll: nonzero once "stop" or "quit" has come.
static int PollWhileThinking() {
  while (!stopRequested && InputWaiting()) ReadOneWhileThinking();
  return stopRequested;
}

// ---------------------------------------------------------------- go

// The evaluation counts a pawn as 10. Its mate scores carry no distance, so
// the mate is placed at the depth of the iteration that found it: a mate
// given on the last ply of a depth-D search is (D + 1) / 2 moves away, one
// suffered is D / 2 of our moves away.
static void PrintScore(int depth, int score) {
  if (score >= MATE_SCORE) printf("score mate %d", (depth + 1) / 2);
  else if (score <= -MATE_SCORE) printf("score mate -%d", depth / 2 > 0 ? depth / 2 : 1);
  else printf("score cp %d", score * 10);
}

// The pv is the whole line the iteration expects, its best move first.
static void ReportIteration(int depth, int score, long elapsedMs, const char*) {
  long long nodes = searchNodes - nodesAtStart;
  long long nps = nodes * 1000 / (elapsedMs > 0 ? elapsedMs : 1);
  char line[LINE_PLIES * 6 + 1];
  LineToText(lastSearch.line, lastSearch.lineLength, line, sizeof line);
  printf("info depth %d ", depth);
  PrintScore(depth, score);
  printf(" time %ld nodes %lld nps %lld pv %s\n", elapsedMs, nodes, nps, line);
}

struct GoCommand {
  SearchLimits limits;
  int waitForStop;  // "go infinite" (or no limit at all): bestmove only after "stop"
};

static int GoValue(char** words, int count, int* i, long long* value) {
  if (*i + 1 >= count || !ParseNumber(words[*i + 1], value)) {
    printf("info string go %s needs a number\n", words[*i]);
    return 0;
  }
  (*i)++;
  return 1;
}

// Reads the parameters of "go" for the side to move; 0 after a fault.
static int ParseGo(char** words, int count, GoCommand* go) {
  long long times[2] = {-1, -1}, increments[2] = {0, 0}, value;
  SearchLimits& l = go->limits;
  l = {0, 0, 0, 0, 0, 0};
  go->waitForStop = 0;
  for (int i = 1; i < count; i++) {
    const char* w = words[i];
    if (strcmp(w, "infinite") == 0) {
      go->waitForStop = 1;
      continue;
    }
    if (!(strcmp(w, "wtime") == 0 || strcmp(w, "btime") == 0 || strcmp(w, "winc") == 0 ||
          strcmp(w, "binc") == 0 || strcmp(w, "movestogo") == 0 || strcmp(w, "movetime") == 0 ||
          strcmp(w, "depth") == 0)) {
      printf("info string unknown go parameter: %s\n", w);
      return 0;
    }
    if (!GoValue(words, count, &i, &value)) return 0;
    int side = w[0] == 'w' ? 0 : 1;
    if (strcmp(w + 1, "time") == 0) times[side] = value;
    else if (strcmp(w + 1, "inc") == 0) increments[side] = value;
    else if (strcmp(w, "movestogo") == 0)
      l.movesToGo = value > 0 && value < 100000 ? (int)value : 0;
    else if (strcmp(w, "movetime") == 0) l.moveTimeMs = value > 0 ? value : 1;
    else if (value < 1) {
      printf("info string go depth must be at least 1\n");
      return 0;
    } else l.depth = value < MAX_SEARCH_DEPTH ? (int)value : MAX_SEARCH_DEPTH;
  }
  int side = uciGame.sideToMove;
  l.remainingMs = times[side];
  l.incrementMs = increments[side];
  // No clock and no fixed time: only the depth, "stop" or the deepest iteration end it.
  if (go->waitForStop || (times[side] < 0 && l.moveTimeMs == 0)) l.infinite = 1;
  if (l.infinite && l.depth == 0) go->waitForStop = 1;
  return 1;
}

// A book move for the current position, when the book is on and the game
// still follows it; the book's place is not moved, as the next "position"
// walks it again.
static int BookMove(char* moveText) {
  if (!ownBook || !bookInUse) return 0;
  int32_t current = uciBook->current;
  int found = PickBookMove(uciBook, moveText) && AcceptableMove(moveText, &uciGame);
  uciBook->current = current;
  return found;
}

static void RunPendingLines();

static void Go(char** words, int count) {
  GoCommand go;
  if (!ParseGo(words, count, &go)) return;
  char moveText[6] = {0};
  if (!go.waitForStop && BookMove(moveText)) {
    printf("info string book move %s\n", moveText);
    printf("bestmove %s\n", moveText);
    return;
  }
  moveBudget = PlanMove(&go.limits);
  stopRequested = 0;
  nodesAtStart = searchNodes;
  iterationReport = ReportIteration;
  thinkingPoll = PollWhileThinking;
  int r = BestMove2(&uciGame, moveText, 0);
  iterationReport = nullptr;
  thinkingPoll = nullptr;
  // UCI wants no bestmove of an infinite search before "stop".
  while (go.waitForStop && !stopRequested) ReadOneWhileThinking();
  if (r < 0) {
    printf("info string no legal move\n");
    printf("bestmove 0000\n");
  } else {
    printf("bestmove %s\n", moveText);
  }
  stopRequested = 0;
  if (!quitting) RunPendingLines();
  pendingCount = 0;
}

// ---------------------------------------------------------------- the loop

// Carries out one command line of the session.
static void RunCommand(char* line) {
  static char* words[MAX_WORDS];
  int count = SplitWords(line, words, MAX_WORDS);
  if (count == 0) return;
  if (count == MAX_WORDS) {
    printf("info string too many words, command ignored\n");
    return;
  }
  const char* w = words[0];
  if (strcmp(w, "quit") == 0) quitting = 1;
  else if (strcmp(w, "uci") == 0) Identify();
  else if (strcmp(w, "isready") == 0) printf("readyok\n");
  else if (strcmp(w, "ucinewgame") == 0) {
    InitGame(&uciGame);
    SetHistoryStart(&uciGame);
    bookInUse = bookLoaded;
    uciBook->current = 0;
  } else if (strcmp(w, "position") == 0) Position(words, count);
  else if (strcmp(w, "go") == 0) Go(words, count);
  else if (strcmp(w, "setoption") == 0) SetOption(words, count);
  else if (strcmp(w, "stop") == 0 || strcmp(w, "debug") == 0) {
    // "stop" with no search running, and debug output, which we have none of
  } else printf("info string unknown command: %.100s\n", w);
}

// The commands that came during the last search, in their order; a "go"
// among them may queue more.
static void RunPendingLines() {
  static char line[UCI_LINE_SIZE];
  while (pendingCount > 0 && !quitting) {
    snprintf(line, sizeof line, "%s", pending[0]);
    pendingCount--;
    memmove(pending[0], pending[1], (size_t)pendingCount * UCI_LINE_SIZE);
    RunCommand(line);
  }
}

void UciSession(Book* book) {
  ownBook = 1;
  quitting = stopRequested = 0;
  pendingCount = 0;
  uciBook = book;
  bookLoaded = bookInUse;
  book->current = 0;
  InitGame(&uciGame);
  SetHistoryStart(&uciGame);
  Identify();
  static char line[UCI_LINE_SIZE];
  while (!quitting) {
    int status = ReadInputLine(line, sizeof line, 1);
    if (status < 0) break;
    LogInput(line);
    if (status > 0) {
      printf("info string line too long, ignored\n");
      continue;
    }
    RunCommand(line);
  }
}
