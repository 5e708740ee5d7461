// main - start-up, the command loop of the protocol and the console, the
// opponent's moves, take-backs, the engine's turn and the diagnostic commands.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "commandline.h"
#include "console.h"
#include "files.h"
#include "game.h"
#include "input.h"
#include "logs.h"
#include "parallel.h"
#include "thinking.h"

int engineSide = 1;
SpeedTestRun speedTests[2] = {Benchmark, Benchmark2};

static Game game;  // the live game
static Book book;
static EngineClock engineClock;  // set by "new" and "level", restarted by "setboard"
// A refused "setboard" leaves the front end with a position we do not have:
// the engine plays no move until "new" or an accepted "setboard".
static int positionRefused = 0;

// The thinking modes of the protocol, and the search running now.
enum SearchRole { ROLE_NONE, ROLE_MOVE, ROLE_HINT, ROLE_PONDER, ROLE_ANALYSIS };
static int searchRole = ROLE_NONE;
static int stopRequested = 0;    // a command ends the running search
static int inputEnded = 0;       // the end of input was met during a search
static PonderState ponder;       // thinking on the opponent's time
static AnalysisState analysis;   // "analyze" until "exit"
static int depthLimit = 0;       // "sd": the deepest iteration, 0 none
static int secondsPerMove = 0;   // "st": a fixed time per move, 0 none
static int postThinking = 1;     // "post" until "nopost": print the thinking lines
static int searchThreads = 1;    // "cores": the threads of every search
// The search running now, while its poll runs, and what the last one gave.
static RunningSearch* runningNow = nullptr;
static SearchResult lastResult;
// After "protover 2" a front end is on the other end: "quit", "force", "new"
// and "result" are heard at once during the engine's own search.
static int frontEndSession = 0;
static int quitNow = 0;          // "quit" came during a search: end the session
static int searchAbandoned = 0;  // the running search ends without a move or hint
// The line that abandoned the engine's move: the engine does not take its turn
// again before that line has run (0: none).
static long turnHeldUntil = 0;

// ---------------------------------------------------------------- history


// Whether the history begins at the standard start position with no move
// played, so that the game can be written as a game file. The position counts,
// not the record: a set-up lists the pieces in another order than InitGame.
static int HistoryFromStandardStart() {
  Game standard;
  InitGame(&standard);
  const Game& start = historyStart;
  return memcmp(standard.board, start.board, sizeof start.board) == 0 &&
         standard.sideToMove == start.sideToMove && standard.epFile == start.epFile &&
         standard.whiteShortCastle == start.whiteShortCastle &&
         standard.whiteLongCastle == start.whiteLongCastle &&
         standard.blackShortCastle == start.blackShortCastle &&
         standard.blackLongCastle == start.blackLongCastle && start.ply == 0;
}

// Takes back the last half-move by replaying the history from its beginning;
// taking back past the beginning leaves the game there.
void Undo(Game* target) {
  int n = target->ply;
  *target = historyStart;
  for (int i = historyStart.ply + 1; i <= n - 1 && i < HISTORY_SIZE; i++) {
    char text[6];
    MoveToStr(historie[i], text);
    MakeMoveStr(text, target);
  }
}

// ---------------------------------------------------------------- input

static void LogLine(const char* line) {
  snprintf(logBuffer, sizeof logBuffer, "%s %d -> %s", "main", 157, line);
  ToLog(logBuffer, 0);
}

// Reads the argument of "ply", "sply", "open" and "save": the words after the
// command on its own line, or when there are none the rest of the next line
// that holds anything. Returns 0 at the end of input.
static int ReadArgumentLine(const char* commandLine, char* line, int size) {
  const char* rest = commandLine + strspn(commandLine, " \t\r");
  rest += strcspn(rest, " \t\r");  // past the command word
  if (rest[strspn(rest, " \t\r")] != 0) {
    snprintf(line, (size_t)size, "%s", rest);
    return 1;
  }
  // A line that a search looked at was logged then.
  LineInfo info;
  if (ReadNonBlankLine(line, size, &info) < 0) return 0;
  if (!info.lookedAt) LogLine(line);
  return 1;
}

static int ReadFileName(const char* commandLine, char* name) {
  char line[LINE_SIZE];
  if (!ReadArgumentLine(commandLine, line, sizeof line)) return 0;
  return sscanf(line, "%255s", name) == 1;
}

