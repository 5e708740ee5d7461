// The "test" command end to end: two full speed tests of about six seconds
// each, their result lines, and a game that is the same afterwards.
#include <gtest/gtest.h>

#include "helpers.h"

using namespace velmo_test;

namespace {

// Checks one result line: the rate right-aligned in six places (wider only
// when it needs more digits); returns the rate, or -1 when the line is wrong.
long RateOf(const std::string& line, const std::string& version) {
  const std::string head = "Benchmark " + version + ": ", tail = " positions per second";
  if (line.size() < head.size() + tail.size() || line.rfind(head, 0) != 0 ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
    return -1;
  std::string field = line.substr(head.size(), line.size() - head.size() - tail.size());
  size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return -1;
  std::string digits = field.substr(first);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  if (digits.size() > 1 && digits[0] == '0') return -1;
  if (field.size() != std::max<size_t>(6, digits.size())) return -1;
  return std::stol(digits);
}

// The commands after "test" show the board, the history, the piece lists,
// the side to move (its move list and its evaluation) and that the next move
// is taken for the same side as before.
const char* kAfter = "board\nhist\npieces\nlist\neval\ng1f3\nquit\n";

TEST(TestCommand, PrintsTwoRatesAndLeavesTheGameUnchanged) {
  const std::string before = "force\ne2e4\ne7e5\n";
  RunResult with = RunEngine(before + "test\n" + kAfter);
  RunResult without = RunEngine(before + kAfter);
  ASSERT_EQ(0, with.status);

  std::vector<std::string> lines = Lines(with.out);
  std::string rest;
  std::vector<std::string> rates;
  for (const std::string& line : lines) {
    if (line.rfind("Benchmark", 0) == 0) rates.push_back(line);
    else rest += line + "\n";
  }
  ASSERT_EQ(2u, rates.size()) << with.out;
  EXPECT_GT(RateOf(rates[0], "v1"), 0) << rates[0];
  EXPECT_GT(RateOf(rates[1], "v2"), 0) << rates[1];
  // The two lines come right after the last board of the moves before.
  std::string firstRate = rates[0] + "\n" + rates[1] + "\n";
  EXPECT_NE(std::string::npos, with.out.find("#\n" + firstRate + "#\n")) << with.out;
  EXPECT_EQ(without.out, rest);
}

TEST(TestCommand, MatedPositionGivesZeroForBoth) {
  RunResult r = RunEngine(
      "force\nsetboard rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3\n"
      "test\nquit\n");
  EXPECT_EQ(std::string(kBanner) + kNoBook +
                "Benchmark v1:      0 positions per second\n"
                "Benchmark v2:      0 positions per second\n",
            r.out);
}

}  // namespace
