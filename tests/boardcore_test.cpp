// The fast paths of the engine against the plain ones they stand in for, on
// random games and on a table of awkward positions: the bitboards and material
// balance that moves keep, the copy-make, the scores of a move's position
// without the copy, the move stream, the any-legal-move test, and a search
// that allocates nothing.
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "boardcore.h"
#include "copymake.h"
#include "frontier.h"
#include "helpers.h"
#include "movestages.h"
#include "movestream.h"
#include "search.h"
#include "testonly.h"

using namespace velmo_test;

namespace {

std::string Text(const Move& m) {
  char text[6] = {0};
  MoveToStr(m, text);
  return text;
}

bool SameMoves(const Move* a, const Move* b, int n) {
  for (int i = 0; i < n; i++)
    if (Text(a[i]) != Text(b[i])) return false;
  return true;
}

// Whether entry of the mover's list holds the piece that moves in move.
bool EntryHoldsMover(const Game& game, int entry, const Move& move) {
  const PieceEntry* own = game.sideToMove == 0 ? game.whitePieces : game.blackPieces;
  if (entry < 0 || entry > 15) return false;
  const PieceEntry& piece = own[entry];
  return piece.file == move.from.file && piece.rank == move.from.rank &&
         piece.kind == game.board[move.from.file][move.from.rank];
}

// Whether the entry the stream names for its last chunk holds the piece that
// moves in it.
bool StreamNamesItsPiece(const Game& game, const MoveStream& stream, const Move& move) {
  return EntryHoldsMover(game, stream.piece, move);
}

// A receiver of the whole walk that checks the entry each piece's moves
// come under, told early or at the piece's first move as kLate says.
template <bool kLate>
struct EntryChecker {
  static constexpr bool kBeginsAtFirstMove = kLate;
  const Game* game;
  int entry = -1;
  std::string wrong;  // the first move whose entry did not hold its piece
  void BeginPiece(int, int, int at) { entry = at; }
  int Add(int ff, int fr, int tf, int tr, int promotion) {
    Move move = {{(uint8_t)ff, (uint8_t)fr}, {(uint8_t)tf, (uint8_t)tr}, (uint8_t)promotion};
    if (wrong.empty() && !EntryHoldsMover(*game, entry, move)) wrong = Text(move);
    return 0;
  }
};

template <bool kLate>
std::string FirstMisnamedMove(const Game& game, int quiescence) {
  MoveStream stream;
  OpenMoveStream(&game, &stream, quiescence);
  EntryChecker<kLate> checker{&game, -1, {}};
  if (!stream.wholeList) stages::WalkWhole(&game, stream, &checker);
  return checker.wrong;
}

// Everything the fast paths promise about one position; returns the number
// of failures so that a random game can stop at its first bad ply.
int CheckPosition(const Game& game, const std::string& where) {
  int failures = 0;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) {
      ADD_FAILURE() << where << ": " << what;
      failures++;
    }
  };
  expect(BoardCoreMatches(&game), "kept bitboards or balance differ from the board");
  expect(QuickEvaluateM(&game) == EvaluateM(&game), "QuickEvaluateM differs from EvaluateM");
  expect(QuickEvaluate(&game) == Evaluate(&game), "QuickEvaluate differs from Evaluate");

  Move list[MOVE_LIST_SIZE];
  int n = MoveGen(&game, list, 0);

  // The stream hands out the same list, one piece at a time.
  MoveStream stream;
  OpenMoveStream(&game, &stream, 0);
  Move streamed[MOVE_LIST_SIZE];
  int count = 0;
  for (;;) {
    int next = NextMoves(&game, &stream, streamed, count);
    if (next == count) break;
    for (int i = count + 1; i < next; i++)
      expect(PackSquare(streamed[i].from) == PackSquare(streamed[count].from),
             "a chunk holds moves of two pieces");
    expect(StreamNamesItsPiece(game, stream, streamed[count]),
           "the stream names another entry than its piece's, after " + Text(streamed[count]));
    for (int i = count; i < next; i++) {
      Game made = game, played;
      MakeMove(streamed[i], &made);
      std::memset(&played, 0x5A, sizeof played);
      PlayStreamedOnCopy(&game, streamed[i], stream.piece, &played, historie);
      expect(std::memcmp(&made, &played, sizeof made) == 0,
             "PlayStreamedOnCopy differs from MakeMove after " + Text(streamed[i]));
    }
    count = next;
  }
  expect(count == n && SameMoves(list, streamed, n), "the stream differs from MoveGen");
  expect(stream.facts.inCheck == InCheck(game.sideToMove, &game), "the stream's check differs");

  // The whole walk tells its receivers the entry of each piece it moves.
  for (int quiescence = 0; quiescence <= 1; quiescence++) {
    std::string wrong =
        FirstMisnamedMove<true>(game, quiescence) + FirstMisnamedMove<false>(game, quiescence);
    expect(wrong.empty(), "the whole walk names another entry than its piece's for " + wrong);
  }

  Move captures[MOVE_LIST_SIZE];
  int k = SMoveGen(&game, captures);
  OpenMoveStream(&game, &stream, 1);
  count = 0;
  for (int next; (next = NextMoves(&game, &stream, streamed, count)) != count;) count = next;
  expect(count == k && SameMoves(captures, streamed, k), "the capture stream differs");

  // The any-legal-move test leaves en passant to its callers.
  if (game.epFile < 0) {
    const PieceEntry& king = game.sideToMove == 0 ? game.whitePieces[0] : game.blackPieces[0];
    const PieceEntry& other = game.sideToMove == 0 ? game.blackPieces[0] : game.whitePieces[0];
    int inCheck = -1;
    int any =
        AnyLegalMove(game.colourBits, game.kindBits, game.sideToMove,
                     SquareOf(king.file, king.rank), SquareOf(other.file, other.rank), &inCheck);
    expect(any == (n > 0), "AnyLegalMove differs from the list");
    expect(inCheck == InCheck(game.sideToMove, &game), "AnyLegalMove's check differs");
  }

  for (int i = 0; i < n; i++) {
    std::string move = " after " + Text(list[i]);
    Game made = game;
    MakeMove(list[i], &made);
    Game copied;
    std::memset(&copied, 0x5A, sizeof copied);
    PlayOnCopy(&game, list[i], &copied, historie);
    expect(std::memcmp(&made, &copied, sizeof made) == 0,
           "PlayOnCopy differs from MakeMove" + move);
    expect(BoardCoreMatches(&made), "kept state drifts" + move);
    historie[game.ply + 1] = Move{};
    expect(ScoreAfterMove(&game, list[i], 1, MATE_SCORE + 1, nullptr, historie) ==
               Evaluate(&made), "ScoreAfterMove differs" + move);
    expect(Text(historie[game.ply + 1]) == Text(list[i]), "the history misses the move" + move);
    expect(ScoreAfterMove(&game, list[i], 0, MATE_SCORE + 1, nullptr, historie) == EvaluateM(&made),
           "ScoreAfterMove without moves differs" + move);
    if (failures) break;
  }
  return failures;
}