// A number that does not fit an int is refused like one that is not there.
static int ReadNumber(const char* commandLine, int* number) {
  char line[LINE_SIZE];
  if (!ReadArgumentLine(commandLine, line, sizeof line)) return 0;
  return ReadInt(line, number);
}

// ---------------------------------------------------------------- protocol commands

static void Protover(const char* line) {
  int version;
  frontEndSession = ReadInt(line + 8, &version) && version >= 2;
  printf("feature analyze=1\n");
  printf("feature colors=0\n");
  printf("feature debug=1\n");
  printf("feature myname=\"Velmo " VELMO_VERSION "\"\n");
  printf("feature ping=1\n");
  printf("feature setboard=1\n");
  printf("feature smp=1\n");
  printf("feature sigint=0\n");
  printf("feature sigterm=0\n");
  printf("feature variants=\"normal\"\n");
  printf("feature done=1\n");
}

static void NewGame() {
  InitGame(&game);
  SetHistoryStart(&game);
  StartClock(&engineClock, DEFAULT_CONTROL);
  book.current = 0;
  bookInUse = 1;
  engineSide = 1;
  positionRefused = 0;
  depthLimit = secondsPerMove = 0;  // a new game has no search limits
  ponder.due = 0;
}

static void SayAnalysisWaits() {
  printf("# Analysis waits for a position: the last one was refused\n");
}

// Takes the next word of text into field; 0 when there is none or it does not fit.
static int NextField(const char** text, char* field, int size) {
  const char* c = *text;
  while (*c == ' ' || *c == '\t' || *c == '\r') c++;
  int length = (int)strcspn(c, " \t\r");
  if (length == 0 || length >= size) return 0;
  memcpy(field, c, length);
  field[length] = 0;
  *text = c + length;
  return 1;
}

static void SetBoard(const char* line) {
  char fields[6][128];
  const char* rest = line + 8;  // the line starts with the command name
  int ok = strncmp(line, "setboard", 8) == 0;
  for (int i = 0; i < 6 && ok; i++) ok = NextField(&rest, fields[i], sizeof fields[i]);
  if (!ok || !FenIsAcceptable(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5])) {
    printf("# Error parsing setboard command\n");
    printf("tellusererror Illegal position\n");
    positionRefused = 1;
    if (analysis.active) SayAnalysisWaits();
    return;
  }
  InitGameFromFen(&game, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
  positionRefused = 0;
  SetHistoryStart(&game);
  bookInUse = 0;
  // A new game from this position: the same control, with a full clock.
  StartClock(&engineClock, engineClock.control);
}

// ---------------------------------------------------------------- the clock

// One number of "level": a whole number that fits an int.
static int ReadLevelNumber(const char** text, long long* value) {
  return ReadWholeNumber(text, INT_MIN, INT_MAX, value);
}

// "level MOVES MINUTES INCREMENT" or "level MOVES MINUTES:SECONDS INCREMENT"
// (times in seconds). 0 when the line is neither, when a number is negative
// or beyond INT_MAX, or when the base time is beyond INT_MAX seconds.
static int ParseLevel(const char* line, TimeControl* control) {
  if (strncmp(line, "level", 5) != 0) return 0;
  const char* c = line + 5;
  long long moves, minutes, seconds = 0, increment;
  if (!ReadLevelNumber(&c, &moves) || !ReadLevelNumber(&c, &minutes)) return 0;
  if (*c == ':') {
    c++;
    if (!ReadLevelNumber(&c, &seconds)) return 0;
  }
  if (!ReadLevelNumber(&c, &increment)) return 0;
  if (moves < 0 || minutes < 0 || seconds < 0 || increment < 0) return 0;
  long long base = minutes * 60 + seconds;
  if (base > INT_MAX) return 0;
  *control = {(int32_t)moves, base * 1000, increment * 1000};
  return 1;
}

static void Level(const char* line) {
  TimeControl control;
  if (!ParseLevel(line, &control)) {
    printf("# Error parsing level command\n");
    return;
  }
  StartClock(&engineClock, control);
  secondsPerMove = 0;  // a time control in place of the fixed time
}

