// Command input: lines as the loops see them (carriage returns, overlong
// lines, the last line without a newline, blank lines before an argument) on
// a harness's stream, and the same through the binary's standard input,
// whose reader thread must not hold the program up when it ends.
#include "input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game.h"
#include "helpers.h"

using namespace velmo_test;

namespace {

struct Read {
  int status;
  std::string text;
};

// Every read of one kind until the end of input, on input as commandInput.
std::vector<Read> ReadAll(std::string input, int size, int kind) {
  FILE* stream = fmemopen(input.data(), input.size(), "r");
  EXPECT_NE(stream, nullptr);
  commandInput = stream;
  std::vector<Read> reads;
  std::vector<char> line(size);
  for (int i = 0; i < 20; i++) {
    int status =
        kind == 2 ? ReadNonBlankLine(line.data(), size) : ReadInputLine(line.data(), size, kind);
    reads.push_back({status, status < 0 ? "" : line.data()});
    if (status < 0) break;
  }
  commandInput = stdin;
  fclose(stream);
  return reads;
}

void ExpectReads(const std::vector<Read>& got, const std::vector<Read>& expected,
                 const std::string& name) {
  ASSERT_EQ(got.size(), expected.size()) << name;
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].status, expected[i].status) << name << " read " << i;
    EXPECT_EQ(got[i].text, expected[i].text) << name << " read " << i;
  }
}

TEST(CommandInput, LinesAsTheLoopsSeeThem) {
  const int keep = 0, drop = 1, nonBlank = 2;
  struct Case {
    const char* name;
    std::string input;
    int size, kind;
    std::vector<Read> expected;
  };
  const Case cases[] = {
      {"carriage returns stay for the XBoard loop",
       "ping 3\r\nquit\r\n",
       16,
       keep,
       {{0, "ping 3\r"}, {0, "quit\r"}, {-1, ""}}},
      {"carriage returns go for UCI, wherever they are",
       "is\rready\r\n\r\n",
       16,
       drop,
       {{0, "isready"}, {0, ""}, {-1, ""}}},
      {"the last line needs no newline", "new\ngo", 16, keep, {{0, "new"}, {0, "go"}, {-1, ""}}},
      {"a last line of only carriage returns is the end for UCI",
       "uci\n\r\r",
       16,
       drop,
       {{0, "uci"}, {-1, ""}}},
      {"but a line for the XBoard loop", "uci\n\r", 16, keep, {{0, "uci"}, {0, "\r"}, {-1, ""}}},
      {"a line that just fits, then one that does not",
       "abc\nabcd\nx\n",
       4,
       keep,
       {{0, "abc"}, {1, "abc"}, {0, "x"}, {-1, ""}}},
      {"returns dropped before the length counts", "ab\r\rc\n", 4, drop, {{0, "abc"}, {-1, ""}}},
      {"empty input", "", 16, keep, {{-1, ""}}},
      {"blank lines before an argument are passed over",
       "\n  \r\n\t\n  game.txt \r\nnext\n",
       32,
       nonBlank,
       {{0, "game.txt \r"}, {0, "next"}, {-1, ""}}},
      {"only blank lines: no argument", "\n \r\n  ", 32, nonBlank, {{-1, ""}}},
      {"an overlong argument keeps its start",
       "   123456789\n",
       5,
       nonBlank,
       {{1, "1234"}, {-1, ""}}},
  };
  for (const Case& c : cases) ExpectReads(ReadAll(c.input, c.size, c.kind), c.expected, c.name);
}

TEST(CommandInput, AHarnessStreamAlwaysHasALineWaiting) {
  FILE* stream = fmemopen((void*)"\n", 1, "r");
  commandInput = stream;
  EXPECT_EQ(InputWaiting(), 1);  // a search polls it and reads the end of input
  commandInput = stdin;
  fclose(stream);
}

// The same bytes through standard input: the first log holds every line as
// the loop saw it, the argument of "save" after blank lines, and the last
// line counts without its newline.
TEST(CommandInput, StandardInputGivesTheSameLines) {
  TempDir dir;
  RunResult r = RunEngineIn(dir, "force\r\ne2e4\r\nsave\r\n\r\n  \n game.txt\r\nhist\r\nquit");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("# Move accepted\n"), std::string::npos) << r.out;
  EXPECT_EQ(dir.Read("game.txt"), "1\n1 e2e4\n");
  std::vector<std::string> logs = dir.FilesEndingWith("-1.log");
  ASSERT_EQ(logs.size(), 1u);
  std::string log = dir.Read(logs[0]);
  const char* records[] = {"main 157 -> force\r\n", "main 157 -> e2e4\r\n",
                           "main 157 -> save\r\n",  "main 157 -> game.txt\r\n",
                           "main 157 -> hist\r\n",  "main 157 -> quit\n"};
  size_t at = 0;
  for (const char* record : records) {
    at = log.find(record, at);
    EXPECT_NE(at, std::string::npos) << record << " in\n" << log;
  }
}

// "quit" ends the program while standard input stays open, in both
// protocols, so the reader blocked in its read does not hold it up.
TEST(CommandInput, QuitWithInputStillOpenEndsTheProgram) {
  const char* scripts[][2] = {{"ping 5", "pong 5"}, {"uci", "uciok"}};
  for (auto& script : scripts) {
    TempDir dir;
    Engine engine(dir);
    ASSERT_TRUE(engine.Started());
    engine.Send(script[0]);
    std::string line;
    bool answered = false;
    while (!answered && engine.ReadLine(&line, 3000)) answered = line == script[1];
    EXPECT_TRUE(answered) << script[0];
    engine.Send("quit");
    EXPECT_EQ(engine.WaitForExit(3000), 0) << script[0];
  }
}

}  // namespace