// Picks a move, preferring the rare kinds so that every game meets them.
int PickMove(const Game& game, const Move* list, int n, Random* rng) {
  std::vector<int> rare;
  for (int i = 0; i < n; i++) {
    PieceCode p = game.board[list[i].from.file][list[i].from.rank];
    PieceCode t = game.board[list[i].to.file][list[i].to.rank];
    int df = list[i].to.file - list[i].from.file;
    bool castles = (p == KING || p == -KING) && (df == 2 || df == -2);
    bool pawn = p == PAWN || p == -PAWN;
    bool enPassant = pawn && df != 0 && t == 0;
    if (castles || enPassant || list[i].promotion != 0 || t != 0) rare.push_back(i);
  }
  if (!rare.empty() && rng->Below(3) == 0) return rare[rng->Below((int)rare.size())];
  return rng->Below(n);
}

struct Seen {
  int castlings = 0, enPassants = 0, promotions = 0, mates = 0;
};

void PlayRandomGame(uint64_t seed, Seen* seen) {
  Random rng(seed * 2654435761ULL + 1);
  Game game = StartGame();
  for (int ply = 0; ply < 300; ply++) {
    std::string where = "seed " + std::to_string(seed) + " ply " + std::to_string(ply);
    if (CheckPosition(game, where)) return;
    Move list[MOVE_LIST_SIZE];
    int n = MoveGen(&game, list, 0);
    if (n == 0) {
      seen->mates += InCheck(game.sideToMove, &game);
      return;
    }
    const Move& m = list[PickMove(game, list, n, &rng)];
    PieceCode p = game.board[m.from.file][m.from.rank];
    int df = m.to.file - m.from.file;
    if ((p == KING || p == -KING) && (df == 2 || df == -2)) seen->castlings++;
    if ((p == PAWN || p == -PAWN) && df != 0 && game.board[m.to.file][m.to.rank] == 0)
      seen->enPassants++;
    if (m.promotion != 0) seen->promotions++;
    MakeMove(m, &game);
  }
}

