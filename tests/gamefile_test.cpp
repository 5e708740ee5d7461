// Game files: "save" writes the moves since the start position, "open"
// replays them, and no file content can reach move execution unchecked. A
// save or an open that fails loses nothing: not the game, not the file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "helpers.h"
#include "reference.h"

using namespace velmo_test;

namespace {

// A game with an under-promotion by White (to a knight, capturing the rook
// on a8) and a queen promotion by Black (capturing the rook on h1).
const char* kPromotionMoves = "a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2 b7a8n g2h1q";
const char* kPromotionFile =
    "10\n1 a2a4\n2 h7h5\n3 a4a5\n4 h5h4\n5 a5a6\n6 h4h3\n7 a6b7\n8 h3g2\n9 b7a8n\n10 g2h1q\n";
// The position those ten half-moves reach: White keeps only the long right,
// Black only the short one.
const char* kPromotionFen = "Nnbqkbnr/p1ppppp1/8/8/8/8/1PPPPP1P/RNBQKBNq w Qk - 0 6";
const char* kPromotionHist =
    "1. a2-a4  h7-h5\n2. a4-a5  h5-h4\n3. a5-a6  h4-h3\n4. a6-b7  h3-g2\n5. b7-a8  g2-h1\n";

std::string PathIn(const TempDir& dir, const std::string& name) {
  return (dir.path / name).string();
}

// What a file command returned and printed on each stream.
struct Printed {
  int result;
  std::string out;
  std::string err;
};
template <class Command>
Printed CaptureBoth(Command command) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int result = command();
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  return {result, out, testing::internal::GetCapturedStderr()};
}

