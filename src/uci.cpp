// uci - the UCI session: its position, options and commands, the "go" search with its info lines,
// and the input read while the engine thinks.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game.h"
#include "input.h"
#include "line.h"
#include "logs.h"
#include "parallel.h"
#include "search.h"
#include "thinking.h"

// A line as long as the input keeps whole: a "position" line of the longest
// game we accept, whatever the blanks between its moves.
constexpr int UCI_LINE_SIZE = INPUT_LINE_LIMIT + 1;
constexpr int MAX_WORDS = MAX_GAME_PLY + 32;  // every move of the longest game and a FEN

static Game uciGame;      // the position of the last accepted "position" command
static Book* uciBook;     // loaded at start-up; current is where the game stands in it
static int bookLoaded;    // whether a book was read at start-up
static int ownBook = 1;   // the OwnBook option
static int ponderOption = 0;  // the Ponder option: bestmove names the reply it expects
static int ponderingNow = 0;  // a "go ponder" that no "ponderhit" has turned into a move yet
static int quitting = 0;  // "quit" or the end of input was read
static int stopRequested = 0;
// The last "position" was refused: the front end has a position we do not, so
// every "go" answers "bestmove 0000" until one is accepted.
static int positionRefused = 0;
static int uciThreads = 1;  // the Threads option
// The search running now, while its poll runs.
static RunningSearch* runningNow = nullptr;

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

enum UciOptionType { UCI_SPIN, UCI_CHECK };

// One UCI option: what "uci" announces of it and what "setoption" does with
// its value (a check's value is 1 or 0, a spin's a whole number from min to max).
struct UciOption {
  const char* name;
  UciOptionType type;
  int defaultValue;
  int min, max;  // a spin's bounds
  void (*set)(int value);
};

static void SetCaptureDepth(int depth) {
  SIQ = depth;
}
static void SetOwnBook(int on) {
  ownBook = on;
}
static void SetPonder(int on) {
  ponderOption = on;
}
static void SetThreads(int count) {
  uciThreads = count;
  StartSearchThreads(count);
}

// The options, in the order "uci" announces them. An option is one row here,
// plus its description in README.md, --help, the manual page and the Windows
// readme, and its name in the fuzz dictionary; a test holds those to this table.
static const UciOption kUciOptions[] = {
    {"CaptureDepth", UCI_SPIN, 0, -MAX_QUIESCENCE_PLY, 0, SetCaptureDepth},
    {"OwnBook", UCI_CHECK, 1, 0, 1, SetOwnBook},
    {"Ponder", UCI_CHECK, 0, 0, 1, SetPonder},
    {"Threads", UCI_SPIN, 1, 1, MAX_SEARCH_THREADS, SetThreads},
};

// The option of that name, compared without case; nullptr when there is none.
static const UciOption* FindUciOption(const char* name) {
  for (const UciOption& o : kUciOptions)
    if (strcasecmp(name, o.name) == 0) return &o;
  return nullptr;
}

static void Identify() {
  printf("id name Velmo " VELMO_VERSION "\n");
  printf("id author the Velmo developers\n");
  for (const UciOption& o : kUciOptions) {
    if (o.type == UCI_SPIN)
      printf("option name %s type spin default %d min %d max %d\n", o.name, o.defaultValue, o.min,
             o.max);
    else
      printf("option name %s type check default %s\n", o.name, o.defaultValue ? "true" : "false");
  }
  printf("uciok\n");
}

// A check option's value: true or false. 0 when it is missing or refused,
// reported with one "info string".
static int ReadCheck(const char* name, const char* value, int* on) {
  if (value == nullptr) {
    printf("info string setoption %s needs a value\n", name);
    return 0;
  }
  if (strcmp(value, "true") != 0 && strcmp(value, "false") != 0) {
    printf("info string %s must be true or false: %s\n", name, value);
    return 0;
  }
  *on = strcmp(value, "true") == 0;
  return 1;
}

// A spin option's value: a whole number from min to max. 0 when it is
// missing or refused, reported with one "info string".
static int ReadSpin(const char* name, const char* value, int min, int max, int* number) {
  long long v;
  if (value == nullptr) {
    printf("info string setoption %s needs a value\n", name);
    return 0;
  }
  if (!ParseNumber(value, &v) || v < min || v > max) {
    printf("info string %s must be a whole number from %d to %d: %s\n", name, min, max, value);
    return 0;
  }
  *number = (int)v;
  return 1;
}