// What a rook or bishop on square sees, one step at a time.
Bitboard SteppedAttacks(int square, Bitboard occupied, bool straight) {
  static const int kStraightSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  static const int kDiagonalSteps[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  Bitboard seen = 0;
  for (const auto& step : straight ? kStraightSteps : kDiagonalSteps)
    for (int f = square % 8 + step[0], r = square / 8 + step[1]; f >= 0 && f < 8 && r >= 0 && r < 8;
         f += step[0], r += step[1]) {
      seen |= Bitboard(1) << (r * 8 + f);
      if (occupied >> (r * 8 + f) & 1) break;
    }
  return seen;
}

TEST(LineAttacks, MatchSteppingOnEveryLineFromEverySquare) {
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int square = 0; square < 64; square++) {
    std::vector<Bitboard> boards = {0, ~Bitboard(0), Bitboard(1) << square};
    // Each single blocker, and sparse and dense random boards.
    for (int other = 0; other < 64; other++) boards.push_back(Bitboard(1) << other);
    for (int i = 0; i < 300; i++) {
      boards.push_back(next() & next());
      boards.push_back(next() | next());
    }
    for (Bitboard occupied : boards) {
      ASSERT_EQ(RookAttacks(square, occupied), SteppedAttacks(square, occupied, true))
          << "rook on " << square << ", board " << std::hex << occupied;
      ASSERT_EQ(BishopAttacks(square, occupied), SteppedAttacks(square, occupied, false))
          << "bishop on " << square << ", board " << std::hex << occupied;
    }
  }
}

TEST(FastPaths, AgreeWithThePlainOnesAlongRandomGames) {
  Seen seen;
  for (uint64_t seed = 1; seed <= 120; seed++) PlayRandomGame(seed, &seen);
  // The games must have met what they are meant to check.
  EXPECT_GT(seen.castlings, 0);
  EXPECT_GT(seen.enPassants, 0);
  EXPECT_GT(seen.promotions, 0);
  EXPECT_GT(seen.mates, 0);
}

TEST(FastPaths, AgreeWithThePlainOnesOnAwkwardPositions) {
  const char* fens[] = {
      // A pawn that may not take en passant: its king would stand open on the rank.
      "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1",
      // En passant as the only answer to a check by the double-stepped pawn.
      "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
      // Double check: only the king moves.
      "4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1",
      // Pins along a file, a rank and both diagonals.
      "4k3/4r3/8/b6b/1B3B2/2N5/4N3/4K3 w - - 0 1",
      // Castling across attacked squares, both colours and wings.
      "r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1",
      "r3k2r/3R4/8/8/8/8/8/4K3 b kq - 0 1",
      "r3k2r/8/8/8/8/8/5R2/4K3 b kq - 0 1",
      // Promotions with and without a capture, checkmate and stalemate.
      "1r2k3/P7/8/8/8/8/6p1/4K2R w K - 0 1",
      "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
      "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
      // Five queens and more bishops than the start holds.
      "QQQ1k3/QQ6/8/8/8/8/BBB5/4K3 w - - 0 1",
  };
  for (const char* fen : fens) CheckPosition(FromFen(fen), fen);
}

