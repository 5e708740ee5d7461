// The range-checked number reader: the values "%d" reads within range, and a
// refusal that leaves the text and the value alone beyond it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "helpers.h"

namespace {

struct NumberCase {
  const char* text;
  long long min, max;
  int read;           // 1 read, 0 refused
  int outOfRange;     // why a refusal was made
  long long value;    // when read
  const char* after;  // the text left after the number, when read
};

constexpr long long kIntMin = INT_MIN, kIntMax = INT_MAX;

const NumberCase kCases[] = {
    {"0", kIntMin, kIntMax, 1, 0, 0, ""},
    {"-0", kIntMin, kIntMax, 1, 0, 0, ""},
    {"+5", kIntMin, kIntMax, 1, 0, 5, ""},
    {" \t\n7 rest", kIntMin, kIntMax, 1, 0, 7, " rest"},
    {"3x", kIntMin, kIntMax, 1, 0, 3, "x"},
    {"-12:30", kIntMin, kIntMax, 1, 0, -12, ":30"},
    {"000000000000000000000000000042", kIntMin, kIntMax, 1, 0, 42, ""},
    {"2147483647", kIntMin, kIntMax, 1, 0, INT_MAX, ""},
    {"-2147483648", kIntMin, kIntMax, 1, 0, INT_MIN, ""},
    {"2147483648", kIntMin, kIntMax, 0, 1, 0, nullptr},
    {"-2147483649", kIntMin, kIntMax, 0, 1, 0, nullptr},
    {"+2147483648", kIntMin, kIntMax, 0, 1, 0, nullptr},
    {"99999999999999999999", kIntMin, kIntMax, 0, 1, 0, nullptr},
    {"-99999999999999999999", kIntMin, kIntMax, 0, 1, 0, nullptr},
    {"9223372036854775807", LLONG_MIN, LLONG_MAX, 1, 0, LLONG_MAX, ""},
    {"-9223372036854775808", LLONG_MIN, LLONG_MAX, 1, 0, LLONG_MIN, ""},
    {"9223372036854775808", LLONG_MIN, LLONG_MAX, 0, 1, 0, nullptr},
    {"-9223372036854775809", LLONG_MIN, LLONG_MAX, 0, 1, 0, nullptr},
    {"18446744073709551616", LLONG_MIN, LLONG_MAX, 0, 1, 0, nullptr},
    // A range narrower than the type: its own bounds hold, either side.
    {"10", 0, 10, 1, 0, 10, ""},
    {"11", 0, 10, 0, 1, 0, nullptr},
    {"-1", 0, 10, 0, 1, 0, nullptr},
    // No number at all.
    {"", kIntMin, kIntMax, 0, 0, 0, nullptr},
    {"   ", kIntMin, kIntMax, 0, 0, 0, nullptr},
    {"-", kIntMin, kIntMax, 0, 0, 0, nullptr},
    {"+-1", kIntMin, kIntMax, 0, 0, 0, nullptr},
    {"- 5", kIntMin, kIntMax, 0, 0, 0, nullptr},
    {"x5", kIntMin, kIntMax, 0, 0, 0, nullptr},
    {"0x10", kIntMin, kIntMax, 1, 0, 0, "x10"},
};

TEST(ReadWholeNumber, ReadsWithinTheRangeAndRefusesBeyondIt) {
  for (const NumberCase& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const char* text = c.text;
    long long value = 777;
    int outOfRange = -1;
    EXPECT_EQ(c.read, ReadWholeNumber(&text, c.min, c.max, &value, &outOfRange));
    EXPECT_EQ(c.outOfRange, outOfRange);
    if (c.read) {
      EXPECT_EQ(c.value, value);
      EXPECT_STREQ(c.after, text);
    } else {
      EXPECT_EQ(777, value);
      EXPECT_EQ(c.text, text);
    }
  }
}

// Within the range of an int, ReadInt reads what sscanf "%d" reads, and
// refuses what sscanf leaves undefined.
TEST(ReadInt, AgreesWithScanfWithinRange) {
  for (const NumberCase& c : kCases) {
    if (c.min != kIntMin || c.max != kIntMax) continue;
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    int value = 555;
    int read = ReadInt(c.text, &value);
    EXPECT_EQ(c.read, read);
    if (!c.outOfRange) {
      int scanned = 555;
      EXPECT_EQ(sscanf(c.text, "%d", &scanned) == 1, read == 1);
      EXPECT_EQ(scanned, value);
    } else {
      EXPECT_EQ(555, value);
    }
  }
}

}  // namespace
