// The legal-move generator, the sliding-piece generators and the capture
// list: which moves they list, and in exactly which order.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "helpers.h"
#include "perft.h"
#include "reference.h"
#include "testonly.h"

namespace {

using velmo_test::FromFen;
using velmo_test::GeneratedMoves;
using velmo_test::LegalMovesFile;
using velmo_test::ListedPosition;
using velmo_test::Play;
using velmo_test::Split;
using velmo_test::StartGame;
using velmo_test::Text;
using velmo_test::Texts;

using Strings = std::vector<std::string>;

std::set<std::string> AsSet(const Strings& moves) {
  return {moves.begin(), moves.end()};
}

// The generator's candidate order over the engine's own lists, each
// candidate put to IsLegal as typed text.
Strings TableOrder(const Game& game) {
  const PieceEntry* list = game.sideToMove == 0 ? game.whitePieces : game.blackPieces;
  int8_t squares[64];
  reference::Entry entries[16];
  int count = 0;
  for (int s = 0; s < 64; s++) squares[s] = game.board[s % 8][s / 8];
  for (; count < 16 && list[count].kind != 0; count++)
    entries[count] = {list[count].kind, list[count].rank * 8 + list[count].file};
  return reference::CandidateOrder(
      squares, game.sideToMove, entries, count,
      [&](const std::string& text) { return IsLegal(text.c_str(), &game, 0) != 0; });
}

// The independent model's list: its own lists, its own legal moves.
Strings IndependentOrder(const std::string& fen) {
  return reference::GeneratorOrder(reference::FromFen(fen));
}

// The same position with the colours exchanged and the board turned upside down.
std::string MirrorFen(const std::string& fen) {
  Strings f = Split(fen);
  f.resize(6, "-");
  std::string placement;
  std::istringstream ranks(f[0]);
  std::string rank;
  while (std::getline(ranks, rank, '/')) {
    for (char& c : rank)
      c = std::isupper((unsigned char)c) ? (char)std::tolower(c) : (char)std::toupper(c);
    placement = placement.empty() ? rank : rank + "/" + placement;
  }
  std::string castling;
  for (char c : std::string("kqKQ"))
    if (f[2].find(c) != std::string::npos)
      castling += (char)(std::isupper((unsigned char)c) ? std::tolower(c) : std::toupper(c));
  std::string ep = f[3].size() == 2 ? std::string{f[3][0], (char)('1' + '8' - f[3][1])} : "-";
  return placement + " " + (f[1] == "w" ? "b" : "w") + " " + (castling.empty() ? "-" : castling) +
         " " + ep + " " + f[4] + " " + f[5];
}

std::string MirrorMove(std::string move) {
  move[1] = (char)('1' + '8' - move[1]);
  move[3] = (char)('1' + '8' - move[3]);
  return move;
}

// A move that no generator can produce, to see which entries were written.
constexpr Move kUnwritten = {{9, 9}, {9, 9}, 9};

bool Unwritten(const Move& m) {
  return m.from.file == 9 && m.from.rank == 9 && m.to.file == 9 && m.to.rank == 9 &&
         m.promotion == 9;
}

// ---------------------------------------------------------------- order of the full list

TEST(MoveGen, StartPositionInGeneratorOrder) {
  // Knights stand before the pawns in the piece list; nothing else can move.
  EXPECT_EQ(GeneratedMoves(StartGame()),
            Split("b1c3 b1a3 g1h3 g1f3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 "
                  "e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4"));
}

TEST(MoveGen, BlackRepliesToE4InGeneratorOrder) {
  Game game = StartGame();
  Play(&game, "e2e4");
  EXPECT_EQ(GeneratedMoves(game), Split("b8c6 b8a6 g8h6 g8f6 a7a6 a7a5 b7b6 b7b5 c7c6 c7c5 "
                                        "d7d6 d7d5 e7e6 e7e5 f7f6 f7f5 g7g6 g7g5 h7h6 h7h5"));
}

TEST(MoveGen, QueenBeforeKingAlongEachRay) {
  // The queen's straight rays (h-ward, a-ward, down, up), then its diagonals;
  // a1 holds the own king, which ends the last ray with nothing added.
  Game game = FromFen("8/8/7k/8/3Q4/8/8/K7 w - - 0 1");
  EXPECT_EQ(GeneratedMoves(game),
            Split("d4e4 d4f4 d4g4 d4h4 d4c4 d4b4 d4a4 d4d3 d4d2 d4d1 d4d5 d4d6 d4d7 d4d8 "
                  "d4e5 d4f6 d4g7 d4h8 d4c5 d4b6 d4a7 d4e3 d4f2 d4g1 d4c3 d4b2 "
                  "a1b1 a1b2 a1a2"));
}

TEST(MoveGen, CastlingComesFirstAmongKingMoves) {
  struct Row {
    const char* fen;
    const char* kingMoves;  // the tail of the list, after the rooks' moves
  };
  const Row rows[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e1c1 e1f1 e1f2 e1e2 e1d1 e1d2"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8 e8c8 e8f8 e8f7 e8e7 e8d7 e8d8"},
      // Without the short right only the long castling remains, still first.
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1c1 e1f1 e1f2 e1e2 e1d1 e1d2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    Strings all = GeneratedMoves(FromFen(row.fen));
    Strings king = Split(row.kingMoves);
    ASSERT_GE(all.size(), king.size());
    EXPECT_EQ(Strings(all.end() - (long)king.size(), all.end()), king);
  }
}