// The entry a caller hands PlayStreamedOnCopy may be stale (from another
// position, or from before a capture shifted the list) or free: every entry
// must give what PlayOnCopy gives, and the stream's own must name the piece,
// also behind a free entry in the list.
TEST(FastPaths, StreamedCopyMakeGivesPlayOnCopysResultForAnyEntry) {
  struct Row {
    const char* fen;
    int freedEntry;  // an entry of White's list made free, or 0 for none
  };
  const Row rows[] = {
      {"4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", 1},  // the a1 rook's entry freed: the queen's is 2
      {"r3k2r/1b4q1/8/3pP3/2N1n3/8/1B3Q2/R3K2R w KQkq d6 0 1", 0},
      {"r3k2r/1b4q1/8/3pP3/2N1n3/8/1B3Q2/R3K2R b KQkq - 0 1", 0},
      {"1r2k3/P7/8/8/8/8/6p1/4K2R b K - 0 1", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    Game game = FromFen(row.fen);
    if (row.freedEntry) game.whitePieces[row.freedEntry].kind = 0;
    for (int quiescence = 0; quiescence <= 1; quiescence++) {
      MoveStream stream;
      OpenMoveStream(&game, &stream, quiescence);
      Move list[MOVE_LIST_SIZE];
      int moves = 0;
      for (int count = 0; (count = NextMoves(&game, &stream, list, count)) != moves;
           moves = count) {
        EXPECT_TRUE(StreamNamesItsPiece(game, stream, list[moves])) << Text(list[moves]);
        for (int i = moves; i < count; i++) {
          Game expected;
          PlayOnCopy(&game, list[i], &expected, historie);
          for (int entry = -1; entry < 16; entry++) {
            Game played;
            std::memset(&played, 0x5A, sizeof played);
            PlayStreamedOnCopy(&game, list[i], entry, &played, historie);
            EXPECT_EQ(std::memcmp(&expected, &played, sizeof played), 0)
                << Text(list[i]) << " with entry " << entry;
          }
        }
      }
      if (quiescence == 0) {
        EXPECT_GT(moves, 0);
      }
    }
  }
}

// A capture closes up the taken piece's list, in place (MakeMove) or into a
// copy: for every entry taken, with and without a free entry before it,
// against the plain entry-by-entry model.
TEST(FastPaths, TakingAnEntryClosesUpTheList) {
  for (int freed : {-1, 0, 5}) {
    for (int taken = 0; taken < 16; taken++) {
      if (taken == freed) continue;
      PieceEntry before[16];
      for (int k = 0; k < 16; k++)
        before[k] = {(PieceCode)(k + 1), (uint8_t)(k % 8), (uint8_t)(k / 8)};
      if (freed >= 0) before[freed].kind = 0;
      PieceEntry model[16];
      std::memcpy(model, before, sizeof model);
      int first = freed >= 0 && freed < taken ? freed : taken;
      for (int k = first; k < 15; k++) {
        model[k] = before[k + 1];
        if (k + 1 == taken) model[k].kind = 0;
      }
      model[15].kind = 0;
      PieceEntry copied[16], inPlace[16];
      std::memcpy(copied, before, sizeof copied);
      std::memcpy(inPlace, before, sizeof inPlace);
      TakeEntry(before, copied, taken);
      TakeEntry(inPlace, inPlace, taken);
      SCOPED_TRACE("taken " + std::to_string(taken) + ", free " + std::to_string(freed));
      EXPECT_EQ(std::memcmp(copied, model, sizeof model), 0);
      EXPECT_EQ(std::memcmp(inPlace, model, sizeof model), 0);
    }
  }
}

// The walk finds a slider's entries by their code byte alone: a square's
// bytes that equal the code, a free entry, a code of the other colour and
// entry 0 never count. Both ways (the build's and the portable one) must
// give the entries a plain look at each entry gives.
TEST(FastPaths, EntriesOfACodeAreTheEntriesHoldingIt) {
  struct Row {
    const char* what;
    std::vector<PieceEntry> list;  // the rest of the sixteen are free
  };
  const Row rows[] = {
      {"start",
       {{KING, 4, 0},
        {QUEEN, 3, 0},
        {ROOK, 0, 0},
        {ROOK, 7, 0},
        {KNIGHT, 1, 0},
        {KNIGHT, 6, 0},
        {BISHOP, 2, 0},
        {BISHOP, 5, 0}}},
      {"squares whose bytes are the codes",
       {{KING, 5, 5}, {PAWN, 4, 4}, {ROOK, 2, 5}, {PAWN, 5, 2}, {QUEEN, 4, 5}, {BISHOP, 2, 2}}},
      {"a free entry and a black code among them",
       {{KING, 0, 0}, {ROOK, 1, 1}, {0, 4, 4}, {-ROOK, 2, 2}, {ROOK, 3, 3}, {-QUEEN, 5, 5}}},
      {"a code in every entry, entry 0 too", std::vector<PieceEntry>(16, PieceEntry{ROOK, 4, 4})},
  };
  for (const Row& row : rows) {
    PieceEntry list[16] = {};
    std::copy(row.list.begin(), row.list.end(), list);
    stages::ListCodes codes = stages::ReadListCodes(list);
    stages::ListCodeWords words = stages::ReadListCodeWords(list);
    for (int code = -KING; code <= KING; code++) {
      stages::EntryBytes plain = 0;
      for (int i = 1; i < 16; i++)
        if (list[i].kind == code) plain |= stages::EntryBytes(1) << (3 * i);
      SCOPED_TRACE(std::string(row.what) + ", code " + std::to_string(code));
      EXPECT_EQ(stages::EntriesOfCode(codes, (PieceCode)code), plain);
      EXPECT_EQ(stages::EntriesOfCodeInWords(words, (PieceCode)code), plain);
    }
  }
}

// The search walks the nodes just above its leaves without listing their
// moves; the listed loops it stands in for must give the same value, node
// count, last history entry and expected line, for every window and
// capture-search depth.
struct WalkOutcome {
  int value;
  long long nodes;
  std::string history;
  std::vector<std::string> line;
  bool lastNodeListed;  // the line's last position is scored by the listed loop even when walked
};

std::ostream& operator<<(std::ostream& out, const WalkOutcome& o) {
  out << "value " << o.value << " nodes " << o.nodes << " history " << o.history << " line";
  for (const std::string& move : o.line) out << " " << move;
  return out;
}

// A node just above the leaves is walked without keeping its line's last
// move (CompleteLine finds it again) unless the side not to move is in check
// there: elsewhere the walked line may be the listed one less its last move.
bool WalksAgree(const WalkOutcome& walked, const WalkOutcome& listed) {
  if (walked.value != listed.value || walked.nodes != listed.nodes ||
      walked.history != listed.history)
    return false;
  if (walked.line == listed.line) return true;
  return walked.line.size() + 1 == listed.line.size() && !walked.lastNodeListed &&
         std::equal(walked.line.begin(), walked.line.end(), listed.line.begin());
}

WalkOutcome Walk(const Game& game, int walk, int siq, int depth, int alpha, int beta) {
  auto search = std::make_unique<SearchState>();
  OpenSearch(search.get(), {siq, walk}, NoLimitPlan(), {}, 0);
  search->history[game.ply + 1] = Move{};
  auto table = std::make_unique<LineTable>();
  table->rootPly = game.ply;
  search->line = table.get();
  int value = depth >= 1 ? AlphaBeta(search.get(), &game, depth, alpha, beta)
                         : SilentAlphaBeta(search.get(), &game, depth, alpha, beta, 0);
  WalkOutcome outcome = {value, search->nodes, Text(search->history[game.ply + 1]), {}, false};
  if (depth < 1) return outcome;  // the capture search keeps no line
  Game end = game;
  for (int i = 0; i < table->length[0]; i++) {
    outcome.line.push_back(Text(table->moves[0][i]));
    MakeMove(table->moves[0][i], &end);
  }
  LeafContext context;
  ReadLeafContext(&end, &context);
  outcome.lastNodeListed = !context.checksKnown;
  return outcome;
}

int CompareWalks(const Game& game, const std::string& where) {
  struct Window {
    int alpha, beta;
  };
  const Window windows[] = {{-MATE_SCORE, MATE_SCORE}, {-3, 3},      {0, 1},
                            {-1, 0},                   {-60, -40},   {40, 60},
                            {-9999, -9998},            {9990, 10001}};
  struct Setting {
    int siq, depth;  // depth 1 to 3 reach the last ply; 0 and below the capture search
  };
  // {-1, 2}: main-search nodes whose children begin the capture search. The
  // last: leaves set by the capture search's depth bound, not by sply.
  const Setting settings[] = {{0, 1},   {0, 2},  {0, 3},
                              {-1, 2},  {-1, 0}, {-2, 0},
                              {-2, -1}, {-3, 0}, {-MAX_QUIESCENCE_PLY - 6, 2 - MAX_QUIESCENCE_PLY}};
  int failures = 0;
  for (const Setting& s : settings)
    for (const Window& w : windows) {
      WalkOutcome listed = Walk(game, 0, s.siq, s.depth, w.alpha, w.beta);
      WalkOutcome walked = Walk(game, 1, s.siq, s.depth, w.alpha, w.beta);
      if (WalksAgree(walked, listed)) continue;
      ADD_FAILURE() << where << " sply " << s.siq << " depth " << s.depth << " window "
                    << w.alpha << " " << w.beta << ": walked " << walked << ", listed " << listed;
      failures++;
    }
  return failures;
}

TEST(FastPaths, WalkedLeafNodesMatchTheListedOnes) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1",  // rights lost by king, rook and capture
      "1r2k3/P7/8/8/8/8/6p1/4K2R w K - 0 1",     // promotions
      "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",       // en passant
      "7k/8/6K1/8/8/8/8/1Q6 w - - 0 1",          // stalemates and mates one move away
      "k7/8/1K6/8/8/8/8/2R5 b - - 0 1",
      "4k3/8/8/b7/1B6/8/8/4K3 w - - 0 1",        // the last bishop of a colour taken
      "QQQ1k3/QQ6/8/8/8/8/BBB5/4K3 w - - 0 1",
      "4k3/8/8/8/8/8/8/R3K2Q b - - 0 1",         // the side not to move is in check
      // The first move blocks the one pawn that could still move: stalemate.
      "7k/5K2/6P1/p7/8/RP6/P7/8 w - - 0 1",
      "8/p7/rp6/8/P7/6p1/5k2/7K b - - 0 1",
      // Mates whose escape squares the checking move covers: along the line
      // behind the king, and along a line the moving piece opens.
      "4k3/3ppp2/8/8/8/8/8/R3K3 w - - 0 1",
      "R1B3k1/5ppp/8/8/8/8/8/6K1 w - - 0 1",
      // Captures for queens, rooks, bishops, knights, pawns and kings on both
      // sides: the capture search's nodes find their cut-offs at every stage
      // of the walk, and pass with their windows raised.
      "2r1r1k1/pp1q1ppp/2n1bn2/2bpN3/3P4/2NBBQ2/PP3PPP/2R2RK1 b - - 0 1",
      "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1",
  };
  for (const char* fen : fens) CompareWalks(FromFen(fen), fen);
  int failures = 0;
  for (uint64_t seed = 1; seed <= 30 && failures == 0; seed++) {
    Random rng(seed * 7919 + 3);
    Game game = StartGame();
    for (int ply = 0; ply < 160 && failures == 0; ply++) {
      Move list[MOVE_LIST_SIZE];
      int n = MoveGen(&game, list, 0);
      if (n == 0) break;
      if (ply % 4 == 0)
        failures += CompareWalks(game, "seed " + std::to_string(seed) + " ply " + std::to_string(ply));
      MakeMove(list[PickMove(game, list, n, &rng)], &game);
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// A search takes its lists and positions from its own frames: the heap in use
// and the number of blocks the allocator handed out stay as they were.
TEST(FastPaths, SearchAllocatesNothing) {
  Game game = FromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  SearchRequest shallow = DepthSearch(game, 2, -2), deeper = DepthSearch(game, 3, -2);
  static SearchResult result;
  BestMove2(shallow, &result);  // warms up anything lazily allocated
  struct mallinfo2 before = mallinfo2();
  BestMove2(deeper, &result);
  struct mallinfo2 after = mallinfo2();
  EXPECT_EQ(before.uordblks, after.uordblks);
  EXPECT_EQ(before.hblkhd, after.hblkhd);
  EXPECT_EQ(before.arena, after.arena);
}
#endif

}  // namespace