// "time N": the front end's clock for the engine, in centiseconds, replaces ours.
// A number beyond any clock is ignored like a missing one.
static void Time(const char* line) {
  const char* c = line + 4;
  long long centiseconds;
  if (strncmp(line, "time", 4) == 0 &&
      ReadWholeNumber(&c, -MAX_CLOCK_MS, MAX_CLOCK_MS, &centiseconds))
    ReportClock(&engineClock, centiseconds * 10);
}

// The budget of the next search, from the engine's clock.
// A fixed time per move ("st") takes the place of the level's share, but
// never goes past the clock's hard limit; "sd" caps the depth of either.
static MoveBudget PlanEngineMove() {
  SearchLimits limits = ClockLimits(&engineClock);
  MoveBudget plan = PlanMove(&limits);
  if (secondsPerMove > 0) {
    int64_t clockHard = plan.hardMs;
    limits.moveTimeMs = secondsPerMove * 1000LL;
    plan = PlanWithin(PlanMove(&limits), clockHard);
  }
  plan.maxDepth = depthLimit;
  return plan;
}

// "sd DEPTH" and "st SECONDS": a whole number of at least 1, else refused
// with nothing changed.
static int LimitNumber(const char* line, int length, int max, int* value) {
  const char* c = line + length;
  long long n;
  if (!ReadWholeNumber(&c, 1, max, &n) || c[strspn(c, " \t\r")] != 0) return 0;
  *value = (int)n;
  return 1;
}

static void DepthLimit(const char* line) {
  int depth;
  if (!LimitNumber(line, 2, 1 << 30, &depth)) printf("# Error parsing sd command\n");
  else depthLimit = depth < MAX_SEARCH_DEPTH ? depth : MAX_SEARCH_DEPTH;
}

static void TimePerMove(const char* line) {
  int seconds;
  if (!LimitNumber(line, 2, 1000000, &seconds)) printf("# Error parsing st command\n");
  else secondsPerMove = seconds;
}

// "cores N": the threads the searches use, from 1 to MAX_SEARCH_THREADS. It
// holds for the whole session: xboard sends it once, after "protover".
static void Cores(const char* line) {
  int count;
  if (!LimitNumber(line, 5, MAX_SEARCH_THREADS, &count)) printf("# Error parsing cores command\n");
  else {
    searchThreads = count;
    StartSearchThreads(count);
  }
}

// "white" and "black": a change of the side to move starts the history anew,
// and the side that just moved cannot take en passant.
static void SetSideToMove(int side) {
  if (game.sideToMove != side) {
    game.sideToMove = (int8_t)side;
    game.epFile = -1;
    SetHistoryStart(&game);
  }
  engineSide = 1 - side;
}

// A number that does not fit an int gets the answer of a missing one, "pong 1".
static void Ping(const char* line) {
  int number;
  if (strncmp(line, "ping", 4) == 0 && ReadInt(line + 4, &number)) printf("pong %d\n", number);
  else printf("pong 1\n");
}

// ---------------------------------------------------------------- moves

// The longest game counts the moves played since the history began; the
// second test keeps room in the history after repeated "white" and "black".
static int HistoryFull() {
  return game.ply - historyStart.ply >= MAX_GAME_PLY || game.ply >= MAX_SETUP_PLY + MAX_GAME_PLY;
}

static void OpponentMove(const char* word) {
  if (HistoryFull()) {
    printf("# Move history full, move refused: %s\n", word);
    return;
  }
  if (!IsPossible(word, &game, 1) || !IsLegal(word, &game, 1)) {
    printf("# Illegal move: %s\n", word);
    return;
  }
  MakeMoveStr(word, &game);
  printf("# Move accepted\n");
  if (bookInUse == 1 && !FollowBookMove(&book, word)) bookInUse = 0;
  PrintBoard(game);
}

// A book move is played only when it is a legal move of the game.
static int BookMoveFits(const char* text) {
  return IsPlayableMoveStr(text, &game);
}

static int XBoardPoll(RunningSearch* running);

// Each iteration's thinking line (unless "nopost") and timing record.
static void ReportThinking(const IterationReport& report) {
  if (postThinking) PrintThinkingLine(report);
  LogIteration(report);
}

