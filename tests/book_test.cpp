// The opening book: reading the file into a tree, listing it, following it
// and picking from it; the shipped book; the warnings of a missing or
// unreadable book; and book moves that do not fit the game.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "helpers.h"
#include "position_check.h"
#include "reference.h"

using namespace velmo_test;

namespace {

struct Loaded {
  std::unique_ptr<Book> book = std::make_unique<Book>();
  int result = -1;
  std::string out;  // what loading printed
};

Loaded LoadText(const std::string& content) {
  TempDir dir;
  dir.Write("velmo.bk", content);
  Loaded loaded;
  std::string path = (dir.path / "velmo.bk").string();
  testing::internal::CaptureStdout();
  loaded.result = LoadBook(loaded.book.get(), path.c_str());
  fflush(stdout);
  loaded.out = testing::internal::GetCapturedStdout();
  return loaded;
}

std::string Listing(const Book& book) {
  testing::internal::CaptureStdout();
  PrintBook(&book);
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The moves of a node in order, as "move->next" words.
std::string NodeText(const Book& book, int node) {
  std::string s;
  for (int i = 0; i < book.nodes[node].count; i++) {
    if (!s.empty()) s += ' ';
    s += book.nodes[node].moves[i];
    s += "->" + std::to_string(book.nodes[node].next[i]);
  }
  return s;
}

TEST(BookLoading, SharedBeginningsShareTheirNodes) {
  Loaded l = LoadText("e2e4 e7e5 # e2e4 c7c5 # d2d4 #\n");
  EXPECT_EQ(l.result, 1);
  EXPECT_EQ(l.out, "");
  EXPECT_EQ(l.book->nodeCount, 4);
  EXPECT_EQ(l.book->current, 0);
  EXPECT_EQ(Listing(*l.book), " (0) e2e4 -> 1\n (0) d2d4 -> 4\n (1) e7e5 -> 2\n (1) c7c5 -> 3\n");
  EXPECT_EQ(l.book->nodes[4].count, 0);
}

TEST(BookLoading, TokensAndEndsOfFile) {
  struct Case {
    const char* name;
    const char* content;
    int nodeCount;
    std::vector<std::string> nodes;  // the nodes 0, 1, ... as NodeText gives them
  } cases[] = {
      {"a # glued to a move ends the line",
       "e2e4 e7e5# d2d4 #",
       3,
       {"e2e4->1 d2d4->3", "e7e5->2", ""}},
      {"a token longer than four characters is split", "e2e4e7e5 #", 2, {"e2e4->1", "e7e5->2"}},
      {"#x is a move, not a return to the root", "#x e2e4 #", 2, {"#x->1", "e2e4->2"}},
      {"## is a move too", "e2e4 ## d2d4", 3, {"e2e4->1", "##->2", "d2d4->3"}},
      {"the file ends right after a move", "e2e4", 1, {"e2e4->1", ""}},
      {"the file ends with a line end", "e2e4\n", 1, {"e2e4->1", ""}},
      {"the file ends with #", "e2e4 #", 1, {"e2e4->1", ""}},
      {"tabs and line ends separate tokens",
       "e2e4\te7e5\n\n  g1f3\r\n#",
       3,
       {"e2e4->1", "e7e5->2", "g1f3->3", ""}},
      {"a repeated line adds nothing",
       "e2e4 e7e5 #\ne2e4 e7e5 #\ne2e4 e7e5\n",
       2,
       {"e2e4->1", "e7e5->2", ""}},
      {"a shorter repeat adds nothing",
       "e2e4 e7e5 g1f3 #\ne2e4 e7e5 #\n",
       3,
       {"e2e4->1", "e7e5->2", "g1f3->3", ""}},
      {"# sends the loader back to the root", "e2e4 # e7e5 #", 2, {"e2e4->1 e7e5->2", "", ""}},
      {"an empty file", "", 0, {""}},
      {"only blanks and #", " \n# #\n", 0, {""}},
  };
  for (const Case& c : cases) {
    Loaded l = LoadText(c.content);
    EXPECT_EQ(l.result, 1) << c.name;
    EXPECT_EQ(l.out, "") << c.name;
    EXPECT_EQ(l.book->nodeCount, c.nodeCount) << c.name;
    EXPECT_EQ(l.book->current, 0) << c.name << ": loading leaves the book at its root";
    for (size_t i = 0; i < c.nodes.size(); i++)
      EXPECT_EQ(NodeText(*l.book, (int)i), c.nodes[i]) << c.name << ", node " << i;
  }
  EXPECT_EQ(Listing(*LoadText("").book), "");
}

TEST(BookLoading, ANinthMoveIsDroppedAndItsLineGoesOnAtTheSameNode) {
  // Eight first moves fill the root; h2h4 is the ninth. The rest of its
  // line is compared with the root: a2a3 leads into a2a3's subtree.
  Loaded l = LoadText(
      "a2a3 a7a6 # a2a4 # b2b3 # b2b4 # c2c3 # c2c4 # d2d3 # d2d4 #\n"
      "h2h4 a2a3 g8f6 #\n"
      "h2h3 h7h6 #\n");
  EXPECT_EQ(l.result, 1);
  const BookNode& root = l.book->nodes[0];
  ASSERT_EQ(root.count, BOOK_MOVES);
  for (int i = 0; i < root.count; i++) {
    EXPECT_STRNE(root.moves[i], "h2h4");
    EXPECT_STRNE(root.moves[i], "h2h3");
  }
  EXPECT_EQ(NodeText(*l.book, 1), "a7a6->2 g8f6->10");
  // h7h6 was compared with the full root too and dropped.
  EXPECT_EQ(l.book->nodeCount, 10);
}

TEST(BookLoading, AFullTableStopsLoading) {
  // One long line asks for a new node at every token; the node after 119
  // cannot be handed out, so loading ends there, before the later lines.
  std::string content;
  for (int i = 1; i <= 130; i++) {
    content += 'm';
    content += std::to_string(100 + i) + " ";
  }
  content += "#\nzzzz #\n";
  Loaded l = LoadText(content);
  EXPECT_EQ(l.result, 1);
  EXPECT_EQ(l.book->nodeCount, BOOK_NODES - 1);
  EXPECT_EQ(NodeText(*l.book, 0), "m101->1");
  EXPECT_EQ(NodeText(*l.book, BOOK_NODES - 2), "m219->119");
  EXPECT_EQ(l.book->nodes[BOOK_NODES - 1].count, 0);
  EXPECT_EQ(l.book->current, 0);
  std::string listing = Listing(*l.book);
  EXPECT_EQ(listing.find("zzzz"), std::string::npos);
  EXPECT_EQ(listing.find("m220"), std::string::npos);
  EXPECT_NE(listing.find(" (118) m219 -> 119\n"), std::string::npos);
}

// Loads a book file and hands back what the loader printed on each stream.
static int LoadCapturingOutput(Book* book, const std::string& path, std::string* out,
                               std::string* err) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int result = LoadBook(book, path.c_str());
  fflush(stdout);
  *out = testing::internal::GetCapturedStdout();
  *err = testing::internal::GetCapturedStderr();
  return result;
}

TEST(BookLoading, AMissingFileLeavesAnEmptyBookAndWarns) {
  TempDir dir;
  std::string path = (dir.path / "velmo.bk").string();
  auto book = std::make_unique<Book>();
  book->nodeCount = 5;  // whatever was there before
  book->nodes[0].count = 3;
  std::string out, err;
  int result = LoadCapturingOutput(book.get(), path, &out, &err);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out, "# Warning: error reading opening book " + path + ": \n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(book->nodeCount, 0);
  EXPECT_EQ(book->current, 0);
  EXPECT_EQ(book->nodes[0].count, 0);
}

TEST(BookLoading, AnUnreadableFileWarnsWithTheSystemsReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "velmo.bk");
  std::string path = (dir.path / "velmo.bk").string();
  auto book = std::make_unique<Book>();
  std::string out, err;
  int result = LoadCapturingOutput(book.get(), path, &out, &err);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out, "# Warning: error reading opening book " + path + ": \n");
  EXPECT_EQ(err, std::string(strerror(EISDIR)) + "\n");
  EXPECT_EQ(book->nodeCount, 0);
  EXPECT_EQ(book->nodes[0].count, 0);
}