// "setoption name NAME value VALUE"; option names are compared without case,
// and messages name the option as the table spells it.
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
  const UciOption* option = FindUciOption(name);
  if (option == nullptr) {
    printf("info string unknown option: %s\n", name);
    return;
  }
  int number;
  int accepted = option->type == UCI_SPIN
                     ? ReadSpin(option->name, value, option->min, option->max, &number)
                     : ReadCheck(option->name, value, &number);
  if (accepted) option->set(number);
}

// ---------------------------------------------------------------- position

static void RefusePosition(const char* why, const char* detail) {
  printf("info string position refused: %s%s\n", why, detail);
  positionRefused = 1;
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
    const char* fault = n < 4 ? "it needs at least four fields"
                              : FenRefusal(fields[0], fields[1], fields[2], fields[3], fields[4],
                                           fields[5]);
    if (fault != nullptr) {
      RefusePosition("not an acceptable FEN: ", fault);
      return;
    }
    InitGameFromFen(&scratch, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
  } else {
    RefusePosition("", "position needs startpos or fen");
    return;
  }
  if (next < count && strcmp(words[next], "moves") != 0) {
    RefusePosition("unexpected ", words[next]);
    return;
  }
  int inBook = fromStart && bookLoaded;
  int32_t savedCurrent = uciBook->current;
  uciBook->current = 0;
  for (int i = next + 1; i < count; i++) {
    if (i - next > MAX_GAME_PLY) {  // the game limit counts the moves played, not the FEN's number
      RefusePosition("too many moves", "");
      uciBook->current = savedCurrent;
      return;
    }
    if (!IsPlayableMoveStr(words[i], &scratch)) {
      RefusePosition("illegal move ", words[i]);
      uciBook->current = savedCurrent;
      return;
    }
    MakeMoveStr(words[i], &scratch);
    if (inBook && !FollowBookMove(uciBook, words[i])) inBook = 0;  // left for good
  }
  uciGame = scratch;
  positionRefused = 0;
  SetHistoryStart(&uciGame);
  bookInUse = inBook;
  if (!inBook) uciBook->current = 0;
}

// ---------------------------------------------------------------- reading during a search

static void PonderHit();

// A line looked at while the engine thinks or waits for "stop": "isready" is
// answered at once, "ponderhit" turns pondering into the move, "stop" and
// "quit" end the search; every other line waits in the input and runs after
// the bestmove, in its turn.
static void HandleWhileThinking(const char* line, long id) {
  char word[32] = {0};
  sscanf(line, "%31s", word);
  if (strcmp(word, "quit") == 0) {
    stopRequested = quitting = 1;
    return;
  }
  if (strcmp(word, "isready") == 0) printf("readyok\n");
  else if (strcmp(word, "ponderhit") == 0) PonderHit();
  else if (strcmp(word, "stop") == 0) stopRequested = 1;
  else if (word[0] != 0) return;
  ForgetLine(id);
}

// Looks at the next line that came during the search, waiting for one when
// wait is set; the end of input counts as "quit". 0 when no line came.
static int LookWhileThinking(int wait) {
  static char line[UCI_LINE_SIZE];
  LineInfo info;
  int status = LookAtNextLine(line, sizeof line, 1, &info, wait);
  if (status == INPUT_NOTHING_NEW) return 0;
  if (status < 0) {
    stopRequested = quitting = 1;
    return 1;
  }
  LogInput(line);
  if (status > 0) {
    printf("info string line too long, ignored\n");
    ForgetLine(info.id);
  } else {
    HandleWhileThinking(line, info.id);
  }
  return 1;
}

static void ReadOneWhileThinking() {
  LookWhileThinking(1);
}

// The search's poll: nonzero once "stop" or "quit" has come.
static int PollWhileThinking(RunningSearch* running) {
  runningNow = running;
  while (!stopRequested && LookWhileThinking(0)) {
  }
  runningNow = nullptr;
  return stopRequested;
}

// ---------------------------------------------------------------- go

// Centipawns from the evaluation's tenths of a pawn. Its mate scores carry no distance, so
// the mate is placed at the depth of the iteration that found it: a mate
// given on the last ply of a depth-D search is (D + 1) / 2 moves away, one
// suffered is D / 2 of our moves away.
static void PrintScore(int depth, int score) {
  if (score >= MATE_SCORE) printf("score mate %d", (depth + 1) / 2);
  else if (score <= -MATE_SCORE) printf("score mate -%d", depth / 2 > 0 ? depth / 2 : 1);
  else printf("score cp %d", score * 100 / SCORE_PER_PAWN);
}