// A search of the live game (or, pondering, of the position after the
// reply) under plan, that reads the commands coming meanwhile.
static int ListeningSearch(const Game* position, const MoveBudget& plan, char* moveText,
                           int role) {
  searchRole = role;
  stopRequested = searchAbandoned = 0;
  SearchRequest request;
  request.position = *position;
  request.plan = plan;
  request.captureDepth = SIQ;
  request.threads = searchThreads;
  request.listener = {XBoardPoll, ReportThinking};
  int r = BestMove2(request, &lastResult);
  snprintf(moveText, 6, "%s", lastResult.move);
  searchRole = ROLE_NONE;
  return r;
}

// The end of a searched move: r is what the search returned.
static void PlaySearchedMove(int r, const char* moveText) {
  bookInUse = 0;
  if (r < 0) {
    printf("# Engine error\n");
    engineSide = -1;
    return;
  }
  snprintf(ponder.expectedReply, sizeof ponder.expectedReply, "%s", lastResult.reply);
  ChargeClock(&engineClock, r - 1);  // the search's milliseconds
  MakeMoveStr(moveText, &game);
  PrintBoard(game);
  printf("# Time left: %lld seconds\n", (long long)ClockSeconds(&engineClock));
  printf("move %s\n", moveText);
  ponder.due = 1;
}

static void EngineTurn() {
  char moveText[6] = {0};
  printf("# Thinking\n");
  if (HistoryFull()) {
    printf("# Move history full\n");
    engineSide = -1;
    return;
  }
  if (bookInUse == 1 && PickBookMove(&book, moveText) && BookMoveFits(moveText)) {
    ChargeClock(&engineClock, 0);  // a book move costs nothing
    MakeMoveStr(moveText, &game);
    PrintBoard(game);
    printf("# Time left: %lld seconds\n", (long long)ClockSeconds(&engineClock));
    printf("move %s\n", moveText);
    ponder.expectedReply[0] = 0;
    ponder.due = 1;
    return;
  }
  int r = ListeningSearch(&game, PlanEngineMove(), moveText, ROLE_MOVE);
  if (!searchAbandoned) PlaySearchedMove(r, moveText);
}

// ---------------------------------------------------------------- pondering and analysis

// Thinks on the opponent's time about the position after the reply the
// engine expects, until a command ends it. The expected reply turns the
// search into the engine's move, timed from then on; any other move, and
// every command but the few answered at once, abandons it. It never moves
// by itself: a search that ends first waits for the next command.
static void Ponder() {
  ponder.due = 0;
  if (bookInUse == 1 || HistoryFull()) return;
  int found = ExpectedReply(&game, ponder.expectedReply, SIQ, ponder.ponderedReply);
  if (found < 0) ponder.afterCommand = 1;  // a command came first: ponder after it
  if (found <= 0) return;
  Game position = game;
  MakeMoveStr(ponder.ponderedReply, &position);
  // The thinking lines that follow are for the position after this move.
  printf("Hint: %s\n", ponder.ponderedReply);
  ponder.hit = 0;
  char moveText[6] = {0};
  int r = ListeningSearch(&position, EndlessPlan(depthLimit), moveText, ROLE_PONDER);
  if (ponder.hit && !searchAbandoned) PlaySearchedMove(r, moveText);
  ponder.hit = 0;
}

// The reply came while pondering on it: the search goes on as the engine's
// move, with the budget of a move and its clock started now.
static void PonderHit() {
  int ply = game.ply;
  OpponentMove(ponder.ponderedReply);
  if (game.ply == ply) {  // refused (a full history): the search is for another game
    stopRequested = 1;
    return;
  }
  printf("# Thinking\n");
  ReplanSearch(runningNow->clock, PlanEngineMove());
  searchRole = ROLE_MOVE;
  ponder.hit = 1;
}

// Searches the live game with no end but the depth cap, printing a thinking
// line per iteration and never moving. A command that changes the position
// stops it and it starts again there; one that ends by itself waits quietly.
static void Analyse() {
  analysis.due = 0;
  analysis.startMs = readClock();
  char moveText[6] = {0};
  ListeningSearch(&game, EndlessPlan(depthLimit), moveText, ROLE_ANALYSIS);
  analysis.endMs = readClock();
  if (stopRequested) analysis.due = 1;  // run the commands that stopped it, then again
  stopRequested = 0;
}

