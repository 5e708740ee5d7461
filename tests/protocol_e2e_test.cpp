// The command loop through the real binary: start-up, the protocol commands,
// line handling and the log files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "helpers.h"
#include "reference.h"

using namespace velmo_test;

namespace {

const std::string kStart = std::string(kBanner) + kNoBook;

// A one-line book: the engine's replies as Black are g8h6, then h6g8, and a
// book move costs no clock time, so "Time left" shows the clock as it was set.
RunResult RunWithBook(const std::string& script) {
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 g8h6 g1f3 h6g8 #\n");
  return RunEngineIn(dir, script, 60);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------- start and stop

TEST(Startup, BannerThenOnlyTheMissingBookWarning) {
  RunResult r = RunEngine("");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kStart);
  EXPECT_EQ(r.err, "");  // a missing book is no system error

  RunResult withBook = RunWithBook("");
  EXPECT_EQ(withBook.status, 0);
  EXPECT_EQ(withBook.out, kBanner);
}

TEST(Startup, QuitEndsWithStatusZeroAndReadsNoFurther) {
  RunResult r = RunEngine("ping 1\nquit\nping 2\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kStart + "pong 1\n");
}

TEST(Startup, EndOfInputWithoutQuitEndsWithStatusZero) {
  RunResult r = RunEngine("ping 2");  // not even a final line end
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kStart + "pong 2\n");
}

// ---------------------------------------------------------------- protocol commands

// setboard=1 keeps xboard from sending set-up positions with "edit", which
// the engine does not know; smp=1 has xboard send "cores N".
TEST(Protocol, ProtoverAnnouncesElevenFeaturesInOrder) {
  RunResult r = RunEngine("protover 2\n");
  EXPECT_EQ(r.out, kStart +
                       "feature analyze=1\n"
                       "feature colors=0\n"
                       "feature debug=1\n"
                       "feature myname=\"Velmo 0.2.0.4\"\n"
                       "feature ping=1\n"
                       "feature setboard=1\n"
                       "feature smp=1\n"
                       "feature sigint=0\n"
                       "feature sigterm=0\n"
                       "feature variants=\"normal\"\n"
                       "feature done=1\n");
}

TEST(Protocol, PingAnswersItsNumberOrOne) {
  struct Case {
    const char* line;
    const char* reply;
  };
  const Case cases[] = {
      {"ping 17", "pong 17\n"},
      {"ping -4", "pong -4\n"},
      {"ping", "pong 1\n"},
      {"ping x", "pong 1\n"},
      {" ping 17", "pong 1\n"},  // the name must open the line
      // Read as "%d" reads: a sign, leading zeros, junk after the digits.
      {"ping +5", "pong 5\n"},
      {"ping -0", "pong 0\n"},
      {"ping 3x", "pong 3\n"},
      {"ping 0000000000000000000042", "pong 42\n"},
      {"ping 2147483647", "pong 2147483647\n"},
      {"ping -2147483648", "pong -2147483648\n"},
      // A number no int holds is answered as a missing one.
      {"ping 2147483648", "pong 1\n"},
      {"ping -2147483649", "pong 1\n"},
      {"ping 99999999999999999999", "pong 1\n"},
      {"ping -99999999999999999999", "pong 1\n"},
  };
  for (const Case& c : cases) {
    RunResult r = RunEngine(std::string(c.line) + "\n");
    EXPECT_EQ(r.out, kStart + c.reply) << c.line;
  }
}

// "?" asks a thinking engine to move now; an idle engine ignores it, as a
// move sent then would reach the front end on the opponent's turn.
TEST(Protocol, DrawAndQuestionMark) {
  EXPECT_EQ(RunEngine("draw\n").out, kStart + "offer draw\n");
  EXPECT_EQ(RunEngine("?\n").out, kStart);
  EXPECT_EQ(RunEngine("level 40 0:2 0\ne2e4\n?\nforce\n?\nquit\n").out.find("@@@@"),
            std::string::npos);
}

TEST(Protocol, UnknownWordsAreNamed) {
  RunResult r = RunEngine("New\nquit2\ne9e4\nnewx\nQuit\nsetboardx\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kStart +
                       "# Unknown command: New\n"
                       "# Unknown command: quit2\n"
                       "# Unknown command: e9e4\n"
                       "# Unknown command: newx\n"
                       "# Unknown command: Quit\n"
                       "# Unknown command: setboardx\n");
}

TEST(Protocol, IgnoredCommandsPrintNothing) {
  RunResult r = RunEngine(
      "xboard\naccepted setboard\nrejected usermove\nhard\npost\nrandom\nsd 4\nst 10\n"
      "time 30000\notim 30000\nresult 1-0 {White mates}\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kStart);
}

TEST(Protocol, LevelAndTimeSetTheEngineClock) {
  struct Case {
    const char* lines;
    const char* message;  // printed right after the banner
    long long timeLeft;   // the clock after a book reply, which costs nothing
  };
  const std::string error = "# Error parsing level command\n";
  const Case cases[] = {
      {"level 40 5 0\n", "", 300},
      {"level 40 0:30 0\n", "", 30},
      {"level 40 1:30 0\n", "", 90},
      {"level 40 1:90 0\n", "", 150},
      // The increment comes after the move.
      {"level 0 2 12\n", "", 132},
      {"level 40 5 3\n", "", 303},
      // The longest base a clock holds.
      {"level 40 35791394:07 0\n", "", 2147483647},
      // A level that matches neither format, or that no clock can hold, changes nothing.
      {"level 40 5 0\nlevel 40\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 40 0:30\n", error.c_str(), 300},
      {"level 40 5 0\nlevel x 5 0\n", error.c_str(), 300},
      {"level 40 5 0\nlevel\n", error.c_str(), 300},
      {"level 40 5 0\n level 40 0:30 0\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 40 99999999:00 0\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 40 35791394:08 0\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 40 5 2147483648\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 99999999999999999999 5 0\n", error.c_str(), 300},
      {"level 40 5 0\nlevel -1 5 0\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 40 -5 0\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 40 0:-30 0\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 40 5 -1\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 2147483648 5 0\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 40 5 -99999999999999999999\n", error.c_str(), 300},
      {"level 40 5 0\nlevel 40 0:2147483648 0\n", error.c_str(), 300},
      // Numbers at the edge of an int, with a sign, or a negative zero are read.
      {"level 2147483647 5 0\n", "", 300},
      {"level +40 +5 +0\n", "", 300},
      {"level -0 -0:30 -0\n", "", 30},
      // "new" brings the default clock back.
      {"level 40 5 0\nnew\n", "", 7200},
      // "time" (centiseconds) replaces the engine's own clock, until the
      // next "new" or "level"; "otim" is the opponent's and changes nothing.
      {"level 40 5 0\ntime 1234\n", "", 12},
      {"level 40 5 0\ntime 1234\notim 99999\n", "", 12},
      {"level 40 5 0\ntime -520\n", "", -5},
      // The largest clock is read (and clamped); beyond it "time" is ignored.
      {"level 40 5 0\ntime 1000000000000000\n", "", 1000000000000},
      {"level 40 5 0\ntime 1000000000000001\n", "", 300},
      {"level 40 5 0\ntime 99999999999999999999\n", "", 300},
      {"level 40 5 0\ntime -99999999999999999999\n", "", 300},
      {"level 40 5 0\ntime 1234\ntime 99999999999999999999\n", "", 12},
      {"level 40 5 0\ntime +1234\n", "", 12},
      {"level 40 5 0\ntime -0\n", "", 0},
      {"level 40 5 0\notim 99999999999999999999\n", "", 300},
      {"level 40 5 0\ntime 1234\nnew\n", "", 7200},
      {"level 40 5 0\ntime 1234\nlevel 40 0:30 0\n", "", 30},
      {"level 40 5 0\ntime\ntime x\n", "", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    RunResult r = RunWithBook(std::string(c.lines) + "e2e4\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, strlen(kBanner) + strlen(c.message)),
              std::string(kBanner) + c.message);
    EXPECT_TRUE(
        Contains(r.out, "# Time left: " + std::to_string(c.timeLeft) + " seconds\nmove g8h6\n"))
        << r.out;
  }
}

TEST(Protocol, ForceThenGoMakesTheEnginePlayWhite) {
  RunResult r = RunEngine("level 40 0:2 0\nforce\ngo\nquit\n");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines = Lines(r.out);
  auto thinking = std::find(lines.begin(), lines.end(), "# Thinking");
  ASSERT_NE(thinking, lines.end()) << r.out;
  auto move = std::find_if(thinking, lines.end(),
                           [](const std::string& l) { return l.rfind("move ", 0) == 0; });
  ASSERT_NE(move, lines.end()) << r.out;
  EXPECT_TRUE(reference::Accepts(reference::Start(), move->substr(5))) << *move;
}

TEST(Protocol, WhiteAndForceDoNotStartTheEngine) {
  for (const char* script : {"white\n", "force\ne2e4\nwhite\n", "force\n", "new\n"}) {
    RunResult r = RunEngine(std::string("level 40 0:2 0\n") + script + "quit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(Contains(r.out, "# Thinking")) << script << r.out;
  }
}

// A change of the side to move leaves no en-passant capture behind.
TEST(Protocol, SideChangeClearsEnPassant) {
  // Without the side change e5d6 takes en passant: the probe can see it.
  RunResult control = RunEngine("force\ne2e4\na7a6\ne4e5\nd7d5\ne5d6\nquit\n");
  EXPECT_FALSE(Contains(control.out, "# Illegal move: e5d6")) << control.out;

  struct Case {
    const char* script;
    const char* refused;
  };
  // "force" after "white" keeps the engine from answering when the probe fails.
  const Case cases[] = {
      {"force\ne2e4\na7a6\ne4e5\nd7d5\nblack\nwhite\nforce\ne5d6\nboard\nquit\n", "e5d6"},
      // White double-steps, then is made to move again: its pawn on d5 must
      // not take "en passant" behind its own pawn.
      {"force\nsetboard 4k3/8/8/3P4/8/8/4P3/4K3 w - - 0 1\ne2e4\nwhite\nforce\nd5e6\nboard\nquit\n",
       "d5e6"},
  };
  for (const Case& c : cases) {
    RunResult r = RunEngine(c.script);
    EXPECT_EQ(r.status, 0) << c.script;
    EXPECT_TRUE(Contains(r.out, std::string("# Illegal move: ") + c.refused + "\n"))
        << c.script << r.out;
    EXPECT_EQ(r.err, "") << c.script;
  }
}

// ---------------------------------------------------------------- line handling

TEST(Lines, OverlongLineIsRefusedWholeWithOneLine) {
  struct Case {
    std::string line;
    bool refused;
  };
  const std::string x1023(1023, 'x');
  auto padded = [](std::string s, size_t size) {
    s.resize(size, ' ');
    return s;
  };
  const Case cases[] = {
      {x1023 + "quit", true},  // the tail past the buffer never runs
      {x1023 + "protover 2", true},
      {x1023 + "\tquit", true},
      {padded("ping 7", 3000), true},  // nor does its head
      {padded("ping 7", 1024), true},
      {padded("ping 7", 1023), false},  // the longest line that fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 12) + "... of " + std::to_string(c.line.size()));
    RunResult r = RunEngine(c.line + "\nping 5\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.out.substr(0, kStart.size()), kStart);
    std::vector<std::string> replies = Lines(r.out.substr(kStart.size()));
    if (c.refused) {
      ASSERT_EQ(replies.size(), 2u) << r.out;
      EXPECT_EQ(replies[0].substr(0, 2), "# ");
      EXPECT_EQ(replies[1], "pong 5");
    } else {
      EXPECT_EQ(replies, (std::vector<std::string>{"pong 7", "pong 5"}));
    }
  }
}

TEST(Lines, LineWithoutAWordIsIgnored) {
  // Neither repeats the command before it.
  RunResult r = RunEngine("\n \nping 3\n\n   \n\t\n\r\ndraw\n\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kStart + "pong 3\noffer draw\n");
}

// Front ends on some systems end their lines with a carriage return too.
TEST(Lines, CarriageReturnEndsNoWordOrField) {
  RunResult r =
      RunEngine("ping 3\r\nforce\r\nsetboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 7\r\ne2e4\r\nhist\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Contains(r.out, "pong 3\n")) << r.out;
  EXPECT_FALSE(Contains(r.out, "# Error")) << r.out;
  EXPECT_FALSE(Contains(r.out, "# Unknown")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\n7. e2-e4\n")) << r.out;
}

// ---------------------------------------------------------------- log files

std::vector<std::string> SortedLogNames(const TempDir& dir) {
  std::vector<std::string> names = dir.FilesEndingWith(".log");
  std::sort(names.begin(), names.end());
  return names;
}

// Seconds since the epoch of fourteen digits YYYYMMDDHHMMSS, as if UTC
// (both times compared are local, so the zone cancels out).
long SecondsOf(int year, int month, int day, int hour, int minute, int second) {
  std::tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return (long)timegm(&t);
}

TEST(Logs, EveryLineReceivedIsRecordedInTheFirstLog) {
  TempDir dir;
  const std::vector<std::string> sent = {"ping 1",          "",        "   ", "force", "e2e4",
                                         "no such command", "\tboard", "quit"};
  std::string script;
  for (const std::string& line : sent) script += line + "\n";
  RunResult r = RunEngineIn(dir, script + "after quit\n");
  EXPECT_EQ(r.status, 0);

  std::vector<std::string> names = SortedLogNames(dir);
  ASSERT_EQ(names.size(), 2u);
  std::smatch m1, m2;
  ASSERT_TRUE(std::regex_match(names[0], m1, std::regex(R"((\d{14})-1\.log)"))) << names[0];
  ASSERT_TRUE(std::regex_match(names[1], m2, std::regex(R"((\d{14})-2\.log)"))) << names[1];
  EXPECT_EQ(m1[1], m2[1]);

  const std::regex record(R"((\d\d)/(\d\d)/(\d{4}) (\d\d):(\d\d):(\d\d) main 157 -> (.*))");
  std::vector<std::string> logged;
  long firstRecord = -1;
  for (const std::string& line : Lines(dir.Read(names[0]))) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, record)) << line;
    if (firstRecord < 0)
      firstRecord = SecondsOf(std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[1]), std::stoi(m[4]),
                              std::stoi(m[5]), std::stoi(m[6]));
    logged.push_back(m[7]);
  }
  EXPECT_EQ(logged, sent);

  // The name is the start-up time; the first record follows it closely.
  const std::string digits = m1[1];
  long named = SecondsOf(std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)),
                         std::stoi(digits.substr(6, 2)), std::stoi(digits.substr(8, 2)),
                         std::stoi(digits.substr(10, 2)), std::stoi(digits.substr(12, 2)));
  EXPECT_GE(firstRecord - named, 0);
  EXPECT_LE(firstRecord - named, 60);
  EXPECT_EQ(dir.Read(names[1]), "");  // no search, no timing record
}

TEST(Logs, EndOfInputStillLeavesTheLogComplete) {
  TempDir dir;
  RunResult r = RunEngineIn(dir, "ping 1\ndraw");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> names = SortedLogNames(dir);
  ASSERT_EQ(names.size(), 2u);
  std::vector<std::string> lines = Lines(dir.Read(names[0]));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].ends_with(" main 157 -> draw")) << lines[1];
}