// ---------------------------------------------------------------- walking the book

TEST(BookWalk, FollowingMovesTheCurrentNode) {
  Loaded l = LoadText("e2e4 e7e5 # e2e4 c7c5 # d2d4 #");
  Book& book = *l.book;
  EXPECT_EQ(FollowBookMove(&book, "e2e4"), 1);
  EXPECT_EQ(book.current, 1);
  EXPECT_EQ(FollowBookMove(&book, "d2d4"), 0) << "a root move is unknown at node 1";
  EXPECT_EQ(book.current, 1);
  EXPECT_EQ(FollowBookMove(&book, "c7c5"), 1);
  EXPECT_EQ(book.current, 3);
  EXPECT_EQ(FollowBookMove(&book, "g1f3"), 0) << "a leaf knows no move";
  EXPECT_EQ(book.current, 3);

  struct Case {
    const char* text;
    int found;
  } cases[] = {{"e2e4", 1}, {"d2d4", 1}, {"e2e4q", 0}, {"e2e4xyz", 0},
               {"e2e", 0},  {"E2E4", 0}, {"e7e5", 0}};
  for (const Case& c : cases) {
    book.current = 0;
    EXPECT_EQ(FollowBookMove(&book, c.text), c.found) << c.text;
    if (!c.found) {
      EXPECT_EQ(book.current, 0) << c.text;
    }
  }
}

