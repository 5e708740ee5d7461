// game.h - the types, limits and globals that every unit of Velmo shares,
// and the functions of each unit that other units call, declared once and
// grouped by unit. The fast core beneath them has its own headers
// (boardcore.h, copymake.h, movestream.h, frontier.h, evalweights.h);
// functions only tests and tools call are in testonly.h.
#ifndef VELMO_GAME_H
#define VELMO_GAME_H

#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "input.h"  // commandInput

typedef uint64_t Bitboard;  // one bit per square, a1 = bit 0, b1 = bit 1, ..., h8 = bit 63

// ---------------------------------------------------------------- limits

constexpr int MOVE_LIST_SIZE = 256;     // more than any legal chess position has
constexpr int MAX_GAME_PLY = 1000;      // the longest game we accept, in half-moves
constexpr int MAX_SEARCH_DEPTH = 40;    // deepest iteration of the main search
constexpr int MAX_QUIESCENCE_PLY = 24;  // deepest capture search below the leaves
// A FEN's full-move number is held at this, beyond the longest possible game.
constexpr int MAX_SETUP_MOVE_NUMBER = 6000;
constexpr int MAX_SETUP_PLY = 2 * MAX_SETUP_MOVE_NUMBER;  // the largest ply a set-up gives
// Room for the longest game after the latest set-up, plus the deepest line the
// search plays on copies.
constexpr int HISTORY_SIZE =
    MAX_SETUP_PLY + MAX_GAME_PLY + MAX_SEARCH_DEPTH + MAX_QUIESCENCE_PLY + 8;
constexpr int LINE_SIZE = 1024;      // input line buffer, NUL included
constexpr int FILE_NAME_SIZE = 256;  // game file names, NUL included
// Scores count tenths of a pawn, from the side to move's point of view.
constexpr int SCORE_PER_PAWN = 10;
constexpr int MATE_SCORE = 10000;
// A beta below this leaves the side to move nothing to hope for but being
// mated: the searches give up such a node without trying a move.
constexpr int LOWEST_SEARCHED_BETA = -(MATE_SCORE - 1);

#define VELMO_VERSION "0.2.0.4"

// ---------------------------------------------------------------- position model

typedef int8_t PieceCode;  // 0 empty; White positive, Black the same codes negated
enum : int8_t { PAWN = 1, BISHOP = 2, KNIGHT = 3, ROOK = 4, QUEEN = 5, KING = 6 };

struct Square {
  uint8_t file;  // 0..7 for a..h
  uint8_t rank;  // 0..7 for 1..8
};

struct PieceEntry {
  PieceCode kind;  // 0 marks a free entry
  uint8_t file;
  uint8_t rank;
};

struct Move {
  Square from;
  Square to;
  uint8_t promotion;  // 0, or BISHOP..QUEEN as a positive code for either colour
};

typedef Move MoveList[MOVE_LIST_SIZE];

struct Game {
  PieceCode board[8][8];       // [file][rank]
  PieceEntry whitePieces[16];  // king in entry 0, free entries at the end
  int8_t whiteShortCastle;
  int8_t whiteLongCastle;
  int8_t whiteCastled;
  PieceEntry blackPieces[16];
  int8_t blackShortCastle;
  int8_t blackLongCastle;
  int8_t blackCastled;
  int8_t sideToMove;  // 0 White, 1 Black
  int8_t epFile;      // file of a pawn that just made a double step, else -1
  int32_t ply;        // half-moves since the start; index of the last history entry
  // Kept beside the board by set-up and MakeMove (boardcore.h), never set by hand:
  int32_t materialBalance;  // the evaluation's material and square terms, White minus Black,
                            // with every bishop counted as a further one (evalweights.h)
  uint64_t colourBits[2];   // squares holding a piece of White, of Black
  uint64_t kindBits[6];     // squares holding a piece of each kind, both colours: [kind - 1]
};
static_assert(std::is_trivially_copyable_v<Game>, "a Game is copied as one block");
static_assert(sizeof(Move) == 5, "a Move is five bytes");
static_assert(sizeof(Game) == 64 + 2 * (16 * sizeof(PieceEntry) + 3) + 2 + 4 + 4 + 8 * 8,
              "a Game has no padding, so equal positions compare equal");

