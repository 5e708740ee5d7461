// Console sessions with the real program: the opponent's moves accepted and
// refused, the engine's replies from the book and from the search, and the
// take-back commands with the position the history begins from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game.h"
#include "helpers.h"
#include "reference.h"

using namespace velmo_test;
using reference::Position;

namespace {

const char* kLevel = "level 40 0:2 0\n";  // a few milliseconds a move

// The positions the sessions expect come from the independent model, so
// that a fault of the engine's move execution cannot hide in its own
// expectations.
Position Start() {
  return reference::Start();
}
Position ModelOf(const std::string& fen) {
  return reference::FromFen(fen);
}

// What the program prints for an accepted move; plays it on game.
std::string Accepted(Position* game, const std::string& move) {
  EXPECT_TRUE(reference::Accepts(*game, move)) << move << " is not legal here";
  reference::Play(game, move);
  return "# Move accepted\n" + reference::Diagram(*game);
}

std::string Refused(const std::string& reason, const std::string& move) {
  return "# Illegal move (" + reason + "): " + move + "\n# Illegal move: " + move + "\n";
}

bool IsTimeLine(const std::string& line) {
  const std::string head = "# Time left: ", tail = " seconds";
  return line.size() > head.size() + tail.size() && line.rfind(head, 0) == 0 &&
         line.compare(line.size() - tail.size(), tail.size(), tail) == 0 &&
         IsNumber(line.substr(head.size(), line.size() - head.size() - tail.size()), true);
}

// Reads a program's output line by line against what a session expects.
class Transcript {
 public:
  explicit Transcript(const std::string& out) : lines_(Lines(out)) {
    EXPECT_TRUE(out.empty() || out.back() == '\n') << "output ends inside a line";
  }

  // The next lines are exactly text.
  void Expect(const std::string& text) {
    for (const std::string& want : Lines(text)) {
      if (at_ >= lines_.size()) {
        ADD_FAILURE() << "output ended; expected: " << want << Context();
        return;
      }
      if (lines_[at_] != want) {
        ADD_FAILURE() << "line " << at_ + 1 << ": got '" << lines_[at_] << "', expected '" << want
                      << "'" << Context();
        return;
      }
      at_++;
    }
  }

  // The engine's turn: the thinking lines (when it searches, at least one),
  // the board after its move, its clock and the move, which must be legal
  // in game; the move is played on game and returned.
  std::string EngineMove(Position* game, bool searches) {
    Expect("# Thinking\n");
    int thinking = 0;
    while (at_ < lines_.size() && IsThinkingLine(lines_[at_])) {
      at_++;
      thinking++;
    }
    if (searches) EXPECT_GE(thinking, 1) << "the engine did not search" << Context();
    else
      EXPECT_EQ(thinking, 0) << "the engine searched instead of playing from the book" << Context();
    size_t boardLines = Lines(reference::Diagram(*game)).size();
    if (at_ + boardLines + 2 > lines_.size()) {
      ADD_FAILURE() << "output ended inside the engine's turn" << Context();
      at_ = lines_.size();
      return "";
    }
    size_t boardAt = at_;
    at_ += boardLines;
    EXPECT_TRUE(IsTimeLine(lines_[at_])) << lines_[at_];
    at_++;
    const std::string& moveLine = lines_[at_++];
    EXPECT_EQ(moveLine.rfind("move ", 0), 0u) << moveLine;
    std::string move = moveLine.substr(moveLine.find(' ') + 1);
    bool legal = reference::Accepts(*game, move);
    EXPECT_TRUE(legal) << "the engine played " << move;
    if (!legal) return move;
    reference::Play(game, move);
    std::vector<std::string> board(lines_.begin() + boardAt, lines_.begin() + boardAt + boardLines);
    EXPECT_EQ(board, Lines(reference::Diagram(*game))) << "board after " << move;
    return move;
  }

  // The next line, whatever it holds (the caller judges it).
  std::string NextLine() {
    if (at_ >= lines_.size()) {
      ADD_FAILURE() << "output ended; expected one more line";
      return "";
    }
    return lines_[at_++];
  }

  void ExpectEnd() { EXPECT_EQ(at_, lines_.size()) << "unexpected output follows" << Context(); }