TEST(Logs, UncreatableLogIsReportedAndTheEngineRunsOn) {
  // Nothing can be created in a working folder that was removed under the
  // engine, not even by root.
  TempDir dir;
  dir.Write("in", "ping 4\nquit\n");
  std::string command = "cd '" + dir.path.string() +
                        "' && mkdir gone && cd gone && rmdir ../gone && timeout 60 '" VELMO_BINARY
                        "' < ../in > ../out 2> ../err";
  int raw = std::system(command.c_str());
  RunResult r{dir.Read("out"), dir.Read("err"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0] + "\n", kBanner);
  std::smatch m1, m2;
  ASSERT_TRUE(std::regex_match(lines[1], m1,
                               std::regex(R"(# Warning: cannot open log file (\d{14})-1\.log)")))
      << lines[1];
  ASSERT_TRUE(std::regex_match(lines[2], m2,
                               std::regex(R"(# Warning: cannot open log file (\d{14})-2\.log)")))
      << lines[2];
  EXPECT_EQ(m1[1], m2[1]);
  EXPECT_EQ(lines[3] + "\n", kNoBook);
  EXPECT_EQ(lines[4], "pong 4");
  EXPECT_EQ(r.out.back(), '\n');
  for (const char* phrase : {"No such file", "not found", "Permission denied", "Is a directory"}) {
    EXPECT_FALSE(Contains(r.out, phrase)) << phrase;
    EXPECT_FALSE(Contains(r.err, phrase)) << phrase;
  }
}

}  // namespace
