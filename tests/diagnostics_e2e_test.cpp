// The diagnostic commands in a console session: each command's output is
// cut out between "ping" answers and compared with what the rules give.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "helpers.h"
#include "reference.h"

using namespace velmo_test;

namespace {

// Runs commands, each followed by "ping i", and returns what each printed
// (entry 0 holds the start-up lines).
std::vector<std::string> Sections(const std::vector<std::string>& commands, const TempDir& dir) {
  std::string script;
  for (size_t i = 0; i < commands.size(); i++)
    script += commands[i] + "ping " + std::to_string(i + 1) + "\n";
  RunResult r = RunEngineIn(dir, script + "quit\n");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t i = 0; i < commands.size(); i++) {
    std::string pong = "pong " + std::to_string(i + 1) + "\n";
    size_t at = r.out.find(pong, from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no " << pong << "in\n" << r.out;
      out.resize(commands.size() + 1);
      return out;
    }
    out.push_back(r.out.substr(from, at - from));
    from = at + pong.size();
  }
  out.push_back(r.out.substr(from));
  return out;
}

// A piece list as PrintPieces shows it: each entry's mark and square and " ; ".
std::string PieceList(const std::vector<std::string>& entries) {
  std::string s;
  for (const std::string& e : entries) s += e + " ; ";
  return s;
}

std::string Pieces(const std::vector<std::string>& white, const std::vector<std::string>& black) {
  return "DEBUG: Pozice vsech figur:\n whiteplayer: " + PieceList(white) +
         " \nCERNY: " + PieceList(black) + " \n";
}

const std::vector<std::string> kWhiteStart = {
    "  K :e1", "  Q :d1", "  V :a1", "  V :h1", "  J :b1", "  J :g1", "  S :c1", "  S :f1",
    "  P :a2", "  P :b2", "  P :c2", "  P :d2", "  P :e2", "  P :f2", "  P :g2", "  P :h2"};
const std::vector<std::string> kBlackStart = {
    " *K :e8", " *Q :d8", " *V :a8", " *V :h8", " *J :b8", " *J :g8", " *S :c8", " *S :f8",
    " *P :a7", " *P :b7", " *P :c7", " *P :d7", " *P :e7", " *P :f7", " *P :g7", " *P :h7"};

const char* kStartBoard =
    "#\n"
    "#   +===+===+===+===+===+===+===+===+\n"
    "# 8 | r | n | b | q | k | b | n | r |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 7 | p | p | p | p | p | p | p | p |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 6 |   |   |   |   |   |   |   |   |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 5 |   |   |   |   |   |   |   |   |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 4 |   |   |   |   |   |   |   |   |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 3 |   |   |   |   |   |   |   |   |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 2 | P | P | P | P | P | P | P | P |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 1 | R | N | B | Q | K | B | N | R |\n"
    "#   +===+===+===+===+===+===+===+===+\n"
    "#     a   b   c   d   e   f   g   h\n"
    "#\n";

// After 1. e4 d5 2. exd5, Black to move.
const char* kAfterCaptureBoard =
    "#\n"
    "#   +===+===+===+===+===+===+===+===+\n"
    "# 8 | r | n | b | q | k | b | n | r |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 7 | p | p | p |   | p | p | p | p |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 6 |   |   |   |   |   |   |   |   |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 5 |   |   |   | P |   |   |   |   |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 4 |   |   |   |   |   |   |   |   |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 3 |   |   |   |   |   |   |   |   |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 2 | P | P | P | P |   | P | P | P |\n"
    "#   +---+---+---+---+---+---+---+---+\n"
    "# 1 | R | N | B | Q | K | B | N | R |\n"
    "#   +===+===+===+===+===+===+===+===+\n"
    "#     a   b   c   d   e   f   g   h\n"
    "#\n";

// What accepting the last of moves prints: the board after them.
std::string Accepted(const char* moves) {
  return "# Move accepted\n" + reference::Diagram(reference::After(reference::Start(), moves));
}