TEST(BookWalk, PickingChoosesAmongTheNodesMoves) {
  Loaded l = LoadText("e2e4 e7e5 # e2e4 c7c5 # e2e4 e7e6 # d2d4 #");
  Book& book = *l.book;
  std::map<std::string, int> seen;
  for (int i = 0; i < 300; i++) {
    book.current = 1;
    char text[6] = "xxxxx";
    ASSERT_EQ(PickBookMove(&book, text), 1);
    seen[text]++;
    int expectedNext = std::string(text) == "e7e5" ? 2 : std::string(text) == "c7c5" ? 3 : 4;
    EXPECT_EQ(book.current, expectedNext) << text;
  }
  EXPECT_EQ(seen.size(), 3u) << "every stored reply gets picked sometimes";
  for (const auto& [move, times] : seen)
    EXPECT_TRUE(move == "e7e5" || move == "c7c5" || move == "e7e6") << move;

  // An empty node offers nothing and stays where it is.
  book.current = 5;  // the node after d2d4
  ASSERT_EQ(book.nodes[5].count, 0);
  char text[6] = "xxxxx";
  EXPECT_EQ(PickBookMove(&book, text), 0);
  EXPECT_STREQ(text, "xxxxx");
  EXPECT_EQ(book.current, 5);
}

// ---------------------------------------------------------------- the shipped book

// The distinct move sequences that begin the lines of a book text, as the
// loader should store them: one node for each.
std::set<std::vector<std::string>> LinePrefixes(const std::string& content) {
  std::set<std::vector<std::string>> prefixes;
  std::istringstream in(content);
  std::string token;
  std::vector<std::string> line;
  while (in >> token) {
    if (token == "#") {
      line.clear();
      continue;
    }
    line.push_back(token);
    prefixes.insert(line);
  }
  return prefixes;
}