// "stat01: TIME NODES DEPTH LEFT TOTAL MOVE", time in centiseconds.
static void AnalysisStatus() {
  if (!analysis.active) {
    printf("# Not analysing, ignored: .\n");
    return;
  }
  int running = searchRole == ROLE_ANALYSIS && runningNow != nullptr;
  int64_t ms = (running ? readClock() : analysis.endMs) - analysis.startMs;
  SearchStatus s = running ? ReadSearchStatus(*runningNow->summary, 1, runningNow->nodes, ms)
                           : ReadSearchStatus(lastResult.summary, 0, lastResult.nodes, ms);
  printf("stat01: %lld %lld %d %d %d %s\n", s.ms / 10, s.nodes, s.depth, s.movesLeft,
         s.movesTotal, s.move);
}

static void StartAnalysis() {
  analysis.active = analysis.due = 1;
  engineSide = -1;  // analysis plays neither side
  if (positionRefused) SayAnalysisWaits();
}

static void EndAnalysis() {
  if (analysis.active) engineSide = -1;  // back to playing neither side
  analysis.active = analysis.due = 0;
}

// A hint is searched like a move, and hears the same commands; a refused
// position has no hint.
static void Hint() {
  if (positionRefused) return;
  char moveText[6] = {0};
  int r = ListeningSearch(&game, PlanEngineMove(), moveText, ROLE_HINT);
  if (searchAbandoned) return;
  if (r <= 0) printf("Hint: a1a1\n");
  else printf("Hint: %s\n", moveText);
}

// ---------------------------------------------------------------- files

static void SaveCommand(const char* line) {
  char name[FILE_NAME_SIZE];
  if (!ReadFileName(line, name)) return;
  if (!HistoryFromStandardStart()) {
    printf("# Cannot save: this game does not begin at the start position\n");
    return;
  }
  SaveFile(&game, name);
}

static void OpenCommand(const char* line) {
  char name[FILE_NAME_SIZE];
  if (!ReadFileName(line, name)) return;
  if (!OpenFile(&game, name)) return;  // reported; the game stays as it was
  Game start;
  InitGame(&start);
  SetHistoryStart(&start);
  bookInUse = 0;
}

// ---------------------------------------------------------------- diagnostics

static void ListMoves(int capturesOnly) {
  PrintListFault(&game);  // a piece list without its king first, as the generator finds it
  MoveList list;
  int n = capturesOnly ? SMoveGen(&game, list) : MoveGen(&game, list, 0);
  PrintMoves(list, n);
}

static void SearchDepthCommand(const char* line, int setsSIQ) {
  int number;
  if (ReadNumber(line, &number) && setsSIQ && number <= 0) SIQ = number;
}

static void SpeedTest() {
  printf("Benchmark v1: %6d positions per second\n", speedTests[0](&game, 6));
  printf("Benchmark v2: %6d positions per second\n", speedTests[1](&game, 6));
}

// ---------------------------------------------------------------- the loop

static int IsIgnored(const char* word) {
  static const char* ignored[] = {"otim", "accepted", "rejected", "random", "xboard"};
  for (const char* name : ignored)
    if (strcmp(word, name) == 0) return 1;
  return 0;
}