// The pv is the whole line the iteration expects, its best move first.
// Each iteration's info line and timing record.
static void ReportIteration(const IterationReport& report) {
  long elapsedMs = (long)report.elapsedMs;
  long long nodes = report.nodes;
  long long nps = nodes * 1000 / (elapsedMs > 0 ? elapsedMs : 1);
  char line[LINE_PLIES * 6 + 1];
  const SearchSummary& now = *report.summary;  // the iteration just completed
  LineToText(now.line, now.lineLength, line, sizeof line);
  printf("info depth %d ", report.depth);
  PrintScore(report.depth, report.score);
  printf(" time %ld nodes %lld nps %lld pv %s\n", elapsedMs, nodes, nps, line);
  LogIteration(report);
}

// ---------------------------------------------------------------- go parameters

// What one "go" asks for, before the side to move picks its clock.
struct GoCommand {
  SearchLimits limits;
  long long times[2], increments[2];  // each side's clock and increment, by colour
  int timeGiven[2];
  int waitForStop;  // "go infinite" (or no limit at all): bestmove only after "stop"
  long long nodes;  // "go nodes", 0 none
  int mate;         // "go mate": moves to find a mate in, 0 none
  int ponder;       // "go ponder": think on the move the front end expects
  int onlyCount;    // "go searchmoves": the only root moves, when above 0
  Move only[MOVE_LIST_SIZE];
};

// Each handler takes the parameter's value (0 for a word without one) and
// returns nullptr, or why the value is refused.
typedef const char* (*GoHandler)(GoCommand* go, long long value);

static const char* SetClock(GoCommand* go, int side, long long value) {
  go->times[side] = value;
  go->timeGiven[side] = 1;
  return nullptr;
}
static const char* GoWhiteTime(GoCommand* go, long long value) {
  return SetClock(go, 0, value);
}
static const char* GoBlackTime(GoCommand* go, long long value) {
  return SetClock(go, 1, value);
}
static const char* GoWhiteIncrement(GoCommand* go, long long value) {
  go->increments[0] = value;
  return nullptr;
}
static const char* GoBlackIncrement(GoCommand* go, long long value) {
  go->increments[1] = value;
  return nullptr;
}
static const char* GoMovesToGo(GoCommand* go, long long value) {
  go->limits.movesToGo = value > 0 && value < 100000 ? (int)value : 0;
  return nullptr;
}
static const char* GoMoveTime(GoCommand* go, long long value) {
  go->limits.moveTimeMs = value > 0 ? value : 1;  // nothing to spend: move at once
  return nullptr;
}
static const char* GoDepth(GoCommand* go, long long value) {
  if (value < 0) return "must be 0 or more";
  if (value == 0) value = 1;  // a move needs at least one ply
  go->limits.depth = value < MAX_SEARCH_DEPTH ? (int)value : MAX_SEARCH_DEPTH;
  return nullptr;
}
static const char* GoInfinite(GoCommand* go, long long) {
  go->waitForStop = 1;
  return nullptr;
}
static const char* GoNodes(GoCommand* go, long long value) {
  if (value < 1) return "must be 1 or more";
  go->nodes = value;
  return nullptr;
}
static const char* GoMate(GoCommand* go, long long value) {
  if (value < 1) return "must be 1 or more";
  go->mate = value < MAX_SEARCH_DEPTH ? (int)value : MAX_SEARCH_DEPTH;
  return nullptr;
}
static const char* GoPonder(GoCommand* go, long long) {
  go->ponder = 1;
  return nullptr;
}

// "searchmoves M1 M2 ...": every move must be legal here, or none is taken.
static void GoSearchMoves(GoCommand* go, char** moves, int count) {
  if (count == 0) {
    printf("info string go searchmoves needs moves\n");
    return;
  }
  if (count > MOVE_LIST_SIZE) count = MOVE_LIST_SIZE;
  for (int i = 0; i < count; i++) {
    if (!IsPlayableMoveStr(moves[i], &uciGame)) {
      printf("info string go searchmoves refused, searching every move: illegal move %s\n",
             moves[i]);
      go->onlyCount = 0;
      return;
    }
    go->only[i] = StrToMove(moves[i]);
  }
  go->onlyCount = count;
}

enum GoValue { GO_FLAG, GO_NUMBER, GO_MOVES };

struct GoParameter {
  const char* name;
  GoValue value;
  GoHandler handler;  // nullptr for searchmoves, whose moves GoSearchMoves reads
};