TEST(MoveGen, PromotesToQueenOnly) {
  struct Row {
    const char* fen;
    const char* pawnMoves;  // every move of the list that starts on the pawn's square
  };
  const Row rows[] = {
      {"8/P7/8/8/8/8/8/k1K5 w - - 0 1", "a7a8q"},
      // Straight on first, then the capture towards the a-file; c8 is empty.
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q b7a8q"},
      {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2b1q b2a1q"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    Game game = FromFen(row.fen);
    Move list[MOVE_LIST_SIZE];
    int n = MoveGen(&game, list, 0);
    Strings pawnMoves;
    std::string from = Split(row.pawnMoves)[0].substr(0, 2);
    for (int i = 0; i < n; i++) {
      std::string text = Text(list[i]);
      if (text.substr(0, 2) != from) continue;
      pawnMoves.push_back(text);
      EXPECT_EQ(list[i].promotion, QUEEN) << text;  // the positive code, for Black too
    }
    EXPECT_EQ(pawnMoves, Split(row.pawnMoves));
  }
}

TEST(MoveGen, EnPassantCandidates) {
  struct Row {
    const char* moves;  // played from the start position
    const char* pawn;   // the square of the pawn whose moves we look at
    const char* expected;
  };
  const Row rows[] = {
      // e5e7 and e5f6 (f6 empty) are refused; d6 is taken en passant.
      {"e2e4 a7a6 e4e5 d7d5", "e5", "e5e6 e5d6"},
      {"e2e4 a7a6 e4e5 f7f5", "e5", "e5e6 e5f6"},
      // One move later the chance is gone.
      {"e2e4 a7a6 e4e5 d7d5 b1c3 h7h6", "e5", "e5e6"},
      {"a2a3 e7e5 a3a4 e5e4 d2d4", "e4", "e4e3 e4d3"},
      {"a2a3 e7e5 a3a4 e5e4 f2f4", "e4", "e4e3 e4f3"},
      // A double step far from the pawn gives it nothing to take.
      {"a2a3 e7e5 a3a4 e5e4 b2b4", "e4", "e4e3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.moves);
    Game game = StartGame();
    Play(&game, row.moves);
    Strings fromPawn;
    for (const std::string& m : GeneratedMoves(game))
      if (m.substr(0, 2) == row.pawn) fromPawn.push_back(m);
    EXPECT_EQ(fromPawn, Split(row.expected));
  }
}

TEST(MoveGen, FiveQueensInPieceListOrder) {
  // FEN order gives the list c6, f4, b3, d2, a1; the black king is shielded.
  const char* fen = "6rk/6pp/2Q5/8/5Q2/1Q6/3Q4/Q3K3 w - - 0 1";
  Game game = FromFen(fen);
  Strings moves = GeneratedMoves(game);
  Strings origins;
  for (const std::string& m : moves)
    if (origins.empty() || origins.back() != m.substr(0, 2)) origins.push_back(m.substr(0, 2));
  // Straight moves of all five, diagonal moves of all five, then the king.
  EXPECT_EQ(origins, Split("c6 f4 b3 d2 a1 c6 f4 b3 d2 a1 e1"));
  EXPECT_EQ(moves, IndependentOrder(fen));
  EXPECT_EQ(moves, TableOrder(game));
}

TEST(MoveGen, MostMobilePositionListsAll218Moves) {
  const char* fen = "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";
  Game game = FromFen(fen);
  Strings moves = GeneratedMoves(game);
  EXPECT_EQ(moves.size(), 218u);
  EXPECT_EQ(AsSet(moves).size(), 218u);  // no move twice
  EXPECT_EQ(moves, IndependentOrder(fen));
  EXPECT_EQ(moves, TableOrder(game));
}

TEST(MoveGen, NeverWritesPastTheListCapacity) {
  // No real position comes near the capacity, so take a record whose list
  // names one queen fifteen times: 15 x 26 candidates are all legal.
  Game game = FromFen("8/8/7k/8/3Q4/8/8/K7 w - - 0 1");
  for (int i = 1; i < 16; i++) game.whitePieces[i] = game.whitePieces[1];
  Move list[MOVE_LIST_SIZE + 32];
  std::fill(std::begin(list), std::end(list), kUnwritten);
  int n = MoveGen(&game, list, 0);
  EXPECT_EQ(n, MOVE_LIST_SIZE);
  for (int i = MOVE_LIST_SIZE; i < MOVE_LIST_SIZE + 32; i++) EXPECT_TRUE(Unwritten(list[i])) << i;
}

// Positions built around the rules a faster generator gets wrong first:
// pins, double and discovered checks, en passant that uncovers or answers a
// check, checks along a line, promotions under a pin. The whole list must
// match the model move for move; the moves named decide each row.
TEST(MoveGen, HardRulesMatchTheModelMoveForMove) {
  struct Row {
    const char* what;
    const char* fen;
    const char* present;  // in the list
    const char* absent;   // not in the list
  };
  const Row rows[] = {
      {"en passant that uncovers the king's rank", "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5b6",
       "b5c6"},
      {"Black's en passant that uncovers the king's rank", "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",
       "e4e3", "e4d3"},
      {"en passant that uncovers a diagonal", "4k3/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", "e5e6",
       "e5d6"},
      {"en passant along the pinning diagonal", "8/7k/8/8/3Pp3/8/8/1B2K3 b - d3 0 1", "e4d3",
       "e4e3"},
      {"en passant takes the checking pawn", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", "e4d3 c5d4",
       "e4e3"},
      {"en passant leaves a rook's check standing", "4k3/8/8/3pP3/8/8/8/r3K3 w - d6 0 1",
       "e1e2 e1d2", "e5d6 e5e6 e1f1"},
      {"pinned knight and rook", "4k3/4r3/8/8/1b6/8/3NR3/4K3 w - - 0 1", "e2e7 e2e3",
       "d2f3 e2d2 e2f2"},
      {"queen pinned on a diagonal", "7k/8/8/4b3/8/2Q5/8/K7 w - - 0 1", "c3b2 c3d4 c3e5",
       "c3c4 c3d3 c3b4"},
      {"pawn pinned on a file advances only", "4r2k/8/8/8/3p4/4P3/8/4K3 w - - 0 1", "e3e4", "e3d4"},
      {"pawn pinned on a diagonal takes the pinner only", "7k/8/8/8/8/5b2/4P3/3K4 w - - 0 1",
       "e2f3", "e2e3 e2e4"},
      {"pinned pawn cannot promote", "2b4k/KP5r/8/8/8/8/8/8 w - - 0 1", "a7a8 a7b8", "b7b8q b7c8q"},
      {"double check: the king takes or steps off both lines", "4k3/8/8/8/1b6/8/4r3/4K3 w - - 0 1",
       "e1e2 e1d1 e1f1", "e1d2 e1f2"},
      {"double check by a knight and a rook", "4k3/8/8/8/8/2Q2n2/8/r3K3 w - - 0 1", "e1e2 e1f2",
       "c3a1 c3f3 c3c1"},
      {"discovered checks for the side to move", "4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1",
       "e2c3 e2g3 e2d4 e2f4 e2c1", "e1e2"},
      {"no step back along the checking rank", "4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d2 e1e2 e1f2",
       "e1f1 e1d1"},
      {"a guarded checker cannot be taken", "4k3/8/8/8/8/2b5/3q4/4K3 w - - 0 1", "e1f1",
       "e1d2 e1e2 e1d1"},
      {"castling with the rooks attacked", "r3k2r/8/8/8/4b3/8/8/R3K2R w KQkq - 0 1", "e1g1 e1c1",
       ""},
      {"promotion in every direction", "1n1n4/2P5/8/8/8/8/8/k3K3 w - - 0 1", "c7c8q c7b8q c7d8q",
       ""},
      {"Black's promotion in every direction", "k3K3/8/8/8/8/8/2p5/1N1N4 b - - 0 1",
       "c2c1q c2b1q c2d1q", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what) + ": " + row.fen);
    Game game = FromFen(row.fen);
    reference::Position model = reference::FromFen(row.fen);
    Strings moves = GeneratedMoves(game);
    for (const std::string& m : Split(row.present))
      EXPECT_NE(std::find(moves.begin(), moves.end(), m), moves.end()) << m << " missing";
    for (const std::string& m : Split(row.absent))
      EXPECT_EQ(std::find(moves.begin(), moves.end(), m), moves.end()) << m << " listed";
    EXPECT_EQ(moves, reference::GeneratorOrder(model));
    EXPECT_EQ(moves, TableOrder(game));
    Move captures[MOVE_LIST_SIZE];
    int k = SMoveGen(&game, captures);
    EXPECT_EQ(Texts(captures, k), reference::CaptureList(model));
    EXPECT_EQ(Evaluate(&game), reference::Score(model));
  }
}

// ---------------------------------------------------------------- first-only mode

TEST(MoveGen, FirstOnlyStoresOneMove) {
  struct Row {
    const char* fen;
    int result;
    const char* stored;  // the one move stored, if any
  };
  const Row rows[] = {
      {"start", 1, "b1c3"},  // the start position's own list order: knights before pawns
      // A queen move is found in the first stage and ends the search there.
      {"8/8/7k/8/3Q4/8/8/K7 w - - 0 1", 1, "d4e4"},
      // Only the king can move: the first stages add nothing.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1, "e1f1"},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 0, ""},  // mated
      {"k7/8/1Q6/8/8/8/8/2K5 b - - 0 1", 0, ""},                                 // stalemate
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    Game game = std::string(row.fen) == "start" ? StartGame() : FromFen(row.fen);
    Move list[MOVE_LIST_SIZE];
    std::fill(std::begin(list), std::end(list), kUnwritten);
    EXPECT_EQ(MoveGen(&game, list, 1), row.result);
    if (row.result) {
      EXPECT_EQ(Text(list[0]), row.stored);
    }
    int written = (int)std::count_if(std::begin(list), std::end(list),
                                     [](const Move& m) { return !Unwritten(m); });
    EXPECT_EQ(written, row.result);
  }
}

// ---------------------------------------------------------------- damaged piece lists

TEST(MoveGen, PawnAndKnightWalkStopsAtFirstFreeEntry) {
  Game game = StartGame();
  game.whitePieces[8].kind = 0;  // the a2 pawn's entry; the pawns behind it get no moves
  EXPECT_EQ(GeneratedMoves(game), Split("b1c3 b1a3 g1h3 g1f3"));
}

TEST(MoveGen, SlidingPiecesBehindAFreeEntryStillMove) {
  Game game = FromFen("4k3/8/8/8/8/8/8/R2QK3 w - - 0 1");
  game.whitePieces[1].kind = 0;  // the a1 rook's entry; the queen behind it is still found
  Strings moves = GeneratedMoves(game);
  EXPECT_EQ(
      std::count_if(moves.begin(), moves.end(), [](const std::string& m) { return m[0] == 'd'; }),
      16);
  EXPECT_EQ(
      std::count_if(moves.begin(), moves.end(), [](const std::string& m) { return m[0] == 'a'; }),
      0);
}

// The fault shows in the result alone: no king moves, and nothing printed
// (the console's PrintListFault tells of it).
TEST(MoveGen, NoKingInFirstEntryListsNoKingMoves) {
  Game game = FromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  EXPECT_TRUE(KingLeadsTheList(&game));
  game.whitePieces[0].kind = 0;
  EXPECT_FALSE(KingLeadsTheList(&game));
  Move list[MOVE_LIST_SIZE];
  testing::internal::CaptureStdout();
  int n = MoveGen(&game, list, 0);
  int captures = SMoveGen(&game, list + n);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Texts(list, n), Split("a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8"));
  EXPECT_EQ(captures, 0);
}