// Carries out one command line; returns 0 after "quit".
static int RunCommand(const char* line, const char* word) {
  if (strcmp(word, "quit") == 0) return 0;
  if (strcmp(word, "protover") == 0) Protover(line);
  else if (strcmp(word, "new") == 0) NewGame();
  else if (strcmp(word, "setboard") == 0) SetBoard(line);
  else if (strcmp(word, "level") == 0) Level(line);
  else if (strcmp(word, "time") == 0) Time(line);
  else if (strcmp(word, "white") == 0) SetSideToMove(0);
  else if (strcmp(word, "black") == 0) SetSideToMove(1);
  // The game is over: the engine plays on for neither side.
  else if (strcmp(word, "force") == 0 || strcmp(word, "result") == 0) engineSide = -1;
  else if (strcmp(word, "go") == 0) engineSide = game.sideToMove;
  else if (strcmp(word, "draw") == 0) printf("offer draw\n");
  else if (strcmp(word, "ping") == 0) Ping(line);
  else if (strcmp(word, "sd") == 0) DepthLimit(line);
  else if (strcmp(word, "st") == 0) TimePerMove(line);
  else if (strcmp(word, "cores") == 0) Cores(line);
  else if (strcmp(word, "hard") == 0) ponder.on = 1;
  else if (strcmp(word, "post") == 0) postThinking = 1;
  else if (strcmp(word, "nopost") == 0) postThinking = 0;
  else if (strcmp(word, "easy") == 0) ponder.on = 0;
  else if (strcmp(word, "analyze") == 0) StartAnalysis();
  else if (strcmp(word, "exit") == 0) EndAnalysis();
  else if (strcmp(word, ".") == 0) AnalysisStatus();
  else if (IsIgnored(word) || strcmp(word, "?") == 0) {
    // "?" asks to move now; when the engine is not thinking it has nothing to do
  } else if (strcmp(word, "hint") == 0) Hint();
  else if (strcmp(word, "undo") == 0 || strcmp(word, "remove") == 0) {
    Undo(&game);
    if (word[0] == 'r') Undo(&game);
    bookInUse = 0;
  } else if (strcmp(word, "board") == 0) PrintBoard(game);
  else if (strcmp(word, "pieces") == 0) PrintPieces(game);
  else if (strcmp(word, "hist") == 0) PrintHist(game);
  else if (strcmp(word, "list") == 0) ListMoves(0);
  else if (strcmp(word, "slist") == 0) ListMoves(1);
  else if (strcmp(word, "eval") == 0) printf("%d\n", Evaluate(&game));
  else if (strcmp(word, "book") == 0) PrintBook(&book);
  else if (strcmp(word, "ply") == 0) SearchDepthCommand(line, 0);
  else if (strcmp(word, "sply") == 0) SearchDepthCommand(line, 1);
  else if (strcmp(word, "test") == 0) SpeedTest();
  else if (strcmp(word, "save") == 0) SaveCommand(line);
  else if (strcmp(word, "open") == 0) OpenCommand(line);
  else if (IsMoveStr(word)) OpponentMove(word);
  else printf("# Unknown command: %s\n", word);
  return 1;
}

// ---------------------------------------------------------------- commands during a search

// Commands that pondering and analysis answer at once and go on: they change
// neither the position nor the search.
static int AnsweredAtOnce(const char* word) {
  static const char* atOnce[] = {"ping", "time", "otim", "hard", "post", "nopost",
                                 "accepted", "rejected", "random", "xboard", "?"};
  for (const char* name : atOnce)
    if (strcmp(word, name) == 0) return 1;
  return 0;
}

static int RunCommand(const char* line, const char* word);

// The commands a front end (after "protover 2") means at once even while the
// engine searches its own move or a hint: they end it without a move.
static int EndsTheSearch(const char* word) {
  static const char* enders[] = {"quit", "force", "new", "result"};
  for (const char* name : enders)
    if (strcmp(word, name) == 0) return 1;
  return 0;
}

// A line looked at while the engine searches its own move or a hint: "?"
// moves (or hints) now; after "protover 2", "quit" ends the session and
// "force", "new" and "result" end the search without a move, to run in their
// turn. Every other line, and these without a front end, waits for the move
// and runs right after it (so "ping" is answered after it, and a script's
// commands come out as they always have).
static void HandleDuringOwnSearch(const char* word, long id) {
  if (strcmp(word, "?") == 0) {
    stopRequested = 1;
    ForgetLine(id);
  } else if (frontEndSession && EndsTheSearch(word)) {
    stopRequested = searchAbandoned = 1;
    if (strcmp(word, "quit") == 0) quitNow = 1;
    else turnHeldUntil = id;
  }
}

// A line looked at while the engine ponders or analyses: a few commands are
// answered at once and the search goes on, the reply the engine pondered on
// turns pondering into its move, and any other line stops the search and
// runs after it. Once a line waits, the lines after it wait too, so that
// they run in the order they came.
static void HandleWhilePondering(const char* line, const char* word, long id) {
  if (LinesWaiting() == 1) {  // this line is the first that waits
    if (searchRole == ROLE_PONDER && strcmp(word, ponder.ponderedReply) == 0) {
      ForgetLine(id);
      PonderHit();
      return;
    }
    if (AnsweredAtOnce(word) || (searchRole == ROLE_ANALYSIS && strcmp(word, ".") == 0)) {
      ForgetLine(id);
      RunCommand(line, word);
      return;
    }
  }
  stopRequested = 1;
}

static void HandleWhileSearching(const char* line, long id) {
  char word[LINE_SIZE];
  if (sscanf(line, "%1023s", word) != 1) {  // a line without a word
    ForgetLine(id);
    return;
  }
  if (searchRole == ROLE_MOVE || searchRole == ROLE_HINT) HandleDuringOwnSearch(word, id);
  else HandleWhilePondering(line, word, id);
}