// One session in force mode through every diagnostic command but "test",
// at the start, after 1. e4 d5 and after 2. exd5. A small clock keeps a
// wrongly started search short.
TEST(DiagnosticCommands, ConsoleSession) {
  TempDir dir;
  std::vector<std::string> commands = {
      "level 40 0:1 0\nforce\n",
      "board\n",
      "pieces\n",
      "hist\n",
      "list\n",
      "slist\n",
      "eval\n",
      "book\n",
      "e2e4\n",
      "eval\n",
      "d7d5\n",
      "list\n",
      "slist\n",
      "eval\n",
      "hist\n",
      "e4d5\n",
      "board\n",
      "pieces\n",
      "hist\n",
      "slist\n",
      "eval\n",
      // The number is read from the next line and is not run as a command;
      // neither is the line after "ply" when it holds no number.
      "ply\n4\n",
      "ply\n\n  go\n",
      "sply\n-2\n",
      "sply\n3\n",
      "sply\nquit\n",
      // Numbers no int holds are consumed and refused in silence.
      "ply\n99999999999999999999\n",
      "sply\n-99999999999999999999\n",
      "board\n",
  };
  std::vector<std::string> s = Sections(commands, dir);
  ASSERT_EQ(commands.size() + 1, s.size());
  std::vector<std::string> expected = {
      std::string(kBanner) + kNoBook,
      kStartBoard,
      Pieces(kWhiteStart, kBlackStart),
      "",
      "Possible moves (20): b1c3 b1a3 g1h3 g1f3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 "
      "e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 \n",
      "Possible moves (0): \n",
      "0\n",
      "",
      Accepted("e2e4"),
      "-2\n",
      Accepted("e2e4 d7d5"),
      // Queen diagonals, bishop f1, knights, pawns a to h, king.
      "Possible moves (31): d1e2 d1f3 d1g4 d1h5 f1e2 f1d3 f1c4 f1b5 f1a6 b1c3 b1a3 g1e2 g1h3 "
      "g1f3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e4e5 e4d5 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 "
      "e1e2 \n",
      "Possible moves (1): e4d5 \n",
      // e4 and d5 both stand on centre squares: the balance is even.
      "0\n",
      "1. e2-e4  d7-d5\n",
      Accepted("e2e4 d7d5 e4d5"),
      kAfterCaptureBoard,
      // The captured pawn leaves Black's list, which keeps its order; the
      // capturing pawn keeps its entry.
      Pieces(
          {"  K :e1", "  Q :d1", "  V :a1", "  V :h1", "  J :b1", "  J :g1", "  S :c1", "  S :f1",
           "  P :a2", "  P :b2", "  P :c2", "  P :d2", "  P :d5", "  P :f2", "  P :g2", "  P :h2"},
          {" *K :e8", " *Q :d8", " *V :a8", " *V :h8", " *J :b8", " *J :g8", " *S :c8", " *S :f8",
           " *P :a7", " *P :b7", " *P :c7", " *P :e7", " *P :f7", " *P :g7", " *P :h7"}),
      "1. e2-e4  d7-d5\n2. e4-d5\n",
      "Possible moves (1): d8d5 \n",
      // White is a d-pawn (10) and a centre square (2) up; Black is to move.
      "-12\n",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      kAfterCaptureBoard,
      "",
  };
  ASSERT_EQ(expected.size(), s.size());
  for (size_t i = 0; i < s.size(); i++)
    EXPECT_EQ(expected[i], s[i]) << "section " << i << ": "
                                 << (i < commands.size() ? commands[i] : "after the last");
}

TEST(DiagnosticCommands, BookListsTheLoadedTree) {
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 e7e5 # e2e4 c7c5 # d2d4 #\n");
  std::vector<std::string> s = Sections({"force\n", "book\n", "e2e4\nbook\n"}, dir);
  ASSERT_EQ(4u, s.size());
  EXPECT_EQ(kBanner, s[0]);
  const char* tree = " (0) e2e4 -> 1\n (0) d2d4 -> 4\n (1) e7e5 -> 2\n (1) c7c5 -> 3\n";
  EXPECT_EQ(tree, s[1]);
  // Following the book does not change what it lists.
  EXPECT_EQ(Accepted("e2e4") + tree, s[2]);
}

// The first thinking line of a search from a fixed position: depth 1 names
// its best move.
std::string FirstThinkingLine(const std::string& setup) {
  RunResult r = RunEngine("force\nsetboard 7k/8/4p3/3n4/8/8/8/K2R4 w - - 0 1\n" + setup +
                          "level 40 0:1 0\ngo\nquit\n");
  for (const std::string& line : Lines(r.out))
    if (line.rfind("1 ", 0) == 0) return line;
  ADD_FAILURE() << "no thinking line in\n" << r.out;
  return "";
}

// The fields of a thinking line: depth, score, milliseconds, move count, move.
std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

bool IsNumber(const std::string& text) {
  size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > start && text.find_first_not_of("0123456789", start) == std::string::npos;
}

