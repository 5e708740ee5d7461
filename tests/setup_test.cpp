// Position set-up: the start position, positions from FEN, and the
// "setboard" command with the records it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "helpers.h"

using namespace velmo_test;

namespace {

const char kLetters[] = "kqrnbp.PBNRQK";  // indexed by code + 6

// The board as eight rows of letters, rank 8 first, '.' for an empty square.
std::vector<std::string> BoardRows(const Game& game) {
  std::vector<std::string> rows;
  for (int rank = 7; rank >= 0; rank--) {
    std::string row;
    for (int file = 0; file < 8; file++) row += kLetters[game.board[file][rank] + 6];
    rows.push_back(row);
  }
  return rows;
}

// A piece list as "Ke1 Pe4 ...", "." for a free entry (its square means nothing).
std::string ListText(const PieceEntry* list) {
  std::string text;
  for (int i = 0; i < 16; i++) {
    if (!text.empty()) text += ' ';
    if (list[i].kind == 0) {
      text += '.';
      continue;
    }
    text += kLetters[list[i].kind + 6];
    text += char('a' + list[i].file);
    text += char('1' + list[i].rank);
  }
  return text;
}

Game Position(const char* placement, const char* side, const char* castling = "-",
              const char* enPassant = "-", const char* fullmove = "1") {
  Game game;
  memset(&game, 0x6B, sizeof game);
  InitGameFromFen(&game, placement, side, castling, enPassant, "0", fullmove);
  return game;
}

const std::vector<std::string> kStartRows = {"rnbqkbnr", "pppppppp", "........", "........",
                                             "........", "........", "PPPPPPPP", "RNBQKBNR"};

// ---------------------------------------------------------------- InitGame

TEST(InitGame, GarbageBecomesTheStartPosition) {
  for (int fill : {0x00, 0x5A, 0xFF}) {
    SCOPED_TRACE(fill);
    Game game;
    memset(&game, fill, sizeof game);
    InitGame(&game);
    EXPECT_EQ(BoardRows(game), kStartRows);
    EXPECT_EQ(ListText(game.whitePieces),
              "Ke1 Qd1 Ra1 Rh1 Nb1 Ng1 Bc1 Bf1 Pa2 Pb2 Pc2 Pd2 Pe2 Pf2 Pg2 Ph2");
    EXPECT_EQ(ListText(game.blackPieces),
              "ke8 qd8 ra8 rh8 nb8 ng8 bc8 bf8 pa7 pb7 pc7 pd7 pe7 pf7 pg7 ph7");
    EXPECT_EQ(game.whiteShortCastle, 1);
    EXPECT_EQ(game.whiteLongCastle, 1);
    EXPECT_EQ(game.blackShortCastle, 1);
    EXPECT_EQ(game.blackLongCastle, 1);
    EXPECT_EQ(game.whiteCastled, 0);
    EXPECT_EQ(game.blackCastled, 0);
    EXPECT_EQ(game.sideToMove, 0);
    EXPECT_EQ(game.epFile, -1);
    EXPECT_EQ(game.ply, 0);
  }
}

// ---------------------------------------------------------------- InitGameFromFen

TEST(InitGameFromFen, ListsFollowThePlacementWithTheKingFirst) {
  Game game = Position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR", "b", "KQkq", "e3");
  EXPECT_EQ(BoardRows(game),
            (std::vector<std::string>{"rnbqkbnr", "pppppppp", "........", "........", "....P...",
                                      "........", "PPPP.PPP", "RNBQKBNR"}));
  EXPECT_EQ(ListText(game.whitePieces),
            "Ke1 Pe4 Pa2 Pb2 Pc2 Pd2 Pf2 Pg2 Ph2 Ra1 Nb1 Bc1 Qd1 Bf1 Ng1 Rh1");
  EXPECT_EQ(ListText(game.blackPieces),
            "ke8 ra8 nb8 bc8 qd8 bf8 ng8 rh8 pa7 pb7 pc7 pd7 pe7 pf7 pg7 ph7");
  EXPECT_EQ(game.sideToMove, 1);
  EXPECT_EQ(game.epFile, 4);
  EXPECT_EQ(game.ply, 1);
  EXPECT_EQ(
      game.whiteShortCastle + game.whiteLongCastle + game.blackShortCastle + game.blackLongCastle,
      4);
  EXPECT_EQ(game.whiteCastled, 0);
  EXPECT_EQ(game.blackCastled, 0);
}

TEST(InitGameFromFen, ListsAreRebuiltAfterAGameInProgress) {
  Game game = StartGame();
  Play(&game, "e2e4 d7d5 e4d5 d8d5 b1c3");
  InitGameFromFen(&game, "4k3/8/8/8/8/8/4P3/4K3", "w", "-", "-", "0", "1");
  EXPECT_EQ(BoardRows(game),
            (std::vector<std::string>{"....k...", "........", "........", "........", "........",
                                      "........", "....P...", "....K..."}));
  EXPECT_EQ(ListText(game.whitePieces), "Ke1 Pe2 . . . . . . . . . . . . . .");
  EXPECT_EQ(ListText(game.blackPieces), "ke8 . . . . . . . . . . . . . . .");
  EXPECT_EQ(game.ply, 0);
  EXPECT_EQ(game.epFile, -1);
}

TEST(InitGameFromFen, CharactersNamingNothingArePassedOver) {
  Game game = Position("4kx3/8/8/8/8/8/8/4K390", "w");
  EXPECT_EQ(BoardRows(game),
            (std::vector<std::string>{"....k...", "........", "........", "........", "........",
                                      "........", "........", "....K..."}));
  EXPECT_EQ(ListText(game.whitePieces), "Ke1 . . . . . . . . . . . . . . .");
  EXPECT_EQ(ListText(game.blackPieces), "ke8 . . . . . . . . . . . . . . .");
}

TEST(InitGameFromFen, PlyComesFromTheMoveNumberAndSide) {
  struct Case {
    const char* side;
    const char* fullmove;
    int sideToMove;
    int ply;
  };
  const Case cases[] = {
      {"w", "1", 0, 0}, {"b", "1", 1, 1},     {"w", "20", 0, 38},   {"b", "20", 1, 39},
      {"w", "0", 0, 0}, {"b", "0", 1, 1},     {"w", "-7", 0, 0},    {"b", "-7", 1, 1},
      {"w", "x", 0, 0}, {"b", "12ab", 1, 23}, {"w", "500", 0, 998}, {"b", "500", 1, 999},
      {"x", "3", 1, 5},  // any side letter but 'w' means Black
  };
  for (const Case& c : cases) {
    Game game = Position("4k3/8/8/8/8/8/8/4K3", c.side, "-", "-", c.fullmove);
    EXPECT_EQ(game.sideToMove, c.sideToMove) << c.side << " " << c.fullmove;
    EXPECT_EQ(game.ply, c.ply) << c.side << " " << c.fullmove;
  }
}

TEST(InitGameFromFen, CastlingRightsNeedKingAndRookAtHome) {
  struct Case {
    const char* placement;
    const char* castling;
    int K, Q, k, q;
    int whiteCastled, blackCastled;
  };
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
  const Case cases[] = {
      {start, "KQkq", 1, 1, 1, 1, 0, 0},
      {start, "qkQK", 1, 1, 1, 1, 0, 0},  // letters count wherever they stand
      {start, "Kq", 1, 0, 0, 1, 1, 1},
      {start, "-", 0, 0, 0, 0, 1, 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R", "KQkq", 1, 1, 1, 1, 0, 0},
      // The white king is off e1: both white rights go.
      {"r3k2r/8/8/8/8/8/8/R4K1R", "KQkq", 0, 0, 1, 1, 1, 0},
      // A missing rook drops only its own right.
      {"r3k3/8/8/8/8/8/8/R3K2R", "KQkq", 1, 1, 0, 1, 0, 1},
      {"1r2k2r/8/8/8/8/8/8/R3K2R", "KQkq", 1, 1, 1, 0, 0, 1},
      {"r3k2r/8/8/8/8/8/8/4K2R", "KQkq", 1, 0, 1, 1, 1, 0},
      // A rook of the wrong colour in the corner is no castling rook.
      {"r3k2r/8/8/8/8/8/8/R3K2r", "KQkq", 0, 1, 1, 1, 1, 0},
      {"R3k2r/8/8/8/8/8/8/R3K2R", "KQkq", 1, 1, 1, 0, 0, 1},
      // The black king on e1 does not give Black rights on rank 8.
      {"r6r/8/8/8/8/8/8/R3k2R", "KQkq", 0, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.placement) + " " + c.castling);
    Game game = Position(c.placement, "w", c.castling);
    EXPECT_EQ(game.whiteShortCastle, c.K);
    EXPECT_EQ(game.whiteLongCastle, c.Q);
    EXPECT_EQ(game.blackShortCastle, c.k);
    EXPECT_EQ(game.blackLongCastle, c.q);
    EXPECT_EQ(game.whiteCastled, c.whiteCastled);
    EXPECT_EQ(game.blackCastled, c.blackCastled);
  }
}

TEST(InitGameFromFen, EnPassantFileNeedsAPawnThatJustDoubleStepped) {
  struct Case {
    const char* placement;
    const char* side;
    const char* enPassant;
    int epFile;
  };
  const Case cases[] = {
      // Black to move after White's double step.
      {"4k3/8/8/8/4P3/8/8/4K3", "b", "e3", 4},
      {"4k3/8/8/8/4P3/8/8/4K3", "b", "e6", 4},     // the rank is not read
      {"4k3/8/8/8/4P3/8/4P3/4K3", "b", "e3", -1},  // e2 occupied
      {"4k3/8/8/8/4P3/4N3/8/4K3", "b", "e3", -1},  // e3 occupied
      {"4k3/8/8/8/4p3/8/8/4K3", "b", "e3", -1},    // the pawn is Black's own
      {"4k3/8/8/4P3/8/8/8/4K3", "b", "e3", -1},    // the pawn is past rank 4
      {"4k3/8/8/8/4P3/8/8/4K3", "b", "d3", -1},    // no pawn on that file
      // White to move after Black's double step.
      {"4k3/8/8/3p4/8/8/8/4K3", "w", "d6", 3},
      {"4k3/3p4/8/3p4/8/8/8/4K3", "w", "d6", -1},  // d7 occupied
      {"4k3/8/3n4/3p4/8/8/8/4K3", "w", "d6", -1},  // d6 occupied
      {"4k3/8/8/3P4/8/8/8/4K3", "w", "d6", -1},
      {"4k3/8/8/8/3p4/8/8/4K3", "w", "d6", -1},
      {"k7/8/8/p7/8/8/8/7K", "w", "a6", 0},
      {"k7/8/8/7p/8/8/8/K7", "w", "h6", 7},
      // Fields that name no file.
      {"4k3/8/8/3p4/8/8/8/4K3", "w", "-", -1},
      {"4k3/8/8/3p4/8/8/8/4K3", "w", "i6", -1},
      {"4k3/8/8/3p4/8/8/8/4K3", "w", "D6", -1},
  };
  for (const Case& c : cases) {
    Game game = Position(c.placement, c.side, "-", c.enPassant);
    EXPECT_EQ(game.epFile, c.epFile) << c.placement << " " << c.side << " " << c.enPassant;
  }
}

// ---------------------------------------------------------------- FenIsAcceptable

TEST(FenIsAcceptable, AcceptsRecordsAtTheLimits) {
  struct Case {
    const char* placement;
    const char* side;
    const char* fullmove;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "1"},  // 16 pieces a side
      {"rnbqkbnr/pppppppp/11111111/11111111/11111111/11111111/PPPPPPPP/RNBQKBNR", "w", "1"},
      {"4kx3/8/8/8/8/8/8/4K390", "w", "1"},  // characters naming nothing
      {"4k3/8/8/8/8/8/8/4RK2", "b", "1"},    // the side to move may stand in check
      {"4k3/8/8/8/8/8/8/4K3", "w", "500"},   // ply 998
      {"4k3/8/8/8/8/8/8/4K3", "b", "500"},   // ply 999, the last that fits
      {"4k3/8/8/8/8/8/8/4K3", "w", "0"},     // counts as move 1
      {"4k3/8/8/8/8/8/8/4K3", "b", "-20"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FenIsAcceptable(c.placement, c.side, "-", "-", "0", c.fullmove), 1)
        << c.placement << " " << c.side << " " << c.fullmove;
}

// The move numbers are read as "%d" reads them; one that no int holds makes
// the record unacceptable, one that is no number at all counts as before.
// Any move numbers are taken; the full-move number is held within
// 1..MAX_SETUP_MOVE_NUMBER for the ply, and the half-move clock is not read.
TEST(FenIsAcceptable, AnyMoveNumbersAreTaken) {
  struct Case {
    const char* halfmove;
    const char* fullmove;
    int ply;  // with White to move
  };
  const int highest = 2 * MAX_SETUP_MOVE_NUMBER - 2;
  const Case cases[] = {
      {"0", "+3", 4},
      {"0", "-0", 0},
      {"0", "3x", 4},
      {"0", "x", 0},
      {"0", "0", 0},
      {"0", "501", 1000},
      {"0", "-2147483648", 0},
      {"0", "-2147483649", 0},
      {"0", "-99999999999999999999", 0},
      {"0", "6000", highest},
      {"0", "6001", highest},
      {"0", "2147483647", highest},
      {"0", "2147483648", highest},
      {"0", "99999999999999999999", highest},
      {"2147483647", "1", 0},
      {"-2147483648", "1", 0},
      {"x", "1", 0},
      {"2147483648", "1", 0},
      {"-2147483649", "1", 0},
      {"99999999999999999999", "1", 0},
  };
  const char* placement = "4k3/8/8/8/8/8/8/4K3";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.halfmove) + " " + c.fullmove);
    EXPECT_TRUE(FenIsAcceptable(placement, "w", "-", "-", c.halfmove, c.fullmove));
    Game game;
    InitGameFromFen(&game, placement, "w", "-", "-", c.halfmove, c.fullmove);
    EXPECT_EQ(c.ply, game.ply);
    InitGameFromFen(&game, placement, "b", "-", "-", c.halfmove, c.fullmove);
    EXPECT_EQ(c.ply + 1, game.ply);
  }
  EXPECT_LE(highest + 1 + MAX_GAME_PLY + MAX_SEARCH_DEPTH + MAX_QUIESCENCE_PLY, HISTORY_SIZE);
}

