// The bench at two threads, end to end: the signature of one thread over the
// whole position set, and the line on the helpers' time just before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"

namespace {

using namespace velmo_test;

// The projection line of a two-thread run: a speed-up above 0 and at most 2.
void ExpectProjection(const std::string& line) {
  const std::string prefix = "projected speed-up on 2 free cores: ";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  double speedUp = std::stod(line.substr(prefix.size()));
  EXPECT_GT(speedUp, 0.0) << line;
  EXPECT_LE(speedUp, 2.0) << line;
}

// The searching thread's line of a two-thread run: its own waits, and the
// first moves it took over from an early start (the position set and the
// deep search both keep their best from one iteration to the next somewhere).
void ExpectSearcherLine(const std::string& line) {
  const std::string prefix = "searching thread waiting ";
  const std::string taken = " ms; first moves taken over from an early start: ";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  size_t at = line.find(taken);
  ASSERT_NE(at, std::string::npos) << line;
  EXPECT_GE(std::stod(line.substr(prefix.size(), at - prefix.size())), 0.0) << line;
  EXPECT_GT(std::stoi(line.substr(at + taken.size())), 0) << line;
}

// Two threads give the signature of one, and three lines more, on where the
// helpers' and the searching thread's time went and the speed-up it
// projects, just before it.
TEST(ThreadsBench, TwoThreadsGiveTheSignatureOfOne) {
  RunResult oneRun = RunBench(""), twoRun = RunBench("threads 2");
  ASSERT_EQ(oneRun.status, 0);
  ASSERT_EQ(twoRun.status, 0);
  std::vector<std::string> one = Lines(oneRun.out), two = Lines(twoRun.out);
  ASSERT_GE(one.size(), 2u);
  ASSERT_EQ(two.size(), one.size() + 3);
  EXPECT_EQ(one.back().rfind("signature ", 0), 0u);
  EXPECT_EQ(two.back(), one.back());
  EXPECT_EQ(two[two.size() - 4].rfind("threads 2: helpers working ", 0), 0u) << two[two.size() - 4];
  ExpectSearcherLine(two[two.size() - 3]);
  ExpectProjection(two[two.size() - 2]);
  EXPECT_EQ(CountStarting(one, "threads"), 0);
  EXPECT_EQ(CountStarting(one, "projected"), 0);
  EXPECT_EQ(CountStarting(one, "searching"), 0);
}

// The deep search takes the count before or after "deep": its line is that
// of one thread but for the time, and the threads, searching thread and
// projection lines follow it.
TEST(ThreadsBench, DeepTakesTheCountEitherSide) {
  auto withoutTime = [](const std::string& line) { return line.substr(0, line.find(" time ")); };
  RunResult one = RunBench("deep");
  ASSERT_EQ(one.status, 0);
  std::vector<std::string> oneLines = Lines(one.out);
  ASSERT_EQ(oneLines.size(), 1u);
  for (const char* arguments : {"deep threads 2", "threads 2 deep"}) {
    SCOPED_TRACE(arguments);
    RunResult r = RunBench(arguments);
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(withoutTime(lines[0]), withoutTime(oneLines[0]));
    EXPECT_EQ(lines[1].rfind("threads 2: helpers working ", 0), 0u) << lines[1];
    ExpectSearcherLine(lines[2]);
    ExpectProjection(lines[3]);
  }
}

}  // namespace