bool IsPlainMove(const std::string& text) {
  return text.size() == 4 && IsMoveStr(text.c_str());
}

std::string MoveOf(const std::string& thinkingLine) {
  std::vector<std::string> f = Fields(thinkingLine);
  if (f.size() != 5 || f[0] != "1" || !IsNumber(f[1]) || !IsNumber(f[2]) || !IsNumber(f[3]) ||
      !IsPlainMove(f[4]))
    return "bad line: " + thinkingLine;
  return f[4];
}

// White's rook can take the knight on d5, which the e6 pawn guards. Without
// the capture search the rook takes at depth 1; with it the recapture is
// seen and the rook stays. A positive "sply" leaves the setting unchanged,
// and so does a word that is no number.
TEST(DiagnosticCommands, SplySetsTheCaptureSearch) {
  EXPECT_EQ("d1d5", MoveOf(FirstThinkingLine("")));
  EXPECT_EQ("d1d5", MoveOf(FirstThinkingLine("sply\n2\n")));
  EXPECT_EQ("d1d5", MoveOf(FirstThinkingLine("sply\nsoon\n")));
  EXPECT_NE("d1d5", MoveOf(FirstThinkingLine("sply\n-2\n")));
  EXPECT_NE("d1d5", MoveOf(FirstThinkingLine("sply\n-2\nsply\n3\nsply\nx\n")));
  EXPECT_EQ("d1d5", MoveOf(FirstThinkingLine("sply\n-2\nsply\n0\n")));
  // Read as "%d" reads; a number no int holds is refused and changes nothing.
  EXPECT_NE("d1d5", MoveOf(FirstThinkingLine("sply\n-2x\n")));
  EXPECT_NE("d1d5", MoveOf(FirstThinkingLine("sply\n-2147483648\n")));
  EXPECT_EQ("d1d5", MoveOf(FirstThinkingLine("sply\n-2\nsply\n-0\n")));
  EXPECT_EQ("d1d5", MoveOf(FirstThinkingLine("sply\n-2\nsply\n+0\n")));
  EXPECT_EQ("d1d5", MoveOf(FirstThinkingLine("sply\n-2147483649\n")));
  EXPECT_EQ("d1d5", MoveOf(FirstThinkingLine("sply\n-99999999999999999999\n")));
  EXPECT_NE("d1d5", MoveOf(FirstThinkingLine("sply\n-2\nsply\n-99999999999999999999\n")));
  EXPECT_NE("d1d5", MoveOf(FirstThinkingLine("sply\n-2\nsply\n2147483648\n")));
  // A number on the command's own line is its argument, and the next line a command.
  EXPECT_NE("d1d5", MoveOf(FirstThinkingLine("sply -2\n")));
  EXPECT_EQ("d1d5", MoveOf(FirstThinkingLine("sply -2\nsply 0\n")));
  EXPECT_EQ("d1d5", MoveOf(FirstThinkingLine("sply -2\nsply x\n-2\nsply 0\n")));
  EXPECT_NE("d1d5", MoveOf(FirstThinkingLine("ply 3\nsply -2\n")));
}

// With the deepest capture search one first iteration would run for
// minutes: at 40 moves in 20 s the move must come at the hard limit (three
// shares of half a second), not at half the clock.
TEST(DiagnosticCommands, ADeepCaptureSearchKeepsToTheClock) {
  auto start = std::chrono::steady_clock::now();
  RunResult r = RunEngine(
      "sply -24\nlevel 40 0:20 0\nforce\n"
      "setboard r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8\ngo\nquit\n");
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count();
  EXPECT_LT(ms, 5000);
  EXPECT_NE(r.out.find("\nmove "), std::string::npos) << r.out;
}

// After "sply" a search with a small clock still plays a legal move.
TEST(DiagnosticCommands, SearchAfterSplyPlaysAMove) {
  RunResult r = RunEngine("sply\n-3\nlevel 40 0:1 0\ngo\nquit\n");
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ("# Thinking", lines[2]);
  ASSERT_TRUE(IsPlainMove(MoveOf(lines[3]))) << lines[3];
  EXPECT_EQ("20", Fields(lines[3])[3]);  // the start position's move count
  ASSERT_EQ(0u, lines.back().rfind("move ", 0)) << r.out;
  std::string move = lines.back().substr(5);
  EXPECT_TRUE(reference::Accepts(reference::Start(), move)) << move;
  EXPECT_EQ(0, r.status);
}

}  // namespace
