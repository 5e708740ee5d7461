// The engine's arguments: --version, --help and bench answer and exit 0,
// anything else gets one line on standard error and exit status 2, and none
// of them reads commands or writes a file; no arguments is a session.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "helpers.h"

using namespace velmo_test;

namespace {

bool FolderEmpty(const TempDir& dir) {
  return std::filesystem::is_empty(dir.path);
}

TEST(CommandLine, AnswersAndWritesNothing) {
  struct Case {
    const char* arguments;
    int status;
    const char* out;  // a regular expression the whole output matches
    const char* err;
  };
  const Case cases[] = {
      {"--version", 0, "Velmo 0\\.2\\.0\\.4\n", ""},
      {"-v", 0, "Velmo 0\\.2\\.0\\.4\n", ""},
      {"--help", 0, "Velmo 0\\.2\\.0\\.4 - [^\n]*\n(.*\n)*.*\"xboard -fcp velmo\"(.*\n)*", ""},
      {"--nope", 2, "", "velmo: unknown argument: --nope [^\n]*\n"},
      {"bench x", 2, "", "velmo: unexpected argument: x [^\n]*\n"},
      {"--version --help", 2, "", "velmo: unexpected argument: --help [^\n]*\n"},
      {"''", 2, "", "velmo: unknown argument:  [^\n]*\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunResult r = RunWithArguments(dir, c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << c.arguments << ":\n" << r.out;
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << c.arguments << ":\n" << r.err;
    EXPECT_TRUE(FolderEmpty(dir)) << c.arguments << " wrote a file";
  }
}

// The position set of the performance tool, with its signature, and the
// last line that engine-testing frameworks read.
TEST(CommandLine, BenchPrintsTheSignatureAndNodesLast) {
  TempDir dir;
  dir.Write("velmo.bk", "e2e4 e7e5 #\n");  // a book changes nothing
  RunResult r = RunWithArguments(dir, "bench");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0].rfind("position", 0), 0u) << r.out;
  EXPECT_EQ(lines[lines.size() - 2], "signature 6c5d7343bdb117b1");
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex("20937329 nodes [1-9][0-9]* nps")))
      << lines.back();
  EXPECT_EQ(dir.FilesEndingWith(".log").size(), 0u);
}

TEST(CommandLine, NoArgumentsIsASession) {
  TempDir dir;
  RunResult r = RunWithArguments(dir, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kBanner) + kNoBook);
  EXPECT_EQ(dir.FilesEndingWith(".log").size(), 2u);
}

}  // namespace