 private:
  std::string Context() const {
    std::string s = "\n--- output from line " + std::to_string(at_ + 1) + ":\n";
    for (size_t i = at_; i < lines_.size() && i < at_ + 8; i++) s += lines_[i] + "\n";
    return s;
  }

  std::vector<std::string> lines_;
  size_t at_ = 0;
};

std::string StartUpWithoutBook() {
  return std::string(kBanner) + kNoBook;
}

// ---------------------------------------------------------------- the opponent's moves

TEST(OpponentMoves, ForceModeSessionAcceptsAndRefuses) {
  Position game = Start();
  std::string script = "force\n";
  std::string expected = StartUpWithoutBook();
  struct Step {
    const char* move;
    const char* reason;  // "" when accepted
  } steps[] = {
      {"e2e4", ""},
      {"e2e4", "nothing to move"},
      {"d2d4", "not your figure"},
      {"e7e5", ""},
      {"g1g3", "ambiguous move"},
      {"a1a3", "occupied way"},
      {"d1d2", "can't take own figure"},
      {"e2e5", "nothing to move"},
      {"f1b5", ""},
      {"d7d6", "moving into check"},
      {"e8e6", "ambiguous move"},
      {"c7c6", ""},
      {"e1g1", "ambiguous move"},
      {"g1f3", ""},
      {"d8g5", ""},
      {"e1g1", ""},
  };
  for (const Step& s : steps) {
    script += std::string(s.move) + "\n";
    if (s.reason[0]) {
      EXPECT_FALSE(reference::Accepts(game, s.move)) << s.move;
      expected += Refused(s.reason, s.move);
    } else {
      expected += Accepted(&game, s.move);
    }
  }
  script += "hist\nquit\n";
  expected += "1. e2-e4  e7-e5\n2. f1-b5  c7-c6\n3. g1-f3  d8-g5\n4. e1-g1\n";
  RunResult r = RunEngine(script);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}

TEST(OpponentMoves, PromotionNeedsItsPieceLetter) {
  const char* fen = "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
  Position game = ModelOf(fen);
  std::string expected = StartUpWithoutBook();
  expected += "# Illegal move (no promotion piece): b7b8\n# Illegal move: b7b8\n";
  expected += "# Illegal move (no promotion piece): b7b8k\n# Illegal move: b7b8k\n";
  expected += Accepted(&game, "b7b8n");
  expected += Refused("moving into check", "e8d7");  // the new knight guards d7
  expected += Accepted(&game, "e8e7");
  expected += Refused("ambiguous move", "b8b6");  // a knight now
  expected += Accepted(&game, "b8c6");
  RunResult r = RunEngine(std::string("force\nsetboard ") + fen +
                          "\nb7b8\nb7b8k\nb7b8n\ne8d7\ne8e7\nb8b6\nb8c6\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}

TEST(OpponentMoves, TheEngineRepliesToAnAcceptedMoveOnly) {
  Position game = Start();
  RunResult r = RunEngine(std::string(kLevel) + "e2e4\na2a5\na8a6\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Transcript t(r.out);
  t.Expect(StartUpWithoutBook());
  t.Expect(Accepted(&game, "e2e4"));
  t.EngineMove(&game, true);
  t.Expect(Refused("ambiguous move", "a2a5"));
  // Black's rook cannot have moved yet, and White is to move.
  t.Expect(Refused("not your figure", "a8a6"));
  t.ExpectEnd();
}

// "white" can hand the move to the side that gives check; the king in check
// is still never taken, neither by the opponent nor by the engine.
TEST(OpponentMoves, AKingInCheckIsNotTakenAfterTheSideToMoveChanged) {
  Position game = Start();
  RunResult r = RunEngine(std::string("force\ne2e4\nf7f6\nd1h5\nwhite\nforce\nh5e8\n") + kLevel +
                          "go\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Transcript t(r.out);
  t.Expect(StartUpWithoutBook());
  t.Expect(Accepted(&game, "e2e4"));
  t.Expect(Accepted(&game, "f7f6"));
  t.Expect(Accepted(&game, "d1h5"));
  game.board.side = 0;
  game.board.ep = -1;
  t.Expect("# Illegal move (can't take the king): h5e8\n# Illegal move: h5e8\n");
  std::string move = t.EngineMove(&game, true);
  EXPECT_NE(move.substr(2, 2), "e8");
  EXPECT_EQ(game.board.sq[60], -KING);
  t.ExpectEnd();
}

// The longest game counts the moves played since the set-up, whatever the
// FEN's move number: the king walk below fills it exactly, the next move is
// refused, and a take-back makes room again.
TEST(OpponentMoves, AFullHistoryRefusesTheNextMove) {
  const char* fens[] = {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 500",
                        "4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999999999999"};
  std::string walk;
  for (int i = 0; i < MAX_GAME_PLY / 4; i++) walk += "e1e2\ne8e7\ne2e1\ne7e8\n";
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    RunResult r = RunEngine(std::string("force\nsetboard ") + fen + "\n" + walk +
                            "e1e2\nundo\ne7d7\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    int accepted = 0, refused = 0;
    for (const std::string& line : Lines(r.out)) {
      if (line == "# Move accepted") accepted++;
      if (line == "# Move history full, move refused: e1e2") refused += accepted == MAX_GAME_PLY;
      EXPECT_EQ(line.find("Illegal"), std::string::npos) << line;
    }
    EXPECT_EQ(accepted, MAX_GAME_PLY + 1);  // the walk, and e7d7 after the take-back
    EXPECT_EQ(refused, 1);
  }
}

// ---------------------------------------------------------------- the book

TEST(BookSessions, TheEngineFollowsTheBookWithoutThinkingAndLeavesIt) {
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 e7e5 g1f3 b8c6 #\ne2e4 e7e5 f1c4 f8c5 #\n");
  RunResult r = RunEngineIn(dir, std::string("book\n") + kLevel + "e2e4\ng1f3\nd2d4\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Position game = Start();
  Transcript t(r.out);
  t.Expect(kBanner);
  t.Expect(
      " (0) e2e4 -> 1\n (1) e7e5 -> 2\n (2) g1f3 -> 3\n (2) f1c4 -> 5\n"
      " (3) b8c6 -> 4\n (5) f8c5 -> 6\n");
  t.Expect(Accepted(&game, "e2e4"));
  EXPECT_EQ(t.EngineMove(&game, false), "e7e5");
  t.Expect(Accepted(&game, "g1f3"));
  EXPECT_EQ(t.EngineMove(&game, false), "b8c6");
  t.Expect(Accepted(&game, "d2d4"));  // the book ends here
  t.EngineMove(&game, true);
  t.ExpectEnd();
}

TEST(BookSessions, TheBookReplyIsExact) {
  // A book reply costs no time: the whole clock of the level is left.
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 e7e5 g1f3 b8c6 #\ne2e4 e7e5 f1c4 f8c5 #\n");
  RunResult r = RunEngineIn(dir, std::string(kLevel) + "e2e4\nf1c4\nquit\n");
  Position game = Start();
  std::string expected = kBanner;
  expected += Accepted(&game, "e2e4");
  game = reference::After(game, "e7e5");
  expected += "# Thinking\n" + reference::Diagram(game) + "# Time left: 2 seconds\nmove e7e5\n";
  expected += Accepted(&game, "f1c4");
  game = reference::After(game, "f8c5");
  expected += "# Thinking\n" + reference::Diagram(game) + "# Time left: 2 seconds\nmove f8c5\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(BookSessions, AMoveWithExtraLettersIsPlayedButLeavesTheBook) {
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 e7e5 #\n");
  RunResult r = RunEngineIn(dir, std::string(kLevel) + "e2e4xyz\nhist\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Position game = Start();
  Transcript t(r.out);
  t.Expect(kBanner);
  t.Expect(Accepted(&game, "e2e4"));
  std::string reply = t.EngineMove(&game, true);
  t.Expect("1. e2-e4  " + reply.substr(0, 2) + "-" + reply.substr(2, 2) + "\n");
  t.ExpectEnd();
}

TEST(BookSessions, LeavingTheBookLastsUntilNew) {
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 e7e5 #\n");
  // d2d4 leaves the book; after taking it back, e2e4 would be a book line again.
  RunResult r = RunEngineIn(dir, std::string("force\nd2d4\nundo\n") + kLevel + "e2e4\ngo\nnew\n" +
                                     kLevel + "e2e4\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Position game = Start();
  Transcript t(r.out);
  t.Expect(kBanner);
  Position scratch = Start();
  t.Expect(Accepted(&scratch, "d2d4"));
  t.Expect(Accepted(&game, "e2e4"));
  t.EngineMove(&game, true);
  game = Start();
  t.Expect(Accepted(&game, "e2e4"));
  EXPECT_EQ(t.EngineMove(&game, false), "e7e5");
  t.ExpectEnd();
}

// ---------------------------------------------------------------- take-back

TEST(TakeBack, ReplaysFromASetUpPositionAndStopsThere) {
  const char* fen = "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 20";
  Position start = ModelOf(fen);
  Position game = start;
  std::string script = std::string("force\nsetboard ") + fen + "\n";
  script += "e1g1\ne8c8\nhist\nundo\nboard\nhist\nremove\nboard\nhist\ne1g1\nquit\n";
  std::string expected = StartUpWithoutBook();
  expected += Accepted(&game, "e1g1");
  Position afterCastling = game;
  expected += Accepted(&game, "e8c8");
  expected += "20. e1-g1  e8-c8\n";
  expected += reference::Diagram(afterCastling);  // undo
  expected += "20. e1-g1\n";
  expected += reference::Diagram(start);  // remove goes back to the set-up position and stays there
  game = start;
  expected += Accepted(&game, "e1g1");  // the castling right came back with it
  RunResult r = RunEngine(script);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}

TEST(TakeBack, AChangeOfTheSideToMoveStartsTheHistoryAnew) {
  Position game = Start();
  std::string expected = StartUpWithoutBook();
  expected += Accepted(&game, "e2e4");
  game.board.side = 0;  // "white": White moves again
  game.board.ep = -1;
  Position restart = game;
  expected += Accepted(&game, "d2d4");
  expected += "  d2-d4\n";                  // half-move 2 of the game
  expected += reference::Diagram(restart);  // undo
  expected += reference::Diagram(restart);  // undo again stays there
  expected += Accepted(&restart, "g1f3");   // still White to move
  RunResult r = RunEngine(
      "force\ne2e4\nwhite\nforce\nd2d4\nhist\nundo\nboard\nhist\nundo\n"
      "board\ng1f3\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected);
}

TEST(TakeBack, NewAndOpenStartTheHistoryAtTheStartPosition) {
  TempDir dir;
  dir.Write("game.txt", "2\n1 e2e4\n2 e7e5\n");
  const char* fen = "4k3/8/8/8/8/8/8/4K3 w - - 0 30";
  RunResult r = RunEngineIn(dir, std::string("force\nsetboard ") + fen +
                                     "\ne1e2\nnew\nforce\ne2e4\nundo\nboard\n"
                                     "setboard " +
                                     fen + "\nopen\ngame.txt\nundo\nboard\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Transcript t(r.out);
  t.Expect(StartUpWithoutBook());
  Position set = ModelOf(fen);
  t.Expect(Accepted(&set, "e1e2"));
  Position game = Start();
  t.Expect(Accepted(&game, "e2e4"));
  t.Expect(reference::Diagram(Start()));
  t.Expect("# game.txt opened.\n");
  t.Expect(reference::Diagram(reference::After(Start(), "e2e4")));
  t.ExpectEnd();
}

TEST(TakeBack, TheEngineMovesAgainAfterUndoButNotAfterRemove) {
  // Black mates at once with a8a1, so the search ends at its first depth
  // whatever the clock.
  const char* fen = "r5k1/8/8/8/8/8/6PP/6K1 w - - 0 1";
  RunResult r = RunEngine(std::string("setboard ") + fen + "\ng1h1\nundo\nremove\nboard\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Position game = ModelOf(fen);
  Transcript t(r.out);
  t.Expect(StartUpWithoutBook());
  t.Expect(Accepted(&game, "g1h1"));
  Position beforeReply = game;
  EXPECT_EQ(t.EngineMove(&game, true), "a8a1");
  game = beforeReply;  // undo takes back the reply; the engine plays again at once
  EXPECT_EQ(t.EngineMove(&game, true), "a8a1");
  t.Expect(reference::Diagram(ModelOf(fen)));  // remove: the opponent is to move, the engine waits
  t.ExpectEnd();
}

}  // namespace