static const GoParameter kGoParameters[] = {
    {"wtime", GO_NUMBER, GoWhiteTime},
    {"btime", GO_NUMBER, GoBlackTime},
    {"winc", GO_NUMBER, GoWhiteIncrement},
    {"binc", GO_NUMBER, GoBlackIncrement},
    {"movestogo", GO_NUMBER, GoMovesToGo},
    {"movetime", GO_NUMBER, GoMoveTime},
    {"depth", GO_NUMBER, GoDepth},
    {"infinite", GO_FLAG, GoInfinite},
    {"nodes", GO_NUMBER, GoNodes},
    {"mate", GO_NUMBER, GoMate},
    {"ponder", GO_FLAG, GoPonder},
    {"searchmoves", GO_MOVES, nullptr},
};

static const GoParameter* FindGoParameter(const char* word) {
  for (const GoParameter& p : kGoParameters)
    if (strcmp(word, p.name) == 0) return &p;
  return nullptr;
}

// Reads the parameter at words[i] into go; returns the index of the next
// word. A parameter takes exactly the values it needs: a number parameter the
// next word, unless that word names a parameter; searchmoves the words up to
// the next parameter. An unknown word is skipped alone, never taken as a value.
// A fault is reported with one "info string" and the parameter dropped.
static int ReadGoParameter(char** words, int count, int i, GoCommand* go) {
  const GoParameter* p = FindGoParameter(words[i]);
  if (p == nullptr) {
    printf("info string unknown go parameter: %s\n", words[i]);
    return i + 1;
  }
  if (p->value == GO_MOVES) {  // its moves run to the next parameter
    int next = i + 1;
    while (next < count && FindGoParameter(words[next]) == nullptr) next++;
    GoSearchMoves(go, words + i + 1, next - i - 1);
    return next;
  }
  long long value = 0;
  int next = i + 1;
  if (p->value == GO_NUMBER) {
    if (next == count || FindGoParameter(words[next]) != nullptr) {
      printf("info string go %s needs a number\n", p->name);
      return next;
    }
    if (!ParseNumber(words[next], &value)) {
      printf("info string go %s needs a number: %s\n", p->name, words[next]);
      return next + 1;
    }
    next++;
  }
  const char* refusal = p->handler(go, value);
  if (refusal != nullptr) printf("info string go %s %s: %s\n", p->name, refusal, words[i + 1]);
  return next;
}

// Reads the parameters of "go" for the side to move. Every fault is reported
// and dropped, and the search runs on what is left: a go without any limit
// is a "go infinite"; a clock at or below zero, or only the other side's
// clock, plays a move at once.
static void ParseGo(char** words, int count, GoCommand* go) {
  *go = {};
  for (int i = 1; i < count;) i = ReadGoParameter(words, count, i, go);
  SearchLimits& l = go->limits;
  int side = uciGame.sideToMove;
  if (go->timeGiven[side]) {
    l.remainingMs = go->times[side];
    l.incrementMs = go->increments[side];
  } else if (go->timeGiven[1 - side]) {
    printf("info string go gives no clock for the side to move, moving at once\n");
    l.remainingMs = 0;  // the budget of an empty clock
  }
  // A mate in N moves is found by the iteration of depth 2N - 1 at the latest.
  if (go->mate > 0 && (l.depth == 0 || l.depth > 2 * go->mate - 1)) l.depth = 2 * go->mate - 1;
  int timed = go->timeGiven[0] || go->timeGiven[1] || l.moveTimeMs > 0;
  if (go->waitForStop || !timed) l.infinite = 1;
  if (l.infinite && l.depth == 0 && go->nodes == 0) go->waitForStop = 1;
}

// The plan of the search a go asks for, once it is the engine's move.
static MoveBudget PlanGo(const GoCommand* go) {
  MoveBudget plan = PlanMove(&go->limits);
  plan.maxNodes = go->nodes;
  plan.onlyCount = go->onlyCount;
  memcpy(plan.onlyMoves, go->only, sizeof go->only);
  return plan;
}

static GoCommand runningGo;  // the go of the search running now

// "ponderhit": the front end's opponent played the move the engine pondered
// on, so the search goes on as the engine's move, timed from now.
static void PonderHit() {
  if (!ponderingNow) return;
  ponderingNow = 0;
  if (runningNow != nullptr) ReplanSearch(runningNow->clock, PlanGo(&runningGo));
}