// ---------------------------------------------------------------- "setboard"

// A book with one line, so that its moves show whether the game still follows it.
const char* kBook = "e2e4 g8h6 g1f3 h6g8 #\n";

RunResult RunWithBook(const std::string& script) {
  TempDir dir;
  dir.Write("velmo.bk", kBook);
  return RunEngineIn(dir, script, 60);
}

// Plays a book move each side around the line under test; the output shows the
// board, the history, the clock ("Time left") and whether the book still holds.
std::string AroundSetboard(const std::string& line) {
  return "level 40 0:2 0\ne2e4\n" + line + "board\nhist\ng1f3\nquit\n";
}

bool HasThinkingLine(const std::string& out) {
  for (const std::string& line : Lines(out)) {
    int depth, score, count;
    long ms;
    if (sscanf(line.c_str(), "%d %d %ld %d", &depth, &score, &ms, &count) == 4) return true;
  }
  return false;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// A refused record leaves the position as it was, says so to the user, and
// holds the engine: the front end now has a position the engine does not.
TEST(Setboard, RefusedRecordsChangeNothingAndHoldTheEngine) {
  const RunResult reference = RunWithBook(AroundSetboard(""));
  ASSERT_EQ(reference.status, 0);
  // The probe must be able to see a change: both replies come from the book
  // and the clock stays at the level's two seconds.
  ASSERT_NE(reference.out.find("move g8h6\n"), std::string::npos);
  ASSERT_NE(reference.out.find("move h6g8\n"), std::string::npos);
  ASSERT_EQ(Count(reference.out, "# Time left: 2 seconds\n"), 2u);
  ASSERT_NE(reference.out.find("1. e2-e4  g8-h6\n"), std::string::npos);
  ASSERT_FALSE(HasThinkingLine(reference.out));

  const char* refused[] = {
      "setboard 4k3/8/8/8/8/8/4K3 w - - 0 1",                  // seven ranks
      "setboard 4k3/8/8/8/8/8/8/8/4K3 w - - 0 1",              // nine ranks
      "setboard 4k3/8/8/8/8/8/8/4K3/ w - - 0 1",               // an empty ninth rank
      "setboard 4k3/8/8/44p/8/8/8/4K3 w - - 0 1",              // a rank of nine squares
      "setboard 4k3/8/8/7/8/8/8/4K3 w - - 0 1",                // a rank of seven
      "setboard 4k3/8/8/8/8/8/8/4K4 w - - 0 1",                // the last rank of nine
      "setboard 4k3/8/8/8/8/8/8/4K2 w - - 0 1",                // the last rank of seven
      "setboard 4k3/8/8/PPPPPPPP/PPPPPPPP/8/8/4K3 w - - 0 1",  // 17 white pieces
      "setboard 4k3/pppppppp/pppppppp/8/8/8/8/4K3 w - - 0 1",  // 17 black pieces
      "setboard 8/8/8/8/8/8/8/4K3 w - - 0 1",                  // no black king
      "setboard 4k3/8/8/8/8/8/8/8 w - - 0 1",                  // no white king
      "setboard 4k3/8/8/8/8/8/8/3KK3 w - - 0 1",               // two white kings
      "setboard 3kk3/8/8/8/8/8/8/4K3 w - - 0 1",               // two black kings
      "setboard 4k3/8/8/8/8/8/8/4RK2 w - - 0 1",               // Black in check, White to move
      "setboard 4k3/8/8/8/8/8/8/4K2r b - - 0 1",               // White in check, Black to move
      "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0",  // five fields
      "setboard 4k3/8/8/8/8/8/8/4K3",
      "setboard",
      " setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1",  // the name must open the line
      "\tsetboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
  };
  const std::string error = "# Error parsing setboard command\ntellusererror Illegal position\n";
  // Everything but the engine's reply to g1f3.
  const std::string held = reference.out.substr(0, reference.out.rfind("# Thinking\n"));
  for (const char* line : refused) {
    SCOPED_TRACE(line);
    RunResult probe = RunWithBook(AroundSetboard(std::string(line) + "\n"));
    EXPECT_EQ(probe.status, 0);
    ASSERT_EQ(Count(probe.out, error), 1u) << probe.out;
    std::string rest = probe.out;
    rest.erase(rest.find(error), error.size());
    EXPECT_EQ(rest, held);
  }
}

// The engine moves again after "new" or an accepted "setboard", and not
// after anything else.
TEST(Setboard, OnlyNewOrAnAcceptedRecordReleasesTheEngine) {
  const std::string refused = "force\nsetboard 8/8/8/8/8/8/8/8 w - - 0 1\n";
  struct Case {
    const char* name;
    std::string after;
    size_t refusals;
    bool moves;
  };
  const Case cases[] = {
      {"go", "go\n", 1, false},
      {"white, black", "white\nblack\n", 1, false},
      {"a second refused record", "setboard 8/8/8/8/8/8/8/8 b - - 0 1\ngo\n", 2, false},
      {"an accepted record", "setboard 4k3/8/8/8/8/8/8/4K2R w - - 0 1\ngo\n", 1, true},
      {"new", "new\nlevel 40 0:2 0\ne2e4\n", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunEngine(refused + "level 40 0:2 0\n" + c.after + "quit\n");
    EXPECT_EQ(Count(r.out, "tellusererror Illegal position\n"), c.refusals);
    EXPECT_EQ(Count(r.out, "\nmove "), c.moves ? 1u : 0u) << r.out;
  }
}

// Any move numbers are taken, even beyond any real game: a set-up from the
// end of a long game is played from, not answered for another position.
TEST(Setboard, AnyMoveNumbersSetThePosition) {
  const char* placement = "8/8/4k3/8/8/3K4/8/5R2 b - - ";
  for (const char* numbers : {"11 501", "0 1000", "0 99999999999999999999", "2147483648 1",
                              "-99999999999999999999 -3"}) {
    SCOPED_TRACE(numbers);
    std::string fen = std::string(placement) + numbers;
    RunResult r = RunEngine("force\nsetboard " + fen + "\nlevel 40 0:2 0\ngo\nquit\n");
    EXPECT_EQ(r.out.find("# Error"), std::string::npos) << r.out;
    size_t at = r.out.rfind("\nmove ");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string move = r.out.substr(at + 6, r.out.find('\n', at + 1) - at - 6);
    std::vector<std::string> legal = GeneratedMoves(FromFen(fen));
    EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << move;
  }
}

TEST(Setboard, AcceptsTheLongestRecord) {
  // 71 characters of placement, every empty square spelled as a 1, and
  // multi-digit clock and move numbers.
  const std::string placement =
      "rnbqkbnr/pppppppp/11111111/11111111/11111111/11111111/PPPPPPPP/RNBQKBNR";
  ASSERT_EQ(placement.size(), 71u);
  RunResult r = RunEngine("force\nsetboard " + placement +
                          " w KQkq - 100 250\nboard\ne2e4\nhist\n"
                          "quit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("# Error"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Diagram(StartGame())), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("# Move accepted\n"), std::string::npos) << r.out;
  // Move 250 with White to move is ply 498: the next half-move is 250. again.
  EXPECT_NE(r.out.find("\n250. e2-e4\n"), std::string::npos) << r.out;
}

TEST(Setboard, AcceptedRecordReplacesThePosition) {
  RunResult r = RunEngine(
      "force\ne2e4\nsetboard 4kx3/8/8/8/8/8/8/4K3 w - - 0 1\nboard\npieces\nhist\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("# Error"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Diagram(FromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"))), std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("DEBUG: Pozice vsech figur:\n whiteplayer:   K :e1 ;  \nCERNY:  *K :e8 ;  \n"),
      std::string::npos)
      << r.out;
}

}  // namespace