// The one move history, shared by the live game and every scratch copy.
extern Move historie[HISTORY_SIZE];

constexpr int OnBoard(int file, int rank) {
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// Packs a square into 16 bits: file low, rank high.
inline uint16_t PackSquare(Square s) {
  return (uint16_t)(s.file | (s.rank << 8));
}

// ---------------------------------------------------------------- notation
// Coordinate notation, beneath every unit: a square as two characters, a
// promotion piece as its letter, a move as four characters and the
// promotion letter (StrToMove takes a fifth character, if any, for it).

inline void SqrToStr(uint16_t square, char* text) {
  text[0] = (char)('a' + (square & 0xFF));
  text[1] = (char)('1' + (square >> 8));
  text[2] = 0;
}

inline void StrToSqr(const char* text, Square* square) {
  square->file = (uint8_t)(text[0] - 'a');
  square->rank = (uint8_t)(text[1] - '1');
}

inline void PrmToStr(int code, char* text) {
  static const char letters[] = {0, 0, 'b', 'n', 'r', 'q'};
  uint8_t low = (uint8_t)code;
  text[0] = low >= 2 && low <= 5 ? letters[low] : 0;
  text[1] = 0;
}

inline int StrToPrm(const char* text) {
  switch (text[0]) {
    case 'b': return BISHOP;
    case 'n': return KNIGHT;
    case 'r': return ROOK;
    case 'q': return QUEEN;
    default: return 0;
  }
}

inline void MoveToStr(const Move& move, char* text) {
  SqrToStr(PackSquare(move.from), text);
  SqrToStr(PackSquare(move.to), text + 2);
  if (move.promotion != 0) PrmToStr(move.promotion, text + 4);
}

inline Move StrToMove(const char* text) {
  Move move;
  StrToSqr(text, &move.from);
  StrToSqr(text + 2, &move.to);
  move.promotion = (uint8_t)(text[4] != 0 ? StrToPrm(text + 4) : 0);
  return move;
}

// ---------------------------------------------------------------- interf
void PrintBoard(Game game);
void PrintPieces(Game game);
void PrintHist(Game game);
void PrintMoves(const Move* list, int count);
// When the side to move's list has no king in entry 0, says so and shows
// both lists (a debugging aid); otherwise prints nothing.
void PrintListFault(const Game* game);
// Both return 1 on success; a failure is reported and changes neither game nor path.
int SaveFile(const Game* game, const char* path);
int OpenFile(Game* game, const char* path);

// ---------------------------------------------------------------- inic
void InitGame(Game* game);
void InitGameFromFen(Game* game, const char* placement, const char* side, const char* castling,
                     const char* enPassant, const char* halfmoveClock, const char* fullmoveNumber);
// Why the six fields do not describe a position the record can hold and play
// from, or nullptr when they do; FenIsAcceptable says 1 for the latter.
const char* FenRefusal(const char* placement, const char* side, const char* castling,
                       const char* enPassant, const char* halfmoveClock,
                       const char* fullmoveNumber);
int FenIsAcceptable(const char* placement, const char* side, const char* castling,
                    const char* enPassant, const char* halfmoveClock, const char* fullmoveNumber);

// ---------------------------------------------------------------- rules
int IsMoveStr(const char* text);
int InCheck(int side, const Game* game);
int PawnCanMove(const Move* move, const Game* game);
int EmptyPath(const Move* move, const Game* game);
int IsPossible(const char* text, const Game* game, int report);
int IsLegal(const char* text, const Game* game, int report);
// Whether a typed move text may be played in game: a coordinate move
// (IsMoveStr) that IsPossible and IsLegal accept; reports nothing.
int IsPlayableMoveStr(const char* text, const Game* game);
// IsLegal of a generated move, silent.
int IsLegalMove(const Move* move, const Game* game);
int PieceCanMove(const Move* move, const Game* game);
int TahFigurou2(const Move* move, const Game* game);
int FindPiece(Square square, const Game* game, const PieceEntry* list, int* index);
// Whether the move takes a piece other than a king: the captures of the quiescence list.
inline int TakesAPiece(const Game* game, const Move* move) {
  PieceCode target = game->board[move->to.file][move->to.rank];
  return target != 0 && target != KING && target != -KING;
}
// The numbers an internal error prints. They read like line numbers but are
// fixed output that front ends, logs and tests know: never renumber them.
enum InternalErrorCode : int {
  kWhiteMoverMissing = 38,       // no white entry on the from-square
  kBlackMoverMissing = 48,       // no black entry on the from-square
  kBlackCaptureMissing = 107,    // Black takes a piece that is not in White's list
  kWhiteCaptureMissing = 115,    // White takes a piece that is not in Black's list
  kBlackEnPassantMissing = 155,  // no white pawn entry behind Black's en-passant capture
  kWhiteEnPassantMissing = 163,  // no black pawn entry behind White's en-passant capture
  kWhiteShortRookMissing = 217,  // castling: no rook entry on h1
  kWhiteLongRookMissing = 237,   // a1
  kBlackShortRookMissing = 257,  // h8
  kBlackLongRookMissing = 277,   // a8
  kPromotionMissing = 312,       // a pawn reaches its last rank without a promotion piece
  kPieceListFull = 457,          // RemovePiece on a list without a free entry
};
// Prints an internal error of a unit and ends the program with status 0.
[[noreturn]] void InternalError(const char* format, const char* unit, int line);
// How an internal error ends the program: exit, unless a harness puts an end
// of its own here (one that does not return either).
typedef void (*ProgramEnd)(int status);
extern ProgramEnd internalErrorEnd;
// Ends the program after an internal error has been printed.
[[noreturn]] void EndAfterInternalError();
// The front end's view of the board that an internal error shows before it
// ends the program (PrintBoard); nullptr: none.
typedef void (*BoardView)(Game game);
extern BoardView boardOfFault;
void ShowBoardOfFault(const Game* game);

// ---------------------------------------------------------------- makemove
// Plays move on the live game's record in place and records it in historie
// (PlayOnCopy, copymake.h, plays it on a copy).
void MakeMove(Move move, Game* game);
void MakeMoveStr(const char* text, Game* game);
// What the last search of BestMove2 reached: its last iteration's depth and
// best score (both 0 when the move needed no search), the line it expects,
// and while it runs, where it stands (for a status report).
struct SearchSummary {
  int depth;
  int score;
  Move line[MAX_SEARCH_DEPTH + 1];  // the chosen move first
  int lineLength;
  int searchingDepth;  // the iteration running
  int rootIndex;       // the root move being searched, from 0
  int rootCount;       // the root moves searched in every iteration
  Move rootMove;
  // The root moves in the order of the last completed iteration and the
  // score each got there (a bound for all but the best), which order the next.
  Move rootMoves[MOVE_LIST_SIZE];
  int rootScores[MOVE_LIST_SIZE];
};

// ---------------------------------------------------------------- movegen
int MoveGen(const Game* game, Move* list, int firstOnly);
void ROKMoveGen(const Game* game, Move* list, int* count, int kind, int firstOnly);
void BSPMoveGen(const Game* game, Move* list, int* count, int kind, int firstOnly);
int SMoveGen(const Game* game, Move* list);
// Whether the side to move's list holds its king in entry 0. Without it the
// list has gone wrong and the generators give the king no moves; they say
// nothing of it, the console's views do (PrintListFault).
int KingLeadsTheList(const Game* game);

// ---------------------------------------------------------------- value
int EvaluateM(const Game* game);
int Evaluate(const Game* game);
// EvaluateM and Evaluate from the material balance that MakeMove keeps: the
// same scores for every position reached by set-up and moves, for the search.
int QuickEvaluateM(const Game* game);
int QuickEvaluate(const Game* game);

// ---------------------------------------------------------------- search, sort
extern int SIQ;  // quiescence limit: 0 none, -k up to k plies of captures; the
                 // console's setting, which the front end puts in each request
// The front end's searches, each on a record of its own (search.h).
int AlphaBeta(const Game* game, int depth, int alpha, int beta);
int SilentAlphaBeta(const Game* game, int depth, int alpha, int beta, int passed);
void Sort(Move* moves, int* scores, int n);

// ---------------------------------------------------------------- book
constexpr int BOOK_NODES = 120;
constexpr int BOOK_MOVES = 8;

struct BookNode {
  int32_t count;
  char moves[BOOK_MOVES][5];
  int32_t next[BOOK_MOVES];
};

struct Book {
  BookNode nodes[BOOK_NODES];
  int32_t nodeCount;  // index of the newest node handed out
  int32_t current;    // node of the game so far
};

extern int bookInUse;
void ClearBook(Book* book);
// Loads velmo.bk from the working folder or, when it has none, from the
// folder the engine was installed with its book (see InstalledBookPath).
int OpenBook(Book* book);
// The book of an installed engine ("" when the build names no data folder).
const char* InstalledBookPath();
int LoadBook(Book* book, const char* path);
void PrintBook(const Book* book);
int FollowBookMove(Book* book, const char* text);
int PickBookMove(Book* book, char* moveText);

// ---------------------------------------------------------------- test
// Speed tests; minSeconds shortens them for the test suite.
int Benchmark(const Game* game, int minSeconds = 6);
int Benchmark2(const Game* game, int minSeconds = 6);
// The inner loop of either speed test, run a fixed number of rounds; returns
// the positions handled. For the benchmark tool.
long BenchmarkRounds(const Game* game, int byText, long rounds);

// ---------------------------------------------------------------- timecontrol
// The engine's clock lives here, not in the Game.

// A time control: movesPerControl moves in baseMs, and incrementMs more
// after every move. 0 moves: the rest of the game is one control.
struct TimeControl {
  int32_t movesPerControl;
  int64_t baseMs;
  int64_t incrementMs;
};
constexpr TimeControl DEFAULT_CONTROL = {40, 7200 * 1000LL, 0};  // 40 moves in 2 hours
constexpr int64_t MAX_CLOCK_MS = 1000000000000000LL;  // every clock figure is clamped here
constexpr int64_t MOVE_OVERHEAD_MS = 50;     // kept back from each budget for the front end
constexpr int SUDDEN_DEATH_MOVES = 40;       // the moves a sudden-death clock is spread over
constexpr int HARD_LIMIT_SHARES = 3;         // the hard limit, in shares of the move
// The deepening stops after the first iteration that ends past the share
// divided by this (a fifth of it).
constexpr int SOFT_STOP_PARTS = 5;

// What a front end knows when the engine must think: any protocol fills it.
struct SearchLimits {
  int64_t remainingMs;  // the engine's clock
  int64_t incrementMs;  // added after each move
  int32_t movesToGo;    // moves until the clock is refilled, this one included; 0 sudden death
  int64_t moveTimeMs;   // a fixed time for this move instead of the clock, or 0
  int32_t depth;        // the deepest iteration, or 0 for no limit
  int32_t infinite;     // 1: no time limit; only the depth or the poll ends the search
};

// The plan of one move, read by BestMove2 and the search. Times count from
// the start of the search; -1 for none.
struct MoveBudget {
  double shareSeconds;   // the deepening stops after an iteration ends past SOFT_STOP_PARTS-th of it
  int64_t hardMs;        // the running iteration, the first included, is abandoned here
  int32_t maxDepth;      // 0: no limit beyond the caller's
  int64_t maxNodes = 0;   // the search stops once it has counted more nodes; 0 none
  int32_t onlyCount = 0;  // when above 0, the root moves are only these
  Move onlyMoves[MOVE_LIST_SIZE] = {};
};
MoveBudget PlanMove(const SearchLimits* limits);
// The plan of the default control with a full clock.
MoveBudget DefaultPlan();
// A plan whose hard limit is cut to hardMs when it ends later, with the share
// that matches that limit.
MoveBudget PlanWithin(MoveBudget plan, int64_t hardMs);

// The engine's own clock under a time control, kept by a front end between moves.
struct EngineClock {
  TimeControl control;
  int64_t remainingMs;
  int32_t movesInControl;  // the engine's moves since the control began
};
// Starts control with a full clock.
void StartClock(EngineClock* clock, TimeControl control);
// The front end's reading of the engine's clock replaces its own.
void ReportClock(EngineClock* clock, int64_t remainingMs);
// After one of the engine's moves: the time it took goes, the increment
// comes, and the base time comes again at the end of every control.
void ChargeClock(EngineClock* clock, int64_t spentMs);
SearchLimits ClockLimits(const EngineClock* clock);
int64_t ClockSeconds(const EngineClock* clock);  // rounded to the nearest second

// Milliseconds of a monotonic clock; tests put a clock of their own here.
typedef int64_t (*ClockReader)();
extern ClockReader readClock;

// The clock of one running search: its plan, and when its time began. It
// lives in the search's record; a ponder hit gives it a new plan.
struct SearchClock {
  MoveBudget plan;
  int64_t startMs;
};
void StartSearchClock(SearchClock* clock, const MoveBudget& plan);
// A ponder hit: the search becomes the engine's move under plan, timed from now.
void ReplanSearch(SearchClock* clock, const MoveBudget& plan);
int64_t SearchClockMs(const SearchClock* clock);
// The deepest iteration the plan allows, within maxDepth.
int DepthCap(const MoveBudget& plan, int maxDepth);

// When a search stops, decided here alone. After a completed iteration:
// whether the deepening ends (a mate found, the depth cap reached, or the
// iteration ended past a fifth of the share).
int IterationEndsSearch(const SearchClock* clock, int depth, int score, int64_t elapsedMs,
                        int maxDepth);

// What a search tells its caller after every completed iteration.
struct IterationReport {
  int depth;
  int score;
  int64_t elapsedMs;  // since the search began
  int rootCount;      // the root moves searched
  char bestMove[6];
  double shareSeconds;  // the plan's share, for the timing record
  long long nodes;      // the search's nodes so far
  const SearchSummary* summary;  // the iteration's line, and where the search stands
};
// A running search, as its caller sees it when asked whether to stop.
struct RunningSearch {
  struct SearchClock* clock;  // a ponder hit gives the search a new plan here
  const SearchSummary* summary;
  long long nodes;
};
// Whom a search asks whether to stop, and where its iteration reports go;
// both are called on the caller's thread, and either may be nullptr.
struct SearchListener {
  int (*poll)(RunningSearch* running);  // nonzero stops the search
  void (*iterationDone)(const IterationReport& report);
};
// One search, as its caller asks for it: the position, the limits, the
// capture depth (as SIQ), the threads, and who listens.
struct SearchRequest {
  Game position;
  MoveBudget plan;
  int captureDepth = 0;
  int threads = 1;
  int maxDepth = MAX_SEARCH_DEPTH;  // stops the deepening early (tests and benchmarks)
  SearchListener listener = {};
};
// What it gives back.
struct SearchResult {
  int status;     // the milliseconds it took plus one (1 for a single legal move), -1 for none
  char move[6];   // the chosen move
  char reply[6];  // the reply the line expects after it, or ""
  SearchSummary summary;  // the last completed iteration
  long long nodes;
};
// The engine's move choice: one request in, one result out; returns status.
int BestMove2(const SearchRequest& request, SearchResult* result);

// Asked at a search's looks at the clock: whether it stops now (its node
// limit, its caller, its hard limit).
int SearchMustStop(const SearchListener& listener, RunningSearch* running);

// ---------------------------------------------------------------- main
extern int engineSide;  // 0 White, 1 Black, -1 neither
extern Game historyStart;  // the position the move history begins from
void Undo(Game* game);
// Makes the current position of game the one take-backs return to.
void SetHistoryStart(const Game* game);
// The two speed tests behind "test" (by text, by record) with their least
// running time in seconds; a harness that cannot wait puts shorter ones here.
typedef int (*SpeedTestRun)(const Game* game, int minSeconds);
extern SpeedTestRun speedTests[2];
// One session on commandInput, from a fresh game to "quit" or the end of input.
void RunSession();
int VelmoMain();

// ---------------------------------------------------------------- numbers
// Reads a whole number as "%d" does (white space, an optional sign, digits; what
// follows the digits is left) and moves text past it. 1 when it lies within
// min..max; 0 when there is none or it lies outside, and then outOfRange, when
// given, tells the two apart. Nothing is written on 0.
int ReadWholeNumber(const char** text, long long min, long long max, long long* value,
                    int* outOfRange = nullptr);
// The number at the start of text, as sscanf(text, "%d") reads it, when it fits an int.
int ReadInt(const char* text, int* value);

// ---------------------------------------------------------------- uci
// The UCI session that follows a first command "uci", with the book loaded at
// start-up; returns when the session ends.
void UciSession(Book* book);

#endif