// A book move for the current position, when the book is on and the game
// still follows it; the book's place is not moved, as the next "position"
// walks it again.
static int BookMove(char* moveText) {
  if (!ownBook || !bookInUse) return 0;
  int32_t current = uciBook->current;
  int found = PickBookMove(uciBook, moveText) && IsPlayableMoveStr(moveText, &uciGame);
  uciBook->current = current;
  return found;
}

// After the bestmove the loop takes the commands that came during the
// search, in their order, from the input.
static void FinishGo() {
  stopRequested = 0;
}

static void Go(char** words, int count) {
  GoCommand go;
  ParseGo(words, count, &go);
  char moveText[6] = {0};
  if (positionRefused) {
    // The answer still waits for "stop", or pondering's "ponderhit", as a search would.
    printf("info string no move: the last position command was refused\n");
    stopRequested = 0;
    ponderingNow = go.ponder;
    while ((go.waitForStop || ponderingNow) && !stopRequested) ReadOneWhileThinking();
    ponderingNow = 0;
    printf("bestmove 0000\n");
    FinishGo();
    return;
  }
  runningGo = go;
  stopRequested = 0;
  ponderingNow = go.ponder;
  if (!go.waitForStop && BookMove(moveText)) {
    printf("info string book move %s\n", moveText);
    while (ponderingNow && !stopRequested) ReadOneWhileThinking();
    printf("bestmove %s\n", moveText);
    FinishGo();
    return;
  }
  // Pondering searches without end until "ponderhit" gives it the go's limits.
  SearchRequest request;
  request.position = uciGame;
  request.plan = PlanGo(&go);
  if (go.ponder) {
    MoveBudget limits = request.plan;
    request.plan = EndlessPlan(go.limits.depth);
    request.plan.onlyCount = limits.onlyCount;
    memcpy(request.plan.onlyMoves, limits.onlyMoves, sizeof limits.onlyMoves);
  }
  request.captureDepth = SIQ;
  request.threads = uciThreads;
  request.listener = {PollWhileThinking, ReportIteration};
  static SearchResult result;
  int r = BestMove2(request, &result);
  snprintf(moveText, sizeof moveText, "%s", result.move);
  // UCI wants no bestmove of an infinite search, or of pondering, before "stop"
  // (or, pondering, "ponderhit").
  while ((go.waitForStop || ponderingNow) && !stopRequested) ReadOneWhileThinking();
  ponderingNow = 0;
  if (r < 0) {
    printf("info string no legal move\n");
    printf("bestmove 0000\n");
  } else {
    const char* reply = result.reply;
    if (ponderOption && reply[0] != 0) printf("bestmove %s ponder %s\n", moveText, reply);
    else printf("bestmove %s\n", moveText);
  }
  FinishGo();
}

// ---------------------------------------------------------------- the loop

// Whether line's first word is "position".
static int IsPositionLine(const char* line) {
  const char* c = line + strspn(line, " \t");
  return strncmp(c, "position", 8) == 0 && (c[8] == 0 || c[8] == ' ' || c[8] == '\t');
}

// Carries out one command line of the session. A position the engine cannot
// read is refused like an illegal one, so that no later go answers for the
// position before it.
static void RunCommand(char* line) {
  static char* words[MAX_WORDS];
  int count = SplitWords(line, words, MAX_WORDS);
  if (count == 0) return;
  if (count == MAX_WORDS) {
    if (strcmp(words[0], "position") == 0) RefusePosition("too many moves", "");
    else printf("info string too many words, command ignored\n");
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
  else if (strcmp(w, "stop") == 0 || strcmp(w, "ponderhit") == 0 || strcmp(w, "debug") == 0) {
    // "stop" or "ponderhit" with no search running, and debug output, which we have none of
  } else printf("info string unknown command: %.100s\n", w);
}

void UciSession(Book* book) {
  ownBook = 1;
  uciThreads = 1;
  ponderOption = ponderingNow = 0;
  quitting = stopRequested = positionRefused = 0;
  uciBook = book;
  bookLoaded = bookInUse;
  book->current = 0;
  InitGame(&uciGame);
  SetHistoryStart(&uciGame);
  Identify();
  static char line[UCI_LINE_SIZE];
  while (!quitting) {
    LineInfo info;
    int status = ReadInputLine(line, sizeof line, 1, &info);
    if (status < 0) break;
    if (!info.lookedAt) LogInput(line);  // else logged when the search looked at it
    if (status > 0 && IsPositionLine(line)) RefusePosition("line too long", "");
    else if (status > 0) printf("info string line too long, ignored\n");
    else RunCommand(line);
  }
}
