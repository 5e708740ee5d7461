// Console views: the board diagram, the piece lists, the move history and
// move lists, in-process and through the "board", "pieces" and "hist" commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "helpers.h"
#include "reference.h"

using namespace velmo_test;

namespace {

template <class F>
std::string Printed(F print) {
  testing::internal::CaptureStdout();
  print();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The piece-list view of two lists given as (mark, square) pairs.
std::string PiecesView(const std::vector<std::pair<std::string, std::string>>& white,
                       const std::vector<std::pair<std::string, std::string>>& black) {
  std::string text = "DEBUG: Pozice vsech figur:\n whiteplayer: ";
  for (auto& [mark, square] : white) text += mark + " :" + square + " ; ";
  text += " \nCERNY: ";
  for (auto& [mark, square] : black) text += mark + " :" + square + " ; ";
  return text + " \n";
}

TEST(PrintBoard, StartPositionLineByLine) {
  const std::vector<std::string> expected = {
      "#",
      "#   +===+===+===+===+===+===+===+===+",
      "# 8 | r | n | b | q | k | b | n | r |",
      "#   +---+---+---+---+---+---+---+---+",
      "# 7 | p | p | p | p | p | p | p | p |",
      "#   +---+---+---+---+---+---+---+---+",
      "# 6 |   |   |   |   |   |   |   |   |",
      "#   +---+---+---+---+---+---+---+---+",
      "# 5 |   |   |   |   |   |   |   |   |",
      "#   +---+---+---+---+---+---+---+---+",
      "# 4 |   |   |   |   |   |   |   |   |",
      "#   +---+---+---+---+---+---+---+---+",
      "# 3 |   |   |   |   |   |   |   |   |",
      "#   +---+---+---+---+---+---+---+---+",
      "# 2 | P | P | P | P | P | P | P | P |",
      "#   +---+---+---+---+---+---+---+---+",
      "# 1 | R | N | B | Q | K | B | N | R |",
      "#   +===+===+===+===+===+===+===+===+",
      "#     a   b   c   d   e   f   g   h",
      "#",
  };
  std::string out = Printed([] { PrintBoard(StartGame()); });
  EXPECT_EQ(Lines(out), expected);
  EXPECT_EQ(out.back(), '\n');
}

TEST(PrintBoard, UnknownCodesShowAsStars) {
  Game game = StartGame();
  game.board[0][0] = 7;
  game.board[7][7] = -7;
  std::vector<std::string> lines = Lines(Printed([&] { PrintBoard(game); }));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[2], "# 8 | r | n | b | q | k | b | n |****");
  EXPECT_EQ(lines[16], "# 1 |**** N | B | Q | K | B | N | R |");
}

// The start position's two lists in their order: each entry's letter and the
// squares of White's and Black's piece there.
struct StartEntry {
  const char* letter;
  const char* white;
  const char* black;
};
const StartEntry kStartLists[16] = {
    {"K", "e1", "e8"}, {"Q", "d1", "d8"}, {"V", "a1", "a8"}, {"V", "h1", "h8"},
    {"J", "b1", "b8"}, {"J", "g1", "g8"}, {"S", "c1", "c8"}, {"S", "f1", "f8"},
    {"P", "a2", "a7"}, {"P", "b2", "b7"}, {"P", "c2", "c7"}, {"P", "d2", "d7"},
    {"P", "e2", "e7"}, {"P", "f2", "f7"}, {"P", "g2", "g7"}, {"P", "h2", "h7"},
};

// One side's start list as (mark, square) pairs: White's marks "  X", Black's " *X".
std::vector<std::pair<std::string, std::string>> StartList(bool white) {
  std::vector<std::pair<std::string, std::string>> list;
  for (const StartEntry& e : kStartLists)
    list.push_back({std::string(white ? "  " : " *") + e.letter, white ? e.white : e.black});
  return list;
}

TEST(PrintPieces, StartPositionInListOrder) {
  EXPECT_EQ(Printed([] { PrintPieces(StartGame()); }),
            PiecesView(StartList(true), StartList(false)));
}

TEST(PrintPieces, CapturedPieceLeavesTheOthersInOrder) {
  Game game = StartGame();
  Play(&game, "e2e4 d7d5 e4d5");
  auto white = StartList(true), black = StartList(false);
  white[12].second = "d5";          // the e-pawn's entry follows it
  black.erase(black.begin() + 11);  // d7's entry goes, the later ones close up
  EXPECT_EQ(Printed([&] { PrintPieces(game); }), PiecesView(white, black));
}

TEST(PrintPieces, MarkFollowsTheCodeNotTheList) {
  Game game = FromFen("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  game.whitePieces[1].kind = -QUEEN;  // a black code in White's list
  game.blackPieces[0].kind = 9;       // no piece has this code
  EXPECT_EQ(Printed([&] { PrintPieces(game); }),
            PiecesView({{"  K", "e1"}, {" *Q", "d1"}}, {{"", "e8"}}));
}

// The generator gives a list without its king in entry 0 no king moves and
// says nothing; this view tells of the fault, and of a sound list nothing.
TEST(PrintListFault, ShowsTheListsOnlyWhenTheKingDoesNotLeadThem) {
  Game game = FromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  EXPECT_EQ(Printed([&] { PrintListFault(&game); }), "");
  game.whitePieces[0].kind = 0;
  EXPECT_EQ(
      Printed([&] { PrintListFault(&game); }),
      "# DEBUG: Nulta figura != KRAL ??? BUG!\n" + PiecesView({{"  V", "a1"}}, {{" *K", "e8"}}));
  game.sideToMove = 1;  // Black's list is sound
  EXPECT_EQ(Printed([&] { PrintListFault(&game); }), "");
}

TEST(PrintHist, NumbersHalfMovesFromTheHistoryStart) {
  struct Case {
    const char* fen;
    const char* moves;
    const char* printed;
  };
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const Case cases[] = {
      {start, "", ""},
      {start, "e2e4", "1. e2-e4\n"},
      {start, "e2e4 e7e5", "1. e2-e4  e7-e5\n"},
      {start, "e2e4 e7e5 g1f3", "1. e2-e4  e7-e5\n2. g1-f3\n"},
      // A set-up keeps the real move numbers; Black's half-move opens the list.
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 20", "e8e7 e1e2", "  e8-e7\n21. e1-e2\n"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 20", "e1e2", "20. e1-e2\n"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 20", "", ""},
      // A promotion shows by its squares only.
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "1. a7-a8\n"},
  };
  for (const Case& c : cases) {
    Game game = FromFen(c.fen);
    SetHistoryStart(&game);
    Play(&game, c.moves);
    EXPECT_EQ(Printed([&] { PrintHist(game); }), c.printed) << c.fen << " / " << c.moves;
  }
}

TEST(PrintMoves, CountThenFourCharacterTexts) {
  EXPECT_EQ(Printed([] { PrintMoves(nullptr, 0); }), "Possible moves (0): \n");
  const Move list[] = {{{0, 6}, {0, 7}, QUEEN}, {{4, 0}, {4, 1}, 0}};
  EXPECT_EQ(Printed([&] { PrintMoves(list, 2); }), "Possible moves (2): a7a8 e1e2 \n");
  EXPECT_EQ(Printed([&] { PrintMoves(list, 1); }), "Possible moves (1): a7a8 \n");
}

// The piece-list view of the independent model's lists.
std::string PiecesOf(const reference::Position& p) {
  std::vector<std::pair<std::string, std::string>> lists[2];
  for (int colour = 0; colour < 2; colour++)
    for (int i = 0; i < p.counts[colour]; i++) {
      static const char* const marks[2][7] = {{"", "  P", "  S", "  J", "  V", "  Q", "  K"},
                                              {"", " *P", " *S", " *J", " *V", " *Q", " *K"}};
      const reference::Entry& e = p.lists[colour][i];
      lists[colour].push_back({marks[colour][std::abs(e.kind)], reference::SquareText(e.square)});
    }
  return PiecesView(lists[0], lists[1]);
}

TEST(ViewCommands, BoardPiecesAndHistOfTheLiveGame) {
  RunResult r = RunEngine("hist\nforce\ne2e4\nd7d5\ne4d5\nboard\npieces\nhist\nquit\n");
  EXPECT_EQ(r.status, 0);
  reference::Position game = reference::After(reference::Start(), "e2e4 d7d5 e4d5");
  std::string tail = reference::Diagram(game) + PiecesOf(game) + "1. e2-e4  d7-d5\n2. e4-d5\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  // "hist" before any move printed nothing.
  EXPECT_EQ(r.out.find("# Move accepted\n"),
            std::string(kBanner).size() + std::string(kNoBook).size());
}

TEST(ViewCommands, HistAfterASetUpWithBlackToMove) {
  RunResult r =
      RunEngine("force\nsetboard 4k3/8/8/8/8/8/8/4K3 b - - 0 20\nhist\ne8e7\ne1e2\nhist\n");
  EXPECT_EQ(r.status, 0);
  const std::string tail =
      reference::Diagram(reference::FromFen("8/4k3/8/8/8/8/4K3/8 b - - 0 21")) +
      "  e8-e7\n21. e1-e2\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  // The first "hist", right after the set-up, printed nothing.
  EXPECT_EQ(r.out.find("# Move accepted\n"),
            std::string(kBanner).size() + std::string(kNoBook).size());
}

}  // namespace