// Plays every line of the tree from node, checking each move against the
// engine's rules and against the independent model.
void WalkLegally(const Book& book, int node, const Game& game, const reference::Position& model,
                 const std::string& line, int* moves) {
  for (int i = 0; i < book.nodes[node].count; i++) {
    const char* text = book.nodes[node].moves[i];
    std::string here = line + " " + text;
    ASSERT_TRUE(IsMoveStr(text)) << here;
    ASSERT_TRUE(reference::Accepts(model, text)) << "illegal:" << here;
    ASSERT_TRUE(IsPossible(text, &game, 0) && IsLegal(text, &game, 0)) << "refused:" << here;
    Game next = game;
    MakeMoveStr(text, &next);
    ASSERT_TRUE(Consistent(next)) << here;
    reference::Position nextModel = model;
    reference::Play(&nextModel, text);
    (*moves)++;
    ASSERT_GT(book.nodes[node].next[i], node) << here;
    WalkLegally(book, book.nodes[node].next[i], next, nextModel, here, moves);
  }
}

TEST(ShippedBook, FitsTheTableAndEveryLineIsLegal) {
  const std::string path = VELMO_SOURCE_DIR "/velmo.bk";
  auto book = std::make_unique<Book>();
  testing::internal::CaptureStdout();
  int result = LoadBook(book.get(), path.c_str());
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(result, 1);
  ASSERT_GT(book->nodes[0].count, 0);

  // Nothing was lost to the limits: every distinct line beginning has its node.
  auto prefixes = LinePrefixes(ReadWholeFile(path));
  EXPECT_EQ(book->nodeCount, (int)prefixes.size());
  EXPECT_LT(book->nodeCount, BOOK_NODES - 1);
  std::map<std::vector<std::string>, std::set<std::string>> replies;
  for (const auto& p : prefixes) replies[{p.begin(), p.end() - 1}].insert(p.back());
  for (const auto& [before, moves] : replies) EXPECT_LE(moves.size(), (size_t)BOOK_MOVES);

  int moves = 0;
  WalkLegally(*book, 0, StartGame(), reference::Start(), "", &moves);
  EXPECT_EQ(moves, book->nodeCount);
}

// ---------------------------------------------------------------- the engine with a book

TEST(BookInTheEngine, StartUpWarnsOnlyOnStandardOutputWhenThereIsNoBook) {
  RunResult r = RunEngine("quit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kBanner) + kNoBook);
  EXPECT_EQ(r.err, "");
}

TEST(BookInTheEngine, AnUnreadableBookIsReportedAtStartUp) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "velmo.bk");
  RunResult r = RunEngineIn(dir, "book\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kBanner) + kNoBook);
  EXPECT_EQ(r.err, std::string(strerror(EISDIR)) + "\n");
}

int ThinkingLines(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& line : lines) n += IsThinkingLine(line);
  return n;
}

// Book moves are checked against the game before they are played: one that
// does not fit makes the engine search instead.
TEST(BookInTheEngine, ABookMoveThatDoesNotFitIsNotPlayed) {
  struct Case {
    const char* book;
    const char* bad;  // the stored reply that must not be played
  } cases[] = {
      {"e2e4 e7e4 #\n", "e7e4"},  // a pawn cannot go there
      {"e2e4 e2e4 #\n", "e2e4"},  // nothing stands on e2 any more
      {"e2e4 zzzz #\n", "zzzz"},  // not a move at all
      {"e2e4 e8g8 #\n", "e8g8"},  // castling through pieces
      {"e2e4 d1d2 #\n", "d1d2"},  // a white piece, Black to move
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("velmo.bk", c.book);
    RunResult r = RunEngineIn(dir, "level 40 0:2 0\ne2e4\nquit\n");
    EXPECT_EQ(r.status, 0) << c.book;
    EXPECT_EQ(r.err, "") << c.book;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty()) << c.book;
    EXPECT_GE(ThinkingLines(lines), 1) << c.book << r.out;
    std::string last = lines.back();
    ASSERT_EQ(last.rfind("move ", 0), 0u) << c.book << r.out;
    std::string reply = last.substr(5);
    EXPECT_NE(reply, c.bad);
    EXPECT_TRUE(reference::Accepts(reference::After(reference::Start(), "e2e4"), reply))
        << c.book << " replied " << reply;
  }
}

}  // namespace