// The search's poll: looks at every line that came since, however many wait
// already; nonzero once the search is to stop. The end of input ends
// pondering and analysis, and the session after the engine's move.
static int XBoardPoll(RunningSearch* running) {
  runningNow = running;
  while (!stopRequested) {
    char line[LINE_SIZE];
    LineInfo info;
    int status = LookAtNextLine(line, sizeof line, 0, &info, 0);
    if (status == INPUT_NOTHING_NEW) break;
    if (status < 0) {
      inputEnded = 1;
      stopRequested = searchRole != ROLE_MOVE && searchRole != ROLE_HINT;
      break;
    }
    LogLine(line);
    if (status > 0) {
      printf("# Line too long, ignored\n");
      ForgetLine(info.id);
    } else {
      HandleWhileSearching(line, info.id);
    }
  }
  runningNow = nullptr;
  return stopRequested;
}

// The next command line, logged unless a search looked at it and logged it
// then. As ReadInputLine: -1 at the end of input, 1 for a line too long.
static int NextCommandLine(char* line, int size) {
  LineInfo info;
  int status = ReadInputLine(line, size, 0, &info);
  if (status < 0) return status;
  if (!info.lookedAt) LogLine(line);
  if (info.id == turnHeldUntil) turnHeldUntil = 0;
  return status;
}

// One session from a fresh game to "quit" or the end of commandInput. Every
// setting a session changes starts over here, so that a process may run more
// than one session.
void RunSession() {
  StartSessionInput();
  boardOfFault = PrintBoard;  // an internal error shows the board it found wrong
  InitGame(&game);
  SetHistoryStart(&game);
  StartClock(&engineClock, DEFAULT_CONTROL);
  SIQ = 0;
  searchThreads = 1;
  lastResult = {};
  bookInUse = OpenBook(&book) ? 1 : 0;
  engineSide = 1;
  positionRefused = 0;
  ponder = {};
  analysis = {};
  depthLimit = secondsPerMove = 0;
  inputEnded = quitNow = searchAbandoned = frontEndSession = 0;
  postThinking = 1;
  turnHeldUntil = 0;

  char line[LINE_SIZE];
  char word[LINE_SIZE];
  int firstCommand = 1;
  for (;;) {
    if (analysis.active) {
      if (analysis.due && LinesWaiting() == 0 && !inputEnded && !positionRefused) {
        Analyse();
        if (quitNow) break;
        continue;
      }
    } else if (engineSide == game.sideToMove && !positionRefused && turnHeldUntil == 0) {
      EngineTurn();
      if (quitNow) break;
      continue;
    } else if (ponder.due && ponder.on && LinesWaiting() == 0 && !inputEnded &&
               engineSide == 1 - game.sideToMove && !positionRefused) {
      Ponder();
      if (quitNow) break;
      continue;
    }
    int status = NextCommandLine(line, sizeof line);
    if (status < 0) break;  // end of input: leave as after "quit"
    if (status > 0) {
      printf("# Line too long, ignored\n");
      continue;
    }
    if (sscanf(line, "%1023s", word) != 1) continue;  // a line without a word
    if (firstCommand) {
      firstCommand = 0;
      if (strcmp(word, "uci") == 0) {  // the rest of the session speaks UCI
        UciSession(&book);
        break;
      }
    }
    Game before = game;
    int side = engineSide;
    if (!RunCommand(line, word) || quitNow) break;
    // Pondering follows the engine's own move only; a changed game begins again.
    int changed = memcmp(&before, &game, sizeof game) != 0;
    if (ponder.afterCommand) ponder.due = 1;
    ponder.afterCommand = 0;
    if (changed || side != engineSide) ponder.due = 0;
    if (changed && analysis.active) analysis.due = 1;
  }
}

int VelmoMain() {
  time_t now = time(nullptr);
  srand((unsigned)now);
  // Only the input's reader reads standard input: buffered, it reads in blocks.
  setvbuf(stdout, nullptr, _IONBF, 0);
  printf("*** Velmo (simple chess program) v%s ***\n", VELMO_VERSION);
  struct tm when = *localtime(&now);
  OpenLogs(&when);
  RunSession();
  CloseLogs();
  return 0;
}