// ---------------------------------------------------------------- sliding-piece generators

TEST(FamilyGenerators, ListTheirRaysInOrder) {
  enum Which { kStraight, kDiagonal };
  struct Row {
    const char* what;
    const char* fen;
    Which generator;
    int kind;
    const char* expected;
  };
  const Row rows[] = {
      {"queen straight: h-ward, a-ward, down, up", "8/8/7k/8/3Q4/8/8/K7 w - - 0 1", kStraight,
       QUEEN, "d4e4 d4f4 d4g4 d4h4 d4c4 d4b4 d4a4 d4d3 d4d2 d4d1 d4d5 d4d6 d4d7 d4d8"},
      {"queen diagonal: h8-ward, a8-ward, h1-ward, a1-ward; own king on a1",
       "8/8/7k/8/3Q4/8/8/K7 w - - 0 1", kDiagonal, QUEEN,
       "d4e5 d4f6 d4g7 d4h8 d4c5 d4b6 d4a7 d4e3 d4f2 d4g1 d4c3 d4b2"},
      {"no piece of the code", "8/8/7k/8/3Q4/8/8/K7 w - - 0 1", kStraight, ROOK, ""},
      {"a code of the other colour finds nothing", "8/8/7k/8/3Q4/8/8/K7 w - - 0 1", kStraight,
       -QUEEN, ""},
      {"rook boxed in by its own pieces", "4k3/8/8/8/8/8/P7/RN2K3 w - - 0 1", kStraight, ROOK, ""},
      {"queen at home in the start position",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", kStraight, QUEEN, ""},
      {"queen at home in the start position",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", kDiagonal, QUEEN, ""},
      {"a ray ends with the capture of the first enemy piece", "4k3/8/8/8/n7/8/8/R3K3 w - - 0 1",
       kStraight, ROOK, "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4"},
      {"rook pinned on a file moves along it only", "4r2k/8/8/8/4R3/8/8/4K3 w - - 0 1", kStraight,
       ROOK, "e4e3 e4e2 e4e5 e4e6 e4e7 e4e8"},
      {"bishop pinned on a file cannot move", "4r2k/8/8/8/4B3/8/8/4K3 w - - 0 1", kDiagonal, BISHOP,
       ""},
      {"bishop pinned on a diagonal moves along it only", "7k/8/8/8/8/2b5/3B4/4K3 w - - 0 1",
       kDiagonal, BISHOP, "d2c3"},
      {"in check only the block and the capture of the checker", "R3r3/8/7k/8/R7/8/8/4K3 w - - 0 1",
       kStraight, ROOK, "a8e8 a4e4"},
      {"Black's rooks, in piece-list order", "r6r/8/8/8/8/8/8/4K2k b - - 0 1", kStraight, -ROOK,
       "a8b8 a8c8 a8d8 a8e8 a8f8 a8g8 a8a7 a8a6 a8a5 a8a4 a8a3 a8a2 a8a1 "
       "h8g8 h8f8 h8e8 h8d8 h8c8 h8b8 h8h7 h8h6 h8h5 h8h4 h8h3 h8h2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what) + ": " + row.fen);
    Game game = FromFen(row.fen);
    Move list[MOVE_LIST_SIZE];
    std::fill(std::begin(list), std::end(list), kUnwritten);
    int count = 0;
    if (row.generator == kStraight) ROKMoveGen(&game, list, &count, row.kind, 0);
    else BSPMoveGen(&game, list, &count, row.kind, 0);
    EXPECT_EQ(Texts(list, count), Split(row.expected));
    EXPECT_TRUE(Unwritten(list[count]));
    for (int i = 0; i < count; i++) EXPECT_EQ(list[i].promotion, 0);
  }
}

TEST(FamilyGenerators, FirstOnlyAppendsAtMostOneMove) {
  struct Row {
    const char* fen;
    int kind;
    const char* appended;  // empty: nothing legal
  };
  const Row rows[] = {
      {"8/8/7k/8/3Q4/8/8/K7 w - - 0 1", QUEEN, "d4e4"},
      // The pinned rook's candidates along the rank are refused; the first legal one is kept.
      {"4r2k/8/8/8/4R3/8/8/4K3 w - - 0 1", ROOK, "e4e3"},
      {"4r2k/8/8/8/4B3/8/8/4K3 w - - 0 1", BISHOP, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    Game game = FromFen(row.fen);
    Move list[MOVE_LIST_SIZE];
    std::fill(std::begin(list), std::end(list), kUnwritten);
    int count = 3;  // appended behind moves already listed
    if (row.kind == BISHOP) BSPMoveGen(&game, list, &count, row.kind, 1);
    else ROKMoveGen(&game, list, &count, row.kind, 1);
    std::string appended = row.appended;
    EXPECT_EQ(count, appended.empty() ? 3 : 4);
    if (!appended.empty()) {
      EXPECT_EQ(Text(list[3]), appended);
    }
    EXPECT_TRUE(Unwritten(list[0]));
    EXPECT_TRUE(Unwritten(list[count]));
  }
}

// ---------------------------------------------------------------- capture list

TEST(CaptureList, KeepsCapturesOrEveryMoveInCheck) {
  struct Row {
    const char* what;
    const char* fen;
    const char* expected;  // "all": the whole list of MoveGen
  };
  const Row rows[] = {
      {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
      {"in check every evasion counts", "4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1", "all"},
      {"en passant lands on an empty square", "4k3/n7/8/3pP3/8/8/8/R3K3 w - d6 0 1", "a1a7"},
      {"a capturing promotion counts, a quiet one does not", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
       "b7a8q"},
      {"captures keep the generator's order", "4k3/8/8/3p4/2P1P3/8/8/3QK3 w - - 0 1",
       "d1d5 c4d5 e4d5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Game game = FromFen(row.fen);
    Move list[MOVE_LIST_SIZE];
    int n = SMoveGen(&game, list);
    Strings expected =
        std::string(row.expected) == "all" ? IndependentOrder(row.fen) : Split(row.expected);
    EXPECT_EQ(Texts(list, n), expected);
  }
}

// SMove alone: a target holding a king never counts as a capture.
TEST(CaptureList, CaptureTestLooksAtTheTargetSquare) {
  Game game = FromFen("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  Move capture = {{4, 3}, {3, 4}, 0};   // e4xd5
  Move quiet = {{4, 3}, {4, 4}, 0};     // e4e5
  Move ontoKing = {{4, 0}, {4, 7}, 0};  // a target square holding the enemy king
  Move ontoOwnKing = {{3, 4}, {4, 0}, 0};
  EXPECT_EQ(SMove(&game, &capture), 1);
  EXPECT_EQ(SMove(&game, &quiet), 0);
  EXPECT_EQ(SMove(&game, &ontoKing), 0);
  EXPECT_EQ(SMove(&game, &ontoOwnKing), 0);
  Game checked = FromFen("4k3/8/8/8/8/8/8/4K2r w - - 0 1");
  Move step = {{4, 0}, {4, 1}, 0};
  EXPECT_EQ(SMove(&checked, &step), 1);
}

// ---------------------------------------------------------------- against known move lists

TEST(MoveGen, AgreesWithListedLegalMoves) {
  std::vector<ListedPosition> positions = LegalMovesFile();
  ASSERT_GT(positions.size(), 400u);
  for (const ListedPosition& p : positions) {
    SCOPED_TRACE(p.fen);
    Game game = FromFen(p.fen);
    reference::Position model = reference::FromFen(p.fen);
    Strings moves = GeneratedMoves(game);
    Strings order = reference::GeneratorOrder(model);
    EXPECT_EQ(AsSet(moves), AsSet(p.moves));
    EXPECT_EQ(moves, order);
    EXPECT_EQ(moves, TableOrder(game));

    Move first[MOVE_LIST_SIZE];
    int found = MoveGen(&game, first, 1);
    EXPECT_EQ(found, p.moves.empty() ? 0 : 1);
    if (found && !order.empty()) {
      EXPECT_EQ(Text(first[0]), order[0]);
    }

    // Captures only, unless in check; the order of the full list is kept.
    Move captures[MOVE_LIST_SIZE];
    int k = SMoveGen(&game, captures);
    EXPECT_EQ(Texts(captures, k), reference::CaptureList(model));
  }
}

TEST(MoveGen, MirroredPositionsHaveMirroredMoves) {
  for (const ListedPosition& p : LegalMovesFile()) {
    std::string mirror = MirrorFen(p.fen);
    SCOPED_TRACE(p.fen + "  mirrored: " + mirror);
    Strings moves = GeneratedMoves(FromFen(p.fen));
    Strings mirrored = GeneratedMoves(FromFen(mirror));
    EXPECT_EQ(moves.size(), mirrored.size());
    Strings back;
    for (const std::string& m : mirrored) back.push_back(MirrorMove(m));
    EXPECT_EQ(AsSet(back), AsSet(moves));
  }
}

}  // namespace