std::string SaveCaptured(const Game& game, const std::string& path) {
  testing::internal::CaptureStdout();
  SaveFile(&game, path.c_str());
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Replays path onto game, which first gets a position unlike the start so
// that the reset shows.
std::string OpenCaptured(Game* game, const std::string& path) {
  *game = FromFen("4k3/8/8/8/8/8/8/4K3 b - - 0 30");
  testing::internal::CaptureStdout();
  OpenFile(game, path.c_str());
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

void ExpectSamePosition(const Game& expected, const Game& actual) {
  EXPECT_EQ(0, std::memcmp(expected.board, actual.board, sizeof expected.board));
  EXPECT_EQ(expected.whiteShortCastle, actual.whiteShortCastle);
  EXPECT_EQ(expected.whiteLongCastle, actual.whiteLongCastle);
  EXPECT_EQ(expected.blackShortCastle, actual.blackShortCastle);
  EXPECT_EQ(expected.blackLongCastle, actual.blackLongCastle);
  EXPECT_EQ(expected.sideToMove, actual.sideToMove);
  EXPECT_EQ(expected.epFile, actual.epFile);
  EXPECT_EQ(expected.ply, actual.ply);
}

std::string Opened(const std::string& path) {
  return "# " + path + " opened.\n";
}

// ---------------------------------------------------------------- in-process

TEST(SaveFile, AtTheStartWritesTheSingleLineZero) {
  TempDir dir;
  std::string path = PathIn(dir, "start.txt");
  Game start = StartGame();
  EXPECT_EQ("# " + path + " written.\n", SaveCaptured(start, path));
  EXPECT_EQ("0\n", dir.Read("start.txt"));

  Game game;
  EXPECT_EQ(Opened(path), OpenCaptured(&game, path));
  EXPECT_EQ(0, std::memcmp(&start, &game, sizeof game));
}

TEST(SaveFile, RoundTripKeepsPromotionsAndTheWholeRecord) {
  TempDir dir;
  std::string path = PathIn(dir, "promo.txt");
  Game played = StartGame();
  Play(&played, kPromotionMoves);
  SaveCaptured(played, path);
  EXPECT_EQ(kPromotionFile, dir.Read("promo.txt"));

  // Overwrite the history so that only the replay can restore it.
  for (int i = 1; i <= 10; i++) historie[i] = Move{};
  Game opened;
  EXPECT_EQ(Opened(path), OpenCaptured(&opened, path));
  EXPECT_EQ(0, std::memcmp(&played, &opened, sizeof opened));
  ExpectSamePosition(FromFen(kPromotionFen), opened);
  EXPECT_EQ(KNIGHT, opened.board[0][7]);
  EXPECT_EQ(-QUEEN, opened.board[7][0]);
  EXPECT_EQ(KNIGHT, historie[9].promotion);
  EXPECT_EQ(QUEEN, historie[10].promotion);
  EXPECT_EQ("b7a8n", Text(historie[9]));
  EXPECT_EQ("g2h1q", Text(historie[10]));
}

// The names in a folder, scratch files included.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (auto& entry : std::filesystem::directory_iterator(folder))
    out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A failed save prints nothing on standard output, one line on standard
// error, and leaves no file behind: not under the name, not under a scratch name.
struct FailedSaveCase {
  const char* name;
  const char* path;  // inside the test's folder unless absolute
  const char* reason;
};

TEST(SaveFile, FailedSaveReportsWhyAndLeavesNoFile) {
  const FailedSaveCase cases[] = {
      {"MissingFolder", "no/such/folder/g.txt", "the file or its folder does not exist"},
      {"AFolder", "sub", "it is a folder"},
      {"FullDevice", "/dev/full", "No space left on device"},
  };
  for (const FailedSaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir.path / "sub");
    std::string path = c.path[0] == '/' ? c.path : PathIn(dir, c.path);
    Game game = StartGame();
    Play(&game, "e2e4 e7e5 g1f3");
    Printed saved = CaptureBoth([&] { return SaveFile(&game, path.c_str()); });
    EXPECT_EQ(0, saved.result);
    EXPECT_EQ("", saved.out);
    EXPECT_EQ(std::string("Error saving file: ") + c.reason + "\n", saved.err);
    EXPECT_EQ(std::vector<std::string>{"sub"}, Names(dir.path));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path / "sub"));
  }
  // The device is still the device: nothing was renamed over it.
  struct stat info;
  ASSERT_EQ(0, stat("/dev/full", &info));
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A write that fails part way (here the file size limit, as a full disk
// would) leaves the old file whole and no scratch file beside it.
TEST(SaveFile, WriteFailingPartWayKeepsTheOldFile) {
  TempDir dir;
  std::string old(300, 'o');
  dir.Write("g.txt", old);
  std::string path = PathIn(dir, "g.txt");
  Game game = StartGame();
  Play(&game, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
  fflush(stdout);
  fflush(stderr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {100, 100};  // bytes: the first lines fit, the rest do not
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(SaveFile(&game, path.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the save should have failed";
  EXPECT_EQ(old, dir.Read("g.txt"));
  EXPECT_EQ(std::vector<std::string>{"g.txt"}, Names(dir.path));
}

// A save replaces a file with the whole game and keeps its permissions; a
// new file gets those that the process's mask allows.
TEST(SaveFile, ReplacesAFileWholeAndKeepsItsPermissions) {
  TempDir dir;
  dir.Write("g.txt", std::string(5000, 'o'));
  std::filesystem::permissions(dir.path / "g.txt", std::filesystem::perms(0640));
  Game game = StartGame();
  Play(&game, "e2e4");
  EXPECT_EQ(1, SaveFile(&game, PathIn(dir, "g.txt").c_str()));
  EXPECT_EQ("1\n1 e2e4\n", dir.Read("g.txt"));
  struct stat info;
  ASSERT_EQ(0, stat(PathIn(dir, "g.txt").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 0777);

  mode_t mask = umask(022);
  EXPECT_EQ(1, SaveFile(&game, PathIn(dir, "new.txt").c_str()));
  umask(mask);
  ASSERT_EQ(0, stat(PathIn(dir, "new.txt").c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 0777);
  EXPECT_EQ((std::vector<std::string>{"g.txt", "new.txt"}), Names(dir.path));
}

// The game before "open", with a history of its own that a failed replay
// must not overwrite.
const char* kLiveMoves = "d2d4 d7d5 c2c4";

Game LiveGame() {
  Game game = StartGame();
  Play(&game, kLiveMoves);
  return game;
}

struct FailedOpenCase {
  const char* name;
  const char* file;  // written into the folder as game.txt unless null
  const char* path;  // what "open" is given, inside the folder
  std::string out;   // on standard output, with PATH for the path
  std::string err;   // on standard error
};

std::string WithPath(std::string text, const std::string& path) {
  size_t at = text.find("PATH");
  if (at != std::string::npos) text.replace(at, 4, path);
  return text;
}

TEST(OpenFile, FailedOpenLeavesTheGameAndItsHistoryAsTheyWere) {
  const FailedOpenCase cases[] = {
      {"Missing", nullptr, "missing.txt", "",
       "Error opening file: the file or its folder does not exist\n"},
      {"Folder", nullptr, "sub", "", "Error opening file: it is a folder\n"},
      {"FolderWithSlash", nullptr, "sub/", "", "Error opening file: it is a folder\n"},
      {"CountBeyondAnInt", "2147483648\n1 e2e4\n", "game.txt",
       "# No half-move count on the first line\n# PATH not opened.\n", ""},
      {"HugeCount", "99999999999999999999\n", "game.txt",
       "# No half-move count on the first line\n# PATH not opened.\n", ""},
      {"IllegalMove", "3\n1 e2e4\n2 e7e5\n3 e1e3\n", "game.txt",
       "# 3: Non consistent data\n# PATH not opened.\n", ""},
      {"NumberBeyondAnInt", "2\n1 e2e4\n2147483648 e7e5\n", "game.txt",
       "# 2: Non consistent data\n# PATH not opened.\n", ""},
      {"HugeNegativeNumber", "1\n-99999999999999999999 e2e4\n", "game.txt",
       "# 1: Non consistent data\n# PATH not opened.\n", ""},
      // Messages about earlier lines come first; the game stays all the same.
      {"BadLineAfterAWrongNumber", "3\n1 e2e4\n5 e7e5\n3 z9z9\n", "game.txt",
       "# 2: Non consistent data\n# 3: Non consistent data\n# PATH not opened.\n", ""},
  };
  for (const FailedOpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir.path / "sub");
    if (c.file != nullptr) dir.Write("game.txt", c.file);
    std::string path = PathIn(dir, c.path);
    Game game = LiveGame();
    const Game before = game;
    Move history[HISTORY_SIZE];
    std::memcpy(history, historie, sizeof history);
    Printed opened = CaptureBoth([&] { return OpenFile(&game, path.c_str()); });
    EXPECT_EQ(0, opened.result);
    EXPECT_EQ(WithPath(c.out, path), opened.out);
    EXPECT_EQ(c.err, opened.err);
    EXPECT_EQ(0, std::memcmp(&before, &game, sizeof game));
    EXPECT_EQ(0, std::memcmp(history, historie, sizeof history));
  }
}

// A pipe is neither written nor read: with no one at its other end it would
// hold the engine forever.
TEST(GameFiles, APipeIsRefusedWithoutWaiting) {
  TempDir dir;
  std::string path = PathIn(dir, "pipe");
  ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
  Game game = LiveGame();
  const Game before = game;
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, SaveFile(&game, path.c_str()));
  EXPECT_EQ(0, OpenFile(&game, path.c_str()));
  EXPECT_EQ("Error saving file: not a regular file\nError opening file: not a regular file\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(0, std::memcmp(&before, &game, sizeof game));
  EXPECT_EQ(std::vector<std::string>{"pipe"}, Names(dir.path));
}

// Each file is replayed from the start position. Lines missing at the end and
// wrong numbers are reported and the file opens; a line that cannot be
// played is reported and the file is not opened: the game stays as it was.
struct BadFileCase {
  const char* name;
  std::string content;
  std::string messages;  // the lines printed before "# ... opened." or "not opened."
  const char* played;    // the moves the game holds afterwards, or null: refused
};

std::string LongWord() {
  return std::string(3000, 'e');
}

std::string WithoutPromotionLetter() {
  std::string text = kPromotionFile;
  text.replace(text.find("b7a8n"), 5, "b7a8");
  return text;
}

std::string WithPromotionLetter(const char* letter) {
  std::string text = kPromotionFile;
  text.replace(text.find("b7a8n"), 5, std::string("b7a8") + letter);
  return text;
}

class OpenBadFile : public testing::TestWithParam<BadFileCase> {};

TEST_P(OpenBadFile, ReportsTheLineAndOpensOnlyAPlayableFile) {
  const BadFileCase& c = GetParam();
  TempDir dir;
  dir.Write("game.txt", c.content);
  std::string path = PathIn(dir, "game.txt");
  Game game;
  testing::internal::CaptureStderr();
  std::string out = OpenCaptured(&game, path);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  if (c.played == nullptr) {
    EXPECT_EQ(c.messages + "# " + path + " not opened.\n", out);
    Game untouched = FromFen("4k3/8/8/8/8/8/8/4K3 b - - 0 30");
    EXPECT_EQ(0, std::memcmp(&untouched, &game, sizeof game));
    return;
  }
  EXPECT_EQ(c.messages + Opened(path), out);
  Game expected = StartGame();
  Play(&expected, c.played);
  EXPECT_EQ(0, std::memcmp(&expected, &game, sizeof game));
}

INSTANTIATE_TEST_SUITE_P(
    GameFiles, OpenBadFile,
    testing::Values(
        BadFileCase{"FewerLinesThanAnnounced", "5\n1 e2e4\n2 e7e5\n3 g1f3\n",
                    "# 4: Non consistent data\n# 5: Non consistent data\n", "e2e4 e7e5 g1f3"},
        BadFileCase{"WrongNumberStillPlayed", "3\n1 e2e4\n2 e7e5\n5 g1f3\n",
                    "# 3: Non consistent data\n", "e2e4 e7e5 g1f3"},
        BadFileCase{"EmptyFile", "", "# No half-move count on the first line\n", nullptr},
        BadFileCase{"NonNumericCount", "many\n1 e2e4\n", "# No half-move count on the first line\n",
                    nullptr},
        // Numbers are read as "%d" reads them: blanks and blank lines first, a
        // sign, junk after the digits.
        BadFileCase{"CountAfterBlankLines", "\n \n  2\n1 e2e4\n2 e7e5\n", "", "e2e4 e7e5"},
        BadFileCase{"CountWithSignAndJunk", "+2x\n+1 e2e4\n2e7e5\n", "", "e2e4 e7e5"},
        BadFileCase{"NegativeZeroNumber", "1\n-0 e2e4\n", "# 1: Non consistent data\n", "e2e4"},
        BadFileCase{"NumberBeyondAnInt", "2\n1 e2e4\n4294967298 e7e5\n",
                    "# 2: Non consistent data\n", nullptr},
        BadFileCase{"CountBeyondAnInt", "4294967297\n1 e2e4\n",
                    "# No half-move count on the first line\n", nullptr},
        BadFileCase{"NegativeCount", "-2\n1 e2e4\n", "", ""},
        BadFileCase{"FewerAnnouncedThanPresent", "1\n1 e2e4\n2 e7e5\n", "", "e2e4"},
        BadFileCase{"NothingToMove", "3\n1 e2e4\n2 e2e4\n3 g1f3\n", "# 2: Non consistent data\n",
                    nullptr},
        BadFileCase{"WrongColour", "2\n1 e2e4\n2 d2d4\n", "# 2: Non consistent data\n", nullptr},
        BadFileCase{"ImpossibleJump", "2\n1 e2e4\n2 g8g6\n", "# 2: Non consistent data\n", nullptr},
        BadFileCase{"KingIntoCheck", "4\n1 e2e4\n2 d7d5\n3 f1b5\n4 e8d7\n",
                    "# 4: Non consistent data\n", nullptr},
        BadFileCase{"LeavesKingInCheck", "4\n1 e2e4\n2 d7d5\n3 f1b5\n4 g8f6\n",
                    "# 4: Non consistent data\n", nullptr},
        BadFileCase{"CastlingThroughPieces", "1\n1 e1g1\n", "# 1: Non consistent data\n", nullptr},
        BadFileCase{"NotAMoveText", "2\n1 e2e4\n2 z9z9\n", "# 2: Non consistent data\n", nullptr},
        BadFileCase{"OffTheBoard", "1\n1 e2e9\n", "# 1: Non consistent data\n", nullptr},
        BadFileCase{"TooShortWord", "1\n1 e2e\n", "# 1: Non consistent data\n", nullptr},
        BadFileCase{"SixCharacterWord", "2\n1 e2e4\n2 e7e5qq\n", "# 2: Non consistent data\n",
                    nullptr},
        BadFileCase{"OverlongWord", "2\n1 e2e4\n2 " + LongWord() + "\n3 g1f3\n",
                    "# 2: Non consistent data\n", nullptr},
        BadFileCase{"NumberWithoutWord", "2\n1 e2e4\n2\n", "# 2: Non consistent data\n", nullptr},
        BadFileCase{"WordWithoutNumber", "3\n1 e2e4\nxx e7e5\n3 g1f3\n",
                    "# 2: Non consistent data\n", nullptr},
        BadFileCase{"PromotionWithoutLetter", WithoutPromotionLetter(),
                    "# 9: Non consistent data\n", nullptr},
        BadFileCase{"PromotionToKing", WithPromotionLetter("k"), "# 9: Non consistent data\n",
                    nullptr},
        BadFileCase{"PromotionToPawn", WithPromotionLetter("p"), "# 9: Non consistent data\n",
                    nullptr},
        BadFileCase{"PromotionUnknownLetter", WithPromotionLetter("x"),
                    "# 9: Non consistent data\n", nullptr}),
    [](const testing::TestParamInfo<BadFileCase>& p) { return std::string(p.param.name); });

TEST(OpenFile, HugeCountStopsOnceTheGameIsFull) {
  TempDir dir;
  dir.Write("huge.txt", "2000000000\n1 e2e4\n");
  std::string path = PathIn(dir, "huge.txt");
  Game game;
  std::string out = OpenCaptured(&game, path);
  std::vector<std::string> lines = Lines(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("# " + path + " opened.", lines.back());
  EXPECT_EQ("# 2: Non consistent data", lines.front());
  EXPECT_LE(lines.size(), (size_t)MAX_GAME_PLY + 2);
  EXPECT_EQ(1, game.ply);
}

// A full game of MAX_GAME_PLY half-moves replays; a file that goes on past
// it stops there without playing more.
TEST(OpenFile, NoMoreMovesThanTheGameHolds) {
  const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string text = std::to_string(MAX_GAME_PLY + 4) + "\n";
  for (int i = 1; i <= MAX_GAME_PLY + 4; i++)
    text += std::to_string(i) + " " + cycle[(i - 1) % 4] + "\n";
  TempDir dir;
  dir.Write("long.txt", text);
  std::string path = PathIn(dir, "long.txt");
  Game game;
  std::string out = OpenCaptured(&game, path);
  EXPECT_EQ(MAX_GAME_PLY, game.ply);
  std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(2u, lines.size()) << out;
  EXPECT_EQ("# " + std::to_string(MAX_GAME_PLY + 1) + ": Non consistent data", lines[0]);
  Game start = StartGame();
  EXPECT_EQ(0, std::memcmp(start.board, game.board, sizeof game.board));
}

// ---------------------------------------------------------------- end to end

std::string Start() {
  return std::string(kBanner) + kNoBook;
}

TEST(GameFileCommands, SaveAtStartThenOpen) {
  TempDir dir;
  RunResult saved = RunEngineIn(dir, "save\nstart.txt\nquit\n");
  EXPECT_EQ(Start() + "# start.txt written.\n", saved.out);
  EXPECT_EQ("0\n", dir.Read("start.txt"));

  RunResult opened = RunEngineIn(dir, "force\ne2e4\nopen\nstart.txt\nhist\nboard\nquit\n");
  std::string afterMove =
      "# Move accepted\n" + reference::Diagram(reference::After(reference::Start(), "e2e4"));
  EXPECT_EQ(Start() + afterMove + "# start.txt opened.\n" + reference::Diagram(reference::Start()),
            opened.out);
  EXPECT_EQ("", opened.err);
}

TEST(GameFileCommands, SaveAndOpenRoundTripWithPromotions) {
  TempDir dir;
  std::string script = "force\n";
  std::istringstream moves(kPromotionMoves);
  for (std::string move; moves >> move;) script += move + "\n";
  RunResult saved = RunEngineIn(dir, script + "save\npromo.txt\nquit\n");
  ASSERT_EQ(0, saved.status);
  EXPECT_NE(std::string::npos, saved.out.find("# promo.txt written.\n"));
  EXPECT_EQ(kPromotionFile, dir.Read("promo.txt"));

  RunResult opened = RunEngineIn(dir, "open\npromo.txt\nhist\nboard\nquit\n");
  reference::Position played = reference::After(reference::Start(), kPromotionMoves);
  EXPECT_EQ(reference::Diagram(played), reference::Diagram(reference::FromFen(kPromotionFen)));
  EXPECT_EQ(Start() + "# promo.txt opened.\n" + kPromotionHist + reference::Diagram(played),
            opened.out);
  EXPECT_EQ("", opened.err);
}

// A failed "open" says why and leaves the game as it was: the position, the
// history, the clock and the book. The engine plays Black from the book
// (one line, so its replies are known) at a level it keeps.
TEST(GameFileCommands, FailedOpenLeavesTheGameAsItWas) {
  struct Case {
    const char* name;
    const char* argument;
    std::string out;  // what "open" prints
    std::string err;
  };
  const Case cases[] = {
      {"Missing", "nope.txt", "", "Error opening file: the file or its folder does not exist\n"},
      {"Folder", "sub", "", "Error opening file: it is a folder\n"},
      {"CurrentFolder", ".", "", "Error opening file: it is a folder\n"},
      {"BadLine", "bad.txt", "# 9: Non consistent data\n# bad.txt not opened.\n", ""},
      {"NoCount", "nocount.txt",
       "# No half-move count on the first line\n# nocount.txt not opened.\n", ""},
  };
  const std::string before = "level 40 0:30 0\ne2e4\n";
  const std::string after = "hist\ng1f3\nhist\nquit\n";
  auto run = [&](const std::string& middle, RunResult* r) {
    TempDir dir;
    dir.Write("velmo.bk", "e2e4 e7e5 g1f3 b8c6 #\n");
    dir.Write("bad.txt", WithoutPromotionLetter());
    dir.Write("nocount.txt", "x\n1 e2e4\n");
    std::filesystem::create_directory(dir.path / "sub");
    *r = RunEngineIn(dir, before + middle + after);
  };
  RunResult clean;
  run("", &clean);
  // The probe sees the book and the clock: two book replies at 30 seconds.
  ASSERT_NE(std::string::npos, clean.out.find("1. e2-e4  e7-e5\n")) << clean.out;
  ASSERT_NE(std::string::npos, clean.out.find("1. e2-e4  e7-e5\n2. g1-f3  b8-c6\n"));
  ASSERT_EQ(std::string::npos, clean.out.find("# Time left: 7200"));
  for (const std::string& line : Lines(clean.out)) ASSERT_FALSE(IsThinkingLine(line)) << line;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r;
    run(std::string("open\n") + c.argument + "\n", &r);
    EXPECT_EQ(c.err, r.err);
    size_t at = r.out.find(c.out, clean.out.find("move e7e5\n"));
    ASSERT_NE(std::string::npos, at) << r.out;
    std::string rest = r.out;
    rest.erase(at, c.out.size());
    EXPECT_EQ(clean.out, rest);
  }
}

// After "open" the engine moves at once when it plays the side to move, and
// it searches: the book (whose root offers a7a6) is no longer followed, and
// the clock keeps the control that "level" set.
TEST(GameFileCommands, OpenHandsTheTurnToTheEngineWithoutTheBook) {
  TempDir dir;
  dir.Write("velmo.bk", "a7a6 #\n");
  dir.Write("fool.txt", "3\n1 f2f3\n2 e7e5\n3 g2g4\n");
  RunResult r = RunEngineIn(dir, "level 40 0:2 0\nopen\nfool.txt\nquit\n");
  std::string head = std::string(kBanner) + "# fool.txt opened.\n# Thinking\n";
  ASSERT_EQ(head, r.out.substr(0, head.size())) << r.out;
  std::vector<std::string> lines = Lines(r.out.substr(head.size()));
  ASSERT_FALSE(lines.empty());
  // Black has 30 legal moves there; d8h4 mates at the first depth.
  std::istringstream thinking(lines[0]);
  std::string depth, score, milliseconds, count, move, more;
  thinking >> depth >> score >> milliseconds >> count >> move;
  EXPECT_EQ("1 10000 30 d8h4", depth + " " + score + " " + count + " " + move) << lines[0];
  EXPECT_EQ(std::string::npos, milliseconds.find_first_not_of("0123456789")) << lines[0];
  EXPECT_FALSE(thinking >> more) << lines[0];
  reference::Position mated = reference::After(reference::Start(), "f2f3 e7e5 g2g4 d8h4");
  EXPECT_EQ(reference::Score(mated), -10000);
  EXPECT_EQ(r.out.substr(0, head.size()) + lines[0] + "\n" + reference::Diagram(mated) +
                "# Time left: 2 seconds\nmove d8h4\n",
            r.out);
}

TEST(GameFileCommands, OpenInForceModeLeavesTheEngineQuiet) {
  TempDir dir;
  dir.Write("fool.txt", "3\n1 f2f3\n2 e7e5\n3 g2g4\n");
  RunResult r = RunEngineIn(dir, "force\nopen\nfool.txt\nquit\n");
  EXPECT_EQ(Start() + "# fool.txt opened.\n", r.out);
}

// Saving needs a history that begins at the standard start position.
struct SaveCase {
  const char* name;
  const char* script;  // commands before "save"
  bool written;
};

class SaveRefusal : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveRefusal, OnlyGamesFromTheStartAreWritten) {
  const SaveCase& c = GetParam();
  TempDir dir;
  RunResult r = RunEngineIn(dir, std::string(c.script) + "save\ns.txt\nping 9\nquit\n");
  std::string out = r.out.substr(std::min(r.out.size(), Start().size()));
  size_t pong = out.find("pong 9\n");
  ASSERT_NE(std::string::npos, pong) << r.out;
  // What "save" printed: the last line before the pong.
  std::vector<std::string> before = Lines(out.substr(0, pong));
  ASSERT_FALSE(before.empty());
  if (c.written) {
    EXPECT_EQ("# s.txt written.", before.back());
    EXPECT_TRUE(std::filesystem::exists(dir.path / "s.txt"));
  } else {
    EXPECT_EQ(0u, before.back().rfind("# ", 0)) << before.back();
    EXPECT_EQ(std::string::npos, before.back().find("written")) << before.back();
    EXPECT_FALSE(std::filesystem::exists(dir.path / "s.txt"));
  }
  EXPECT_EQ("", r.err);
}

INSTANTIATE_TEST_SUITE_P(
    GameFiles, SaveRefusal,
    testing::Values(
        SaveCase{"AfterSetboard", "force\nsetboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n", false},
        SaveCase{"AfterSetboardAndMoves",
                 "force\nsetboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\ne2e4\ne8d7\n", false},
        SaveCase{"AfterBlackAtTheStart", "force\nblack\nforce\n", false},
        SaveCase{"AfterWhiteInTheMiddle", "force\ne2e4\nwhite\nforce\n", false},
        SaveCase{"AfterWhiteAtTheStart", "white\nforce\n", true},
        SaveCase{"AfterNewFollowingSetboard",
                 "force\nsetboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nnew\nforce\ne2e4\n", true},
        SaveCase{"AfterSetboardOfTheStart",
                 "force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n",
                 true},
        SaveCase{"AfterSetboardOfTheStartWithSignedNumbers",
                 "force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -0 +1\n",
                 true},
        // The same board, but not the start: a later move, other rights, Black to move.
        SaveCase{"AfterSetboardOfTheStartAtMoveFive",
                 "force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 5\n",
                 false},
        SaveCase{"AfterSetboardOfTheStartWithoutCastling",
                 "force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kkq - 0 1\n",
                 false},
        SaveCase{"AfterSetboardOfTheStartBlackToMove",
                 "force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1\n",
                 false},
        SaveCase{"AfterOpenFollowingSetboard",
                 "force\nsave\nz.txt\nsetboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nopen\nz.txt\n",
                 true}),
    [](const testing::TestParamInfo<SaveCase>& p) { return std::string(p.param.name); });

TEST(GameFileCommands, RefusedSaveLeavesAnExistingFileAlone) {
  TempDir dir;
  dir.Write("s.txt", "keep\n");
  RunEngineIn(dir, "force\nsetboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nsave\ns.txt\nquit\n");
  EXPECT_EQ("keep\n", dir.Read("s.txt"));
}

// A save that cannot be written says why on standard error, never "written",
// and leaves nothing behind; the device stays a device.
TEST(GameFileCommands, FailedSaveReportsWhyAndLeavesNothing) {
  struct Case {
    const char* name;
    const char* path;
    const char* err;
  };
  const Case cases[] = {
      {"FullDevice", "/dev/full", "Error saving file: No space left on device\n"},
      {"MissingFolder", "no/such/dir/g.txt",
       "Error saving file: the file or its folder does not exist\n"},
      {"Folder", "sub", "Error saving file: it is a folder\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir.path / "sub");
    RunResult r =
        RunEngineIn(dir, std::string("force\ne2e4\nsave\n") + c.path + "\nping 1\nquit\n");
    EXPECT_EQ("pong 1", Lines(r.out).back());
    EXPECT_EQ(std::string::npos, r.out.find("written")) << r.out;
    EXPECT_EQ(c.err, r.err);
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(dir.path))
      if (entry.path().extension() != ".log") names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"sub"}, names);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path / "sub"));
  }
  struct stat info;
  ASSERT_EQ(0, stat("/dev/full", &info));
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A game whose history starts at the standard start position saves however
// that position was set up, and opens to the same position.
TEST(GameFileCommands, SetboardOfTheStartPositionSavesAndOpensAgain) {
  const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  TempDir dir;
  RunResult saved = RunEngineIn(
      dir, std::string("force\nsetboard ") + kStartFen + "\ne2e4\ne7e5\ng1f3\nsave\ng.txt\nquit\n");
  EXPECT_NE(std::string::npos, saved.out.find("# g.txt written.\n")) << saved.out;
  EXPECT_EQ("3\n1 e2e4\n2 e7e5\n3 g1f3\n", dir.Read("g.txt"));

  RunResult opened = RunEngineIn(dir, "force\nopen\ng.txt\nhist\nboard\nquit\n");
  reference::Position played = reference::After(reference::Start(), "e2e4 e7e5 g1f3");
  EXPECT_EQ(Start() + "# g.txt opened.\n1. e2-e4  e7-e5\n2. g1-f3\n" + reference::Diagram(played),
            opened.out);
  EXPECT_EQ("", opened.err);
}

// The name is the first word of the next line that holds anything; the rest
// of that line is consumed and never run as a command.
TEST(GameFileCommands, FileNameIsOneWordOfTheNextNonEmptyLine) {
  TempDir dir;
  std::string longName(255, 'n');
  RunResult r = RunEngineIn(dir,
                            "save\n\n   \n  first.txt quit\nping 1\n"
                            "save\n" +
                                longName +
                                "quit\nping 2\n"
                                "open\nfirst.txt go\nping 3\nquit\n");
  EXPECT_EQ(Start() + "# first.txt written.\npong 1\n# " + longName + " written.\npong 2\n" +
                "# first.txt opened.\npong 3\n",
            r.out);
  EXPECT_EQ("0\n", dir.Read("first.txt"));
  EXPECT_EQ("0\n", dir.Read(longName));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "quit"));
}

// A word on the command's own line is its argument, and the next line is
// then the next command; without one the next line holding a word is read.
TEST(GameFileCommands, FileNameOnTheCommandsOwnLine) {
  TempDir dir;
  Game afterE4 = StartGame();
  Play(&afterE4, "e2e4");
  RunResult r = RunEngineIn(dir,
                            "force\nsave game.txt\ne2e4\nsave \t both.txt  extra\nping 1\n"
                            "new\nforce\nopen game.txt\nhist\nopen\nboth.txt\nhist\nquit\n");
  EXPECT_EQ(Start() + "# game.txt written.\n# Move accepted\n" + Diagram(afterE4) +
                "# both.txt written.\npong 1\n# game.txt opened.\n# both.txt opened.\n"
                "1. e2-e4\n",
            r.out);
  EXPECT_EQ("0\n", dir.Read("game.txt"));
  EXPECT_EQ("1\n1 e2e4\n", dir.Read("both.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "e2e4"));
}

}  // namespace
